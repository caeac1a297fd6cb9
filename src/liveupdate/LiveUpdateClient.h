#pragma once

#include "SoapEnvelope.h"
#include "SoapReplyStream.h"
#include "liveUpdate.h"

#include <QUrl>

class PendingStream;
class RequestWaiter;
struct XmlElement;
class SoapWriter;

// liveUpdateSoap over HTTP: document/literal SOAP 1.1 in UTF-8, posted to one endpoint with
// the SOAPAction "<namespace><operation>".
class LiveUpdateClient final : public liveUpdateSoap
{
public:
    LiveUpdateClient(QUrl endpoint, QString serviceNamespace,
                     std::shared_ptr<HttpTransport> transport);
    ~LiveUpdateClient() override;

    void send_email(const QString &customerNumb, const QString &email, const QString &osnovanie,
                    const QString &text, const QString &ip_host) override;
    ArrayOfLive_update_patches_info get_live_update_patches_info(bool demo,
                                                                 int firm_level) override;
    ArrayOfLive_update_version_scripts
    get_live_update_version_scripts(const QDateTime &dt, bool demo, int firm_level) override;
    ArrayOfLive_update_metadata get_live_update_metadata(bool demo, int firm_level) override;
    ArrayOfLive_update_store_proc get_live_update_live_update_store_proc(bool demo,
                                                                         int firm_level) override;
    ArrayOfLive_update_trigers get_live_update_live_update_trigers(bool demo,
                                                                   int firm_level) override;
    ArrayOfLive_update_version_scripts
    get_live_update_version_scripts_2(const QDateTime &dt, bool demo, int firm_level) override;
    double get_live_update_version(bool demo, int firm_level) override;
    update_file_information get_actual_live_update_file(bool demo, int firm_level) override;
    qint64 get_actual_live_update_control_version(bool demo, int firm_level) override;
    QByteArray get_live_update_new_file(const QString &file_name, const QString &folder, bool demo,
                                        int firm_level) override;
    void set_live_update_firm_information(const QString &customerNumb, const QString &pc_name,
                                          qint64 new_version, const QString &update_errors,
                                          bool demo, const QString &live_update_version,
                                          int more_mode) override;
    qint64 get_live_update_control_version(bool demo, int firm_level) override;
    void stop_and_delete_file(const QString &file_name) override;
    int get_live_update_timer(bool demo) override;
    QByteArray get_stream(const QString &file_name, qint64 offset, qint64 count) override;
    dir_info get_install_files_information() override;
    dir_info get_print_install_files_information() override;
    qint64 get_stream_length(const QString &file_name) override;
    ArrayOfPredefine_database_info get_predefine_databases_info(const QString &language) override;
    ArrayOfPredefine_database_info
    get_predefine_databases_info_fb4(const QString &language) override;
    predefine_database_data get_predefine_database_data(const QString &database_name,
                                                        const QString &resolution,
                                                        bool only_options_ex,
                                                        const QString &language_) override;
    predefine_database_data get_predefine_database_data_fb4(const QString &database_name,
                                                            const QString &resolution,
                                                            bool only_options_ex,
                                                            const QString &language_) override;

    // The largest reply, apart from a get_stream payload and a listing, that is accepted.
    static constexpr qsizetype MaxReplySize = 32 * 1024 * 1024;
    // The largest listing (get_install_files_information), which is read as it arrives and
    // never held as text: one of 200,000 files takes some 25 MB.
    static constexpr qsizetype MaxListingSize = 64 * 1024 * 1024;

    // Refuses a chunk of more than `count` bytes.
    using liveUpdateSoap::get_stream_into;
    qint64 get_stream_into(const QString &file_name, qint64 offset, qint64 count,
                           const ByteSink &sink) override;
    // The same, and the reply's ETag header in `etag` (PendingStream::etag()).
    qint64 get_stream_into(const QString &file_name, qint64 offset, qint64 count,
                           const ByteSink &sink, QByteArray &etag);

    // get_stream started without waiting for its reply, for callers that keep several in
    // flight on one thread; `waiter` hears of its news. It does not depend on this client.
    std::unique_ptr<PendingStream> start_get_stream(const QString &file_name, qint64 offset,
                                                    qint64 count, ByteSink sink,
                                                    RequestWaiter &waiter) const;

private:
    using ParameterWriter = std::function<void(SoapWriter &)>;

    // Posts the operation and returns its response element.
    XmlElement call(const QString &operation, const ParameterWriter &parameters);
    // Posts an operation without parameters whose result is a listing, read as it arrives.
    dir_info callForListing(const QString &operation);
    // An operation with an optional array result, whose items are named `itemName`.
    template <typename T>
    std::vector<T> callForArray(const QString &operation, const ParameterWriter &parameters,
                                QStringView itemName);
    // An operation with a required result, read by `read`.
    template <typename Read>
    auto callForValue(const QString &operation, const ParameterWriter &parameters, Read read);

    QUrl m_endpoint;
    QString m_namespace;
    std::shared_ptr<HttpTransport> m_transport;
    SoapEnvelope::RequestTemplate m_getStream; // one request for each chunk of each file
    // The markup the replies to them come in, read once.
    std::shared_ptr<SoapReplyStream::KnownFrame> m_getStreamFrame;
};
