/*
 * Sends SOAP requests for each service operation over the shared HttpTransport and turns the
 * replies into values. Most operations go through call(), which keeps the whole reply (at most
 * MaxReplySize bytes) and hands it, with the HTTP status, to SoapReply::interpret; callForArray
 * and callForValue then read the result element of the element it returns. The two listing
 * operations instead stream the reply into a ListingReply, capped at MaxListingSize, and have
 * SoapReply::judge check the envelope before the listing is taken. get_stream builds its request
 * from the prepared m_getStream when it can and runs a PendingStream, pumping it while a
 * RequestWaiter waits.
 */
#include "LiveUpdateClient.h"

#include "HttpTransport.h"
#include "ListingReply.h"
#include "PendingStream.h"
#include "RequestWaiter.h"
#include "SoapEnvelope.h"
#include "SoapReply.h"
#include "SoapXml.h"
#include "liveUpdateXml.h"
#include "platform/VelmarError.h"

#include <optional>

namespace {

// Names the child holding an operation's result: "get_live_update_timer" gives
// "get_live_update_timerResult".
QString resultName(const QString &operation)
{
    return operation + QStringLiteral("Result");
}

// An optional result: absent or nil reads as empty.
const XmlElement *optionalResult(const XmlElement &response, const QString &operation)
{
    // A nil result and a missing one both come back as nullptr, so callers handle only one empty
    // case.
    const XmlElement *result = response.child(resultName(operation));
    return result && !result->nil ? result : nullptr;
}

// For results that must have a value: a missing or nil result element raises VelmarError naming
// both the operation and the element, rather than reading as a default.
const XmlElement &requiredResult(const XmlElement &response, const QString &operation)
{
    const XmlElement *result = optionalResult(response, operation);
    if (!result) {
        throw VelmarError(QStringLiteral("The reply to %1 lacks its %2 element.")
                              .arg(operation, resultName(operation)));
    }
    return *result;
}

// A missing or nil result gives an empty vector; otherwise readItems collects the result's
// children named itemName.
template <typename T>
std::vector<T> arrayResult(const XmlElement &response, const QString &operation,
                           QStringView itemName)
{
    const XmlElement *result = optionalResult(response, operation);
    return result ? LiveUpdateXml::readItems<T>(*result, itemName) : std::vector<T>();
}

// The lambda captures by value, so it may run after the arguments are gone; it writes demo before
// firm_level, the order the request carries them in.
auto demoAndFirmLevel(bool demo, int firm_level)
{
    return [=](SoapWriter &writer) {
        writer.boolean(QStringLiteral("demo"), demo);
        writer.int32(QStringLiteral("firm_level"), firm_level);
    };
}

// Writes dt first, then demo and firm_level through demoAndFirmLevel, so the three appear in that
// order.
auto dateDemoAndFirmLevel(const QDateTime &dt, bool demo, int firm_level)
{
    return [=](SoapWriter &writer) {
        writer.dateTime(QStringLiteral("dt"), dt);
        demoAndFirmLevel(demo, firm_level)(writer);
    };
}

// The four parameters are written in this fixed order; both get_predefine_database_data operations
// share it.
auto databaseDataParameters(const QString &database_name, const QString &resolution,
                            bool only_options_ex, const QString &language_)
{
    return [=](SoapWriter &writer) {
        writer.text(QStringLiteral("database_name"), database_name);
        writer.text(QStringLiteral("resolution"), resolution);
        writer.boolean(QStringLiteral("only_options_ex"), only_options_ex);
        writer.text(QStringLiteral("language_"), language_);
    };
}

auto languageParameter(const QString &language)
{
    return [=](SoapWriter &writer) {
        writer.text(QStringLiteral("language"), language);
    };
}

auto fileNameParameter(const QString &file_name)
{
    return [=](SoapWriter &writer) {
        writer.text(QStringLiteral("file_name"), file_name);
    };
}

// For operations whose request element has no children, such as the two listing calls.
auto noParameters()
{
    return [](SoapWriter &) {
    };
}

// Refuses a reply that has grown past `limit` bytes while it arrives.
void checkReplySize(qint64 size, qint64 limit, const QString &operation)
{
    // Only a size strictly above the limit is refused: with a limit of 100, a reply of exactly 100
    // bytes passes and one of 101 raises.
    if (size > limit) {
        throw VelmarError(
            QStringLiteral("The reply to %1 is larger than %2 bytes.").arg(operation).arg(limit));
    }
}

} // namespace

// The get_stream template is set up once, with its three parameter names in the order
// start_get_stream fills them.
LiveUpdateClient::LiveUpdateClient(QUrl endpoint, QString serviceNamespace,
                                   std::shared_ptr<HttpTransport> transport)
    : m_endpoint(std::move(endpoint))
    , m_namespace(std::move(serviceNamespace))
    , m_transport(std::move(transport))
    , m_getStream(m_namespace, QStringLiteral("get_stream"),
                  {QStringLiteral("file_name"), QStringLiteral("offset"), QStringLiteral("count")})
    , m_getStreamFrame(std::make_shared<SoapReplyStream::KnownFrame>())
{
    // Every call goes through m_transport, so a null transport is a precondition failure.
    Q_ASSERT(m_transport);
}

LiveUpdateClient::~LiveUpdateClient() = default;

XmlElement LiveUpdateClient::call(const QString &operation, const ParameterWriter &parameters)
{
    const QByteArray request = SoapEnvelope::request(m_namespace, operation, parameters);
    QByteArray reply;
    // Held whole and parsed into a tree: a reply without bound would take the memory.
    const auto keep = [&reply, &operation](QByteArrayView bytes) {
        // Checked before appending, so the kept buffer never grows past MaxReplySize; the raise
        // ends the transfer while the reply is still arriving.
        checkReplySize(reply.size() + bytes.size(), MaxReplySize, operation);
        reply.append(bytes);
    };
    const HttpTransport::Reply http = m_transport->post(
        m_endpoint, SoapEnvelope::soapAction(m_namespace, operation), request, keep);
    // The HTTP status and reason are passed along with the body, so interpretation can weigh a
    // fault body against an error status.
    return SoapReply::interpret(reply, http.status, http.reason, m_endpoint, m_namespace,
                                operation);
}

// The reply is not kept, so its size is counted separately here and each piece is checked against
// the larger MaxListingSize before ListingReply reads it; feed may itself raise VelmarError
// mid-transfer.
dir_info LiveUpdateClient::callForListing(const QString &operation)
{
    const QByteArray request = SoapEnvelope::request(m_namespace, operation, noParameters());
    ListingReply reply(m_namespace, operation);
    qint64 size = 0;
    const auto read = [&](QByteArrayView bytes) {
        size += bytes.size();
        checkReplySize(size, MaxListingSize, operation);
        reply.feed(bytes);
    };
    const HttpTransport::Reply http = m_transport->post(
        m_endpoint, SoapEnvelope::soapAction(m_namespace, operation), request, read);
    QString failure;
    // finish reports in failure a reply that is empty or is not a well-formed document, and
    // returns no tree then.
    const std::optional<XmlElement> document = reply.finish(failure);
    // Judged before the listing is taken, so whatever judge raises about a fault, an error status
    // or a failed parse takes precedence over the first invalid value that takeListing would
    // raise.
    SoapReply::judge(document, failure, http.status, http.reason, m_endpoint, m_namespace,
                     operation);
    return reply.takeListing();
}

template <typename T>
std::vector<T> LiveUpdateClient::callForArray(const QString &operation,
                                              const ParameterWriter &parameters,
                                              QStringView itemName)
{
    // call raises for a failed reply before any item is read; an absent result is still an empty
    // array.
    return arrayResult<T>(call(operation, parameters), operation, itemName);
}

template <typename Read>
auto LiveUpdateClient::callForValue(const QString &operation, const ParameterWriter &parameters,
                                    Read read)
{
    const XmlElement response = call(operation, parameters);
    // The result must be present and not nil; read then converts it, e.g. readLong for a version
    // number.
    return read(requiredResult(response, operation));
}

void LiveUpdateClient::send_email(const QString &customerNumb, const QString &email,
                                  const QString &osnovanie, const QString &text,
                                  const QString &ip_host)
{
    // The reply's result is not read; only what call itself raises reaches the caller.
    call(QStringLiteral("send_email"), [&](SoapWriter &writer) {
        writer.text(QStringLiteral("customerNumb"), customerNumb);
        writer.text(QStringLiteral("email"), email);
        writer.text(QStringLiteral("osnovanie"), osnovanie);
        writer.text(QStringLiteral("text"), text);
        writer.text(QStringLiteral("ip_host"), ip_host);
    });
}

ArrayOfLive_update_patches_info LiveUpdateClient::get_live_update_patches_info(bool demo,
                                                                               int firm_level)
{
    return callForArray<live_update_patches_info>(QStringLiteral("get_live_update_patches_info"),
                                                  demoAndFirmLevel(demo, firm_level),
                                                  u"live_update_patches_info");
}

ArrayOfLive_update_version_scripts
LiveUpdateClient::get_live_update_version_scripts(const QDateTime &dt, bool demo, int firm_level)
{
    return callForArray<live_update_version_scripts>(
        QStringLiteral("get_live_update_version_scripts"),
        dateDemoAndFirmLevel(dt, demo, firm_level), u"live_update_version_scripts");
}

ArrayOfLive_update_metadata LiveUpdateClient::get_live_update_metadata(bool demo, int firm_level)
{
    return callForArray<live_update_metadata>(QStringLiteral("get_live_update_metadata"),
                                              demoAndFirmLevel(demo, firm_level),
                                              u"live_update_metadata");
}

ArrayOfLive_update_store_proc
LiveUpdateClient::get_live_update_live_update_store_proc(bool demo, int firm_level)
{
    return callForArray<live_update_store_proc>(
        QStringLiteral("get_live_update_live_update_store_proc"),
        demoAndFirmLevel(demo, firm_level), u"live_update_store_proc");
}

ArrayOfLive_update_trigers LiveUpdateClient::get_live_update_live_update_trigers(bool demo,
                                                                                 int firm_level)
{
    return callForArray<live_update_trigers>(QStringLiteral("get_live_update_live_update_trigers"),
                                             demoAndFirmLevel(demo, firm_level),
                                             u"live_update_trigers");
}

ArrayOfLive_update_version_scripts
LiveUpdateClient::get_live_update_version_scripts_2(const QDateTime &dt, bool demo, int firm_level)
{
    return callForArray<live_update_version_scripts>(
        QStringLiteral("get_live_update_version_scripts_2"),
        dateDemoAndFirmLevel(dt, demo, firm_level), u"live_update_version_scripts");
}

double LiveUpdateClient::get_live_update_version(bool demo, int firm_level)
{
    return callForValue(QStringLiteral("get_live_update_version"),
                        demoAndFirmLevel(demo, firm_level), readDouble);
}

update_file_information LiveUpdateClient::get_actual_live_update_file(bool demo, int firm_level)
{
    return callForValue(QStringLiteral("get_actual_live_update_file"),
                        demoAndFirmLevel(demo, firm_level),
                        LiveUpdateXml::fromXml<update_file_information>);
}

qint64 LiveUpdateClient::get_actual_live_update_control_version(bool demo, int firm_level)
{
    return callForValue(QStringLiteral("get_actual_live_update_control_version"),
                        demoAndFirmLevel(demo, firm_level), readLong);
}

QByteArray LiveUpdateClient::get_live_update_new_file(const QString &file_name,
                                                      const QString &folder, bool demo,
                                                      int firm_level)
{
    const QString operation = QStringLiteral("get_live_update_new_file");
    const XmlElement response = call(operation, [&](SoapWriter &writer) {
        writer.text(QStringLiteral("file_name"), file_name);
        writer.text(QStringLiteral("folder"), folder);
        demoAndFirmLevel(demo, firm_level)(writer);
    });
    // Unlike callForValue, a missing or nil result here gives an empty byte array, not an error.
    const XmlElement *result = optionalResult(response, operation);
    return result ? readBase64(*result) : QByteArray();
}

void LiveUpdateClient::set_live_update_firm_information(const QString &customerNumb,
                                                        const QString &pc_name, qint64 new_version,
                                                        const QString &update_errors, bool demo,
                                                        const QString &live_update_version,
                                                        int more_mode)
{
    call(QStringLiteral("set_live_update_firm_information"), [&](SoapWriter &writer) {
        writer.text(QStringLiteral("customerNumb"), customerNumb);
        writer.text(QStringLiteral("pc_name"), pc_name);
        writer.int64(QStringLiteral("new_version"), new_version);
        writer.text(QStringLiteral("update_errors"), update_errors);
        writer.boolean(QStringLiteral("demo"), demo);
        writer.text(QStringLiteral("live_update_version"), live_update_version);
        writer.int32(QStringLiteral("more_mode"), more_mode);
    });
}

qint64 LiveUpdateClient::get_live_update_control_version(bool demo, int firm_level)
{
    return callForValue(QStringLiteral("get_live_update_control_version"),
                        demoAndFirmLevel(demo, firm_level), readLong);
}

void LiveUpdateClient::stop_and_delete_file(const QString &file_name)
{
    call(QStringLiteral("stop_and_delete_file"), fileNameParameter(file_name));
}

int LiveUpdateClient::get_live_update_timer(bool demo)
{
    // The only operation whose sole parameter is demo, so its writer is inline.
    return callForValue(
        QStringLiteral("get_live_update_timer"),
        [demo](SoapWriter &writer) { writer.boolean(QStringLiteral("demo"), demo); }, readInt);
}

QByteArray LiveUpdateClient::get_stream(const QString &file_name, qint64 offset, qint64 count)
{
    QByteArray bytes;
    // Collects every piece the stream delivers into one array; the whole file range is then held
    // in memory.
    get_stream_into(file_name, offset, count,
                    [&bytes](QByteArrayView piece) { bytes.append(piece); });
    return bytes;
}

qint64 LiveUpdateClient::get_stream_into(const QString &file_name, qint64 offset, qint64 count,
                                         const ByteSink &sink)
{
    QByteArray etag;
    // For callers that do not need the ETag: it is received into a local and dropped.
    return get_stream_into(file_name, offset, count, sink, etag);
}

qint64 LiveUpdateClient::get_stream_into(const QString &file_name, qint64 offset, qint64 count,
                                         const ByteSink &sink, QByteArray &etag)
{
    RequestWaiter waiter;
    const std::unique_ptr<PendingStream> pending =
        start_get_stream(file_name, offset, count, sink, waiter);
    // pump returns true once the stream is complete; until then the waiter blocks for the next
    // event on the request.
    while (!pending->pump())
        waiter.wait();
    // Read only after the stream completes, so the ETag and payload count reflect the whole
    // transfer.
    etag = pending->etag();
    return pending->payloadBytes();
}

std::unique_ptr<PendingStream> LiveUpdateClient::start_get_stream(const QString &file_name,
                                                                  qint64 offset, qint64 count,
                                                                  ByteSink sink,
                                                                  RequestWaiter &waiter) const
{
    // Offset and count go into the template as decimal text, e.g. offset 1024 becomes "1024", in
    // the parameter order given to the constructor.
    std::optional<QByteArray> request =
        m_getStream.fill({file_name, QString::number(offset), QString::number(count)});
    // When the template cannot be filled, the request is written in full with SoapWriter, with the
    // same three parameters in the same order.
    if (!request) {
        request = SoapEnvelope::request(m_namespace, QStringLiteral("get_stream"),
                                        [&](SoapWriter &writer) {
                                            writer.text(QStringLiteral("file_name"), file_name);
                                            writer.int64(QStringLiteral("offset"), offset);
                                            writer.int64(QStringLiteral("count"), count);
                                        });
    }
    // count lets PendingStream know how many payload bytes to expect; every stream is handed the
    // same m_getStreamFrame, so what one stream records there is shared with the others this
    // client starts.
    return std::make_unique<PendingStream>(m_transport, m_endpoint, m_namespace, *request, count,
                                           std::move(sink), waiter, m_getStreamFrame);
}

dir_info LiveUpdateClient::get_install_files_information()
{
    // The reply is streamed straight into a dir_info through ListingReply rather than kept whole
    // and parsed into a tree.
    return callForListing(QStringLiteral("get_install_files_information"));
}

dir_info LiveUpdateClient::get_print_install_files_information()
{
    // Read the same way as get_install_files_information, under the same MaxListingSize cap.
    return callForListing(QStringLiteral("get_print_install_files_information"));
}

qint64 LiveUpdateClient::get_stream_length(const QString &file_name)
{
    return callForValue(QStringLiteral("get_stream_length"), fileNameParameter(file_name),
                        readLong);
}

ArrayOfPredefine_database_info
LiveUpdateClient::get_predefine_databases_info(const QString &language)
{
    // Shares its item name and parameter with the _fb4 operation; only the operation name differs.
    return callForArray<predefine_database_info>(QStringLiteral("get_predefine_databases_info"),
                                                 languageParameter(language),
                                                 u"predefine_database_info");
}

ArrayOfPredefine_database_info
LiveUpdateClient::get_predefine_databases_info_fb4(const QString &language)
{
    return callForArray<predefine_database_info>(QStringLiteral("get_predefine_databases_info_fb4"),
                                                 languageParameter(language),
                                                 u"predefine_database_info");
}

predefine_database_data LiveUpdateClient::get_predefine_database_data(const QString &database_name,
                                                                      const QString &resolution,
                                                                      bool only_options_ex,
                                                                      const QString &language_)
{
    return callForValue(
        QStringLiteral("get_predefine_database_data"),
        databaseDataParameters(database_name, resolution, only_options_ex, language_),
        LiveUpdateXml::fromXml<predefine_database_data>);
}

predefine_database_data
LiveUpdateClient::get_predefine_database_data_fb4(const QString &database_name,
                                                  const QString &resolution, bool only_options_ex,
                                                  const QString &language_)
{
    // Differs from get_predefine_database_data only in the operation name; parameters and reading
    // are the same.
    return callForValue(
        QStringLiteral("get_predefine_database_data_fb4"),
        databaseDataParameters(database_name, resolution, only_options_ex, language_),
        LiveUpdateXml::fromXml<predefine_database_data>);
}
