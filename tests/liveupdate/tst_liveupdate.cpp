/*
 * Runs the live-update SOAP client against a local scripted FaultServer and checks what goes onto
 * the wire and what comes back. Each test gets a fresh server and a temporary program folder from
 * init; client() builds a new HttpTransport with an idle timeout and keeps it in m_transport, so a
 * test can abort it or build more clients on it. Replies are queued on the server before a call,
 * and with setReplies they are served in request order. failureOf is read as the text of whatever
 * the call threw, empty when it succeeded. The tests cover request shape, result parsing, failure
 * messages, streaming, timeouts, cancelling, WSDL mode and the ini settings.
 */
#include "FaultServer.h"
#include "TestSupport.h"
#include "liveupdate/HttpTransport.h"
#include "liveupdate/ListingReply.h"
#include "liveupdate/LiveUpdateClient.h"
#include "liveupdate/LiveUpdateSettings.h"
#include "liveupdate/PendingStream.h"
#include "liveupdate/RequestWaiter.h"
#include "liveupdate/ServiceDescription.h"
#include "liveupdate/ServiceFault.h"
#include "liveupdate/SoapEnvelope.h"
#include "liveupdate/liveUpdate.h"
#include "platform/ProgramFolder.h"
#include "platform/VelmarError.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QSemaphore>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimeZone>

using namespace std::chrono_literals;

using Invocation = std::function<void(liveUpdateSoap &)>;
Q_DECLARE_METATYPE(Invocation)
Q_DECLARE_METATYPE(FaultServer::Behaviour)
Q_DECLARE_METATYPE(QStringConverter::Encoding)

using namespace TestSupport;

namespace {

// The same namespace goes into every scripted reply and into the SOAPAction and element namespaces
// the tests expect, so client and server agree unless a test changes the settings.
const QString Ns = LiveUpdateSettings::DefaultNamespace;

// With no result, the reply element is empty. absentResults relies on this to check how each call
// treats a missing Result child.
QByteArray response(const QString &operation, const QByteArray &result = QByteArray())
{
    return FaultServer::http(200, soapEnvelope("<" + operation.toUtf8() + "Response xmlns=\""
                                               + Ns.toUtf8() + "\">" + result + "</"
                                               + operation.toUtf8() + "Response>"));
}

QByteArray streamResponse(const QByteArray &base64)
{
    return response(QStringLiteral("get_stream"),
                    "<get_streamResult>" + base64 + "</get_streamResult>");
}

QByteArray listingResponse(const QByteArray &result)
{
    return response(QStringLiteral("get_install_files_information"),
                    "<get_install_files_informationResult>" + result
                        + "</get_install_files_informationResult>");
}

// An HTTP response with one more header.
QByteArray withHeader(const QByteArray &http, const QByteArray &header)
{
    // The header is inserted just after the status line's CRLF, so it becomes the first header. If
    // the status line is 15 bytes long, "\r\n" is found at 15 and the header goes in at 17.
    return QByteArray(http).insert(http.indexOf("\r\n") + 2, header + "\r\n");
}

// An HTTP response whose body is in UTF-16, as a service that writes UTF-16 sends it.
QByteArray inUtf16(const QByteArray &http, QStringConverter::Encoding encoding, bool mark)
{
    // The body starts after the blank line; the +4 skips the "\r\n\r\n" itself.
    const qsizetype body = http.indexOf("\r\n\r\n") + 4;
    // A byte-order mark is written only when mark is set. Without it, the charset in the
    // Content-Type and the XML declaration are all that tell the client the encoding.
    QStringEncoder encoder(encoding, mark ? QStringConverter::Flag::WriteBom
                                          : QStringConverter::Flag::Default);
    // The body is decoded from UTF-8, and its quoted "utf-8" declaration becomes "utf-16" so the
    // declaration matches the bytes. Only then is it re-encoded.
    const QByteArray text =
        encoder(QString::fromUtf8(http.sliced(body)).replace(u"\"utf-8\""_qs, u"\"utf-16\""_qs));
    // A fresh 200 response is built around the re-encoded text, so any headers of the original
    // response are dropped.
    return FaultServer::http(200, text, "text/xml; charset=utf-16");
}

// Counts files through every level of subfolders. Both lists are reached through dereference, as
// the listing type holds them.
qsizetype fileCount(const dir_info &folder)
{
    qsizetype files = folder.files->size();
    for (const dir_info &sub : *folder.directories)
        files += fileCount(sub);
    return files;
}

} // namespace

// One instance serves all slots; QTest calls init before and cleanup after every test function and
// each data row.
class tst_LiveUpdate : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void requestsOnTheWire_data();
    void requestsOnTheWire();
    void parameterValues();
    void readsResults();
    void absentResults_data();
    void absentResults();
    void failures_data();
    void failures();
    void listingFailures_data();
    void listingFailures();
    void largeListing();
    void repliesInUtf16_data();
    void repliesInUtf16();
    void replyHeaders_data();
    void replyHeaders();
    void faultsSayWhetherTheyLast_data();
    void faultsSayWhetherTheyLast();
    void streamIntoDevice();
    void sinkFailureEndsTheRequest();
    void slowReaderLeavesTheReplyWithTheService();
    void slowButSteadyReplyIsNotCut();
    void drippingReplyIsCut();
    void stalledRequestTimesOut_data();
    void stalledRequestTimesOut();
    void abortFromAnotherThreadEndsTheCallAtOnce_data();
    void abortFromAnotherThreadEndsTheCallAtOnce();
    void abortIsFinal();
    void clientOwnsItsTransport();
    void wsdlModePostsToTheDescribedAddress();
    void wsdlModeRefusesOtherSchemes();
    void settingsComeFromTheIniFile();
    void defaultsWithoutIniFile();
    void connectionsFromTheIniFile_data();
    void connectionsFromTheIniFile();

private:
    // Defaults to a 5 s idle timeout; tests of stalls and dripping replies pass much shorter ones.
    std::unique_ptr<liveUpdateSoap> client(std::chrono::milliseconds timeout = 5s);

    std::unique_ptr<FaultServer> m_server;
    // Shared with every client built on it, so abort() here reaches calls in flight on any of
    // them.
    std::shared_ptr<HttpTransport> m_transport;
    // Stands in for the program's folder through ProgramFolder::setOverride, so ini files written
    // here are the ones the settings code reads.
    QTemporaryDir m_programFolder;
};

// The ini file is removed first, so a file written by an earlier test cannot change the defaults
// or the connection count seen by the next.
void tst_LiveUpdate::init()
{
    // No settings file beside the program unless a test writes one.
    QFile::remove(m_programFolder.filePath(QStringLiteral("velmar_install.ini")));
    ProgramFolder::setOverride(m_programFolder.path());
    m_server = std::make_unique<FaultServer>();
    m_server->setVersionScripted(true);
}

// The transport is released before the server, and the folder override is cleared, so no test
// leaves state for the next.
void tst_LiveUpdate::cleanup()
{
    m_transport.reset();
    m_server.reset();
    ProgramFolder::setOverride(QString());
}

std::unique_ptr<liveUpdateSoap> tst_LiveUpdate::client(std::chrono::milliseconds timeout)
{
    // Each call replaces m_transport. A previous transport lives on only while a client still
    // holds it.
    m_transport = std::make_shared<HttpTransport>();
    m_transport->setIdleTimeout(timeout);
    // The false argument selects the mode that posts straight to the given URL; the WSDL tests
    // pass true to fetch a service description first.
    return get_live_update_service(false, m_server->url().toString(), m_transport);
}

// Each row tag is the operation name itself, which requestsOnTheWire uses as the expected element
// name and SOAPAction suffix. The list gives the parameter elements in the order they must be
// sent.
void tst_LiveUpdate::requestsOnTheWire_data()
{
    QTest::addColumn<Invocation>("invoke");
    QTest::addColumn<QStringList>("parameters");

    // A fixed UTC time, so the value on the wire does not depend on the machine's zone.
    const QDateTime dt(QDate(2024, 1, 2), QTime(3, 4, 5), QTimeZone::utc());
    const QStringList demoFirm = {u"demo"_qs, u"firm_level"_qs};
    const QStringList dtDemoFirm = {u"dt"_qs, u"demo"_qs, u"firm_level"_qs};
    const QStringList database = {u"database_name"_qs, u"resolution"_qs, u"only_options_ex"_qs,
                                  u"language_"_qs};
    QTest::newRow("send_email") << Invocation([](liveUpdateSoap &c) {
        c.send_email(u"1"_qs, u"e"_qs, u"o"_qs, u"t"_qs, u"h"_qs);
    }) << QStringList{u"customerNumb"_qs, u"email"_qs, u"osnovanie"_qs, u"text"_qs, u"ip_host"_qs};
    QTest::newRow("get_live_update_patches_info")
        << Invocation([](liveUpdateSoap &c) { c.get_live_update_patches_info(true, 1); })
        << demoFirm;
    QTest::newRow("get_live_update_version_scripts")
        << Invocation([dt](liveUpdateSoap &c) { c.get_live_update_version_scripts(dt, true, 1); })
        << dtDemoFirm;
    QTest::newRow("get_live_update_metadata")
        << Invocation([](liveUpdateSoap &c) { c.get_live_update_metadata(true, 1); }) << demoFirm;
    QTest::newRow("get_live_update_live_update_store_proc")
        << Invocation([](liveUpdateSoap &c) { c.get_live_update_live_update_store_proc(true, 1); })
        << demoFirm;
    QTest::newRow("get_live_update_live_update_trigers")
        << Invocation([](liveUpdateSoap &c) { c.get_live_update_live_update_trigers(true, 1); })
        << demoFirm;
    QTest::newRow("get_live_update_version_scripts_2")
        << Invocation([dt](liveUpdateSoap &c) { c.get_live_update_version_scripts_2(dt, true, 1); })
        << dtDemoFirm;
    QTest::newRow("get_live_update_version")
        << Invocation([](liveUpdateSoap &c) { c.get_live_update_version(true, 1); }) << demoFirm;
    QTest::newRow("get_actual_live_update_file")
        << Invocation([](liveUpdateSoap &c) { c.get_actual_live_update_file(true, 1); })
        << demoFirm;
    QTest::newRow("get_actual_live_update_control_version")
        << Invocation([](liveUpdateSoap &c) { c.get_actual_live_update_control_version(true, 1); })
        << demoFirm;
    QTest::newRow("get_live_update_new_file") << Invocation([](liveUpdateSoap &c) {
        c.get_live_update_new_file(u"f"_qs, u"d"_qs, true, 1);
    }) << QStringList{u"file_name"_qs, u"folder"_qs, u"demo"_qs, u"firm_level"_qs};
    QTest::newRow("set_live_update_firm_information") << Invocation([](liveUpdateSoap &c) {
        c.set_live_update_firm_information(u"1"_qs, u"pc"_qs, 2, u"e"_qs, true, u"v"_qs, 3);
    }) << QStringList{u"customerNumb"_qs,  u"pc_name"_qs, u"new_version"_qs,
                      u"update_errors"_qs, u"demo"_qs,    u"live_update_version"_qs,
                      u"more_mode"_qs};
    QTest::newRow("get_live_update_control_version")
        << Invocation([](liveUpdateSoap &c) { c.get_live_update_control_version(true, 1); })
        << demoFirm;
    QTest::newRow("stop_and_delete_file")
        << Invocation([](liveUpdateSoap &c) { c.stop_and_delete_file(u"f"_qs); })
        << QStringList{u"file_name"_qs};
    QTest::newRow("get_live_update_timer")
        << Invocation([](liveUpdateSoap &c) { c.get_live_update_timer(true); })
        << QStringList{u"demo"_qs};
    QTest::newRow("get_stream") << Invocation([](liveUpdateSoap &c) {
        c.get_stream(u"f"_qs, 0, 50000000);
    }) << QStringList{u"file_name"_qs, u"offset"_qs, u"count"_qs};
    QTest::newRow("get_install_files_information")
        << Invocation([](liveUpdateSoap &c) { c.get_install_files_information(); })
        << QStringList();
    QTest::newRow("get_print_install_files_information")
        << Invocation([](liveUpdateSoap &c) { c.get_print_install_files_information(); })
        << QStringList();
    QTest::newRow("get_stream_length")
        << Invocation([](liveUpdateSoap &c) { c.get_stream_length(u"f"_qs); })
        << QStringList{u"file_name"_qs};
    QTest::newRow("get_predefine_databases_info")
        << Invocation([](liveUpdateSoap &c) { c.get_predefine_databases_info(u"bg"_qs); })
        << QStringList{u"language"_qs};
    QTest::newRow("get_predefine_databases_info_fb4")
        << Invocation([](liveUpdateSoap &c) { c.get_predefine_databases_info_fb4(u"bg"_qs); })
        << QStringList{u"language"_qs};
    QTest::newRow("get_predefine_database_data") << Invocation([](liveUpdateSoap &c) {
        c.get_predefine_database_data(u"d"_qs, u"r"_qs, true, u"bg"_qs);
    }) << database;
    QTest::newRow("get_predefine_database_data_fb4") << Invocation([](liveUpdateSoap &c) {
        c.get_predefine_database_data_fb4(u"d"_qs, u"r"_qs, true, u"bg"_qs);
    }) << database;
}

// Only the request is checked; the reply names another operation, so the call fails and failureOf
// swallows the error.
void tst_LiveUpdate::requestsOnTheWire()
{
    QFETCH(Invocation, invoke);
    QFETCH(QStringList, parameters);
    const QString operation = QString::fromLatin1(QTest::currentDataTag());
    // Whatever the reply lacks does not matter here: only the request is looked at.
    m_server->setReply({response(u"other"_qs)});
    failureOf([&] { invoke(*client()); });

    // Exactly one request: the client does not resend after a failed reply.
    QCOMPARE(m_server->requests().size(), 1);
    const FaultServer::Request &request = m_server->requests().front();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.target, QByteArray("/ComunicationService/liveUpdate.asmx"));
    QCOMPARE(request.header("Content-Type"), QByteArray("text/xml; charset=utf-8"));
    // The action is the namespace and the operation name joined with no separator, inside double
    // quotes.
    QCOMPARE(request.header("SOAPAction"), '"' + Ns.toUtf8() + operation.toUtf8() + '"');
    QVERIFY(request.body.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    const XmlElement document = parseXmlDocument(request.body, QStringLiteral("The request"));
    const XmlElement &element = SoapEnvelope::requestElement(document, Ns);
    QCOMPARE(element.name, operation);
    QStringList sent;
    // Every parameter must be in the service namespace, and the names must match in order, so a
    // reordered or unqualified parameter fails the row.
    for (const XmlElement &child : element.children) {
        QCOMPARE(child.namespaceUri, Ns);
        sent.append(child.name);
    }
    QCOMPARE(sent, parameters);
}

void tst_LiveUpdate::parameterValues()
{
    m_server->setReply({response(u"set_live_update_firm_information"_qs)});
    // Covers a non-Latin name, which must go out as raw UTF-8 bytes, a value below the 32-bit
    // range, an ampersand that must be escaped, and a false flag written in lower case.
    client()->set_live_update_firm_information(u"C-1"_qs, u"\u041f\u041a"_qs, -9000000000LL,
                                               u"a & b"_qs, false, u"6.0"_qs, -1);
    QVERIFY(m_server->requests().front().body.contains(
        "<customerNumb>C-1</customerNumb><pc_name>\xd0\x9f\xd0\x9a</pc_name>"
        "<new_version>-9000000000</new_version><update_errors>a &amp; b</update_errors>"
        "<demo>false</demo><live_update_version>6.0</live_update_version>"
        "<more_mode>-1</more_mode>"));

    m_server->setReply({response(u"get_live_update_version_scripts"_qs)});
    // An offset of 3600 seconds must be written as +01:00, with milliseconds always as three
    // digits: 6 ms becomes .006.
    client()->get_live_update_version_scripts(
        QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 6), QTimeZone(3600)), true, 2);
    QVERIFY(m_server->requests().back().body.contains(
        "<dt>2024-01-02T03:04:05.006+01:00</dt><demo>true</demo><firm_level>2</firm_level>"));
    // A local time carries its offset.
    m_server->setReply({response(u"get_live_update_version_scripts_2"_qs)});
    const QDateTime local(QDate(2024, 7, 1), QTime(12, 0));
    client()->get_live_update_version_scripts_2(local, false, 0);
    // The expected text is spliced from Qt's own ISO form: the first 19 characters are the date
    // and time, then ".000", then the zone. For example "2024-07-01T12:00:00+02:00" gives
    // "2024-07-01T12:00:00.000+02:00".
    const QByteArray offset =
        local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate).toUtf8();
    QVERIFY(m_server->requests().back().body.contains("<dt>" + offset.left(19) + ".000"
                                                      + offset.mid(19) + "</dt>"));
    // Makes sure the ISO form had a zone part at all, so the check above could not pass on a time
    // written without an offset.
    QVERIFY(offset.size() > 19);
}

void tst_LiveUpdate::readsResults()
{
    // The queued replies are served one per request in this order, so the calls below must be made
    // in the same order.
    m_server->setReplies({
        {response(u"get_live_update_version"_qs,
                  "<get_live_update_versionResult>6.25</get_live_update_versionResult>")},
        {response(u"get_live_update_timer"_qs,
                  "<get_live_update_timerResult>-3</get_live_update_timerResult>")},
        {response(u"get_stream_length"_qs,
                  "<get_stream_lengthResult>5000000000</get_stream_lengthResult>")},
        {response(u"get_live_update_new_file"_qs,
                  "<get_live_update_new_fileResult>QUJD</get_live_update_new_fileResult>")},
        {streamResponse("QUJD")},
        {response(u"get_predefine_databases_info"_qs,
                  "<get_predefine_databases_infoResult><predefine_database_info><database_name>QQ=="
                  "</database_name>"
                  "</predefine_database_info><predefine_database_info "
                  "xsi:nil=\"true\"/></get_predefine_databases_infoResult>")},
    });
    auto c = client();
    QCOMPARE(c->get_live_update_version(false, 0), 6.25);
    QCOMPARE(c->get_live_update_timer(false), -3);
    // 5000000000 is past the 32-bit range, so the length must be read as a 64-bit integer.
    QCOMPARE(c->get_stream_length(u"f"_qs), 5000000000LL);
    QCOMPARE(c->get_live_update_new_file(u"f"_qs, u"d"_qs, false, 0), QByteArray("ABC"));
    QCOMPARE(c->get_stream(u"f"_qs, 0, 3), QByteArray("ABC"));
    const ArrayOfPredefine_database_info infos = c->get_predefine_databases_info(u"bg"_qs);
    QCOMPARE(int(infos.size()), 2);
    QCOMPARE(*infos[0].database_name, QByteArray("A"));
    QVERIFY(!infos[1].database_name.isSpecified());
}

// Rows with an empty failure expect the call to return an empty value when the Result element is
// missing. Rows with text expect an error containing it. The lambdas throw to turn a non-empty
// result into a failure message.
void tst_LiveUpdate::absentResults_data()
{
    QTest::addColumn<Invocation>("invoke");
    QTest::addColumn<QString>("failure");

    QTest::newRow("get_stream") << Invocation([](liveUpdateSoap &c) {
        if (!c.get_stream(u"f"_qs, 0, 1).isEmpty())
            throw VelmarError(u"not empty"_qs);
    }) << QString();
    QTest::newRow("get_stream_into") << Invocation([](liveUpdateSoap &c) {
        // The sink throws if it is ever called, so this row also proves that no bytes are handed
        // on when the result is missing.
        if (c.get_stream_into(u"f"_qs, 0, 1,
                              [](QByteArrayView) { throw VelmarError(u"sink called"_qs); })
            != 0)
            throw VelmarError(u"not empty"_qs);
    }) << QString();
    QTest::newRow("get_install_files_information") << Invocation([](liveUpdateSoap &c) {
        const dir_info root = c.get_install_files_information();
        if (!root.files->empty() || !root.directories->empty() || root.name_.isSpecified())
            throw VelmarError(u"not empty"_qs);
    }) << QString();
    QTest::newRow("get_live_update_metadata") << Invocation([](liveUpdateSoap &c) {
        if (!c.get_live_update_metadata(false, 0).empty())
            throw VelmarError(u"not empty"_qs);
    }) << QString();
    QTest::newRow("get_live_update_new_file") << Invocation([](liveUpdateSoap &c) {
        if (!c.get_live_update_new_file(u"f"_qs, u"d"_qs, false, 0).isNull())
            throw VelmarError(u"not empty"_qs);
    }) << QString();
    QTest::newRow("get_stream_length")
        << Invocation([](liveUpdateSoap &c) { c.get_stream_length(u"f"_qs); })
        << u"The reply to get_stream_length lacks its get_stream_lengthResult element."_qs;
    QTest::newRow("get_live_update_version")
        << Invocation([](liveUpdateSoap &c) { c.get_live_update_version(false, 0); })
        << u"lacks its get_live_update_versionResult"_qs;
    QTest::newRow("get_actual_live_update_file")
        << Invocation([](liveUpdateSoap &c) { c.get_actual_live_update_file(false, 0); })
        << u"lacks its get_actual_live_update_fileResult"_qs;
}

void tst_LiveUpdate::absentResults()
{
    QFETCH(Invocation, invoke);
    QFETCH(QString, failure);
    // The reply operation is the row tag without "_into": the get_stream_into row is answered with
    // a get_streamResponse, as get_stream is.
    m_server->setReply(
        {response(QString::fromLatin1(QTest::currentDataTag()).remove(u"_into"_qs))});
    const QString message = failureOf([&] { invoke(*client()); });
    QVERIFY2(failure.isEmpty() ? message.isEmpty() : message.contains(failure),
             qPrintable(message));
}

void tst_LiveUpdate::failures_data()
{
    // count's meaning depends on the behaviour: for DropAfter it is the number of bytes sent
    // before the connection is closed.
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<FaultServer::Behaviour>("behaviour");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("message");

    const QByteArray fault = soapEnvelope(
        "<soap:Fault><faultcode>soap:Server</faultcode><faultstring>Server was unable to process "
        "request. ---&gt; Disk is full</faultstring><detail /></soap:Fault>");
    // 4000 base64 characters decode to 3000 bytes, exactly what failures() asks for, so only the
    // injected fault can make the row fail.
    const QByteArray good = streamResponse(QByteArray(4000, 'A'));
    const auto complete = FaultServer::Behaviour::Complete;

    QTest::newRow("http-500-with-fault")
        << FaultServer::http(500, fault) << complete << 0
        << u"The live-update service reported a fault: Server was unable to process request. "
           u"---> Disk is full"_qs;
    QTest::newRow("fault-with-200") << FaultServer::http(200, fault) << complete << 0
                                    << u"reported a fault: Server was unable"_qs;
    QTest::newRow("http-404-page")
        << FaultServer::http(404, "<html><body>Not Found</body></html>", "text/html") << complete
        << 0 << u"answered HTTP 404"_qs;
    QTest::newRow("http-500-empty")
        << FaultServer::http(500, QByteArray()) << complete << 0 << u"answered HTTP 500"_qs;
    QTest::newRow("http-503-malformed")
        << FaultServer::http(503, "<soap:Envelope") << complete << 0 << u"answered HTTP 503"_qs;
    // The Location points at a port nothing should answer on. The expected message shows the 302
    // is reported rather than followed.
    QTest::newRow("redirect-not-followed")
        << QByteArray("HTTP/1.1 302 Found\r\nLocation: "
                      "http://127.0.0.1:1/elsewhere\r\nContent-Length: 0\r\n\r\n")
        << complete << 0 << u"answered HTTP 302"_qs;
    QTest::newRow("drop-mid-response") << good << FaultServer::Behaviour::DropAfter << 2000
                                       << u"broke before the reply was complete"_qs;
    // Closing before any byte reaches the client reads as not reaching the service at all.
    QTest::newRow("drop-before-reply") << good << FaultServer::Behaviour::DropAfter << 0
                                       << u"Cannot reach the live-update service"_qs;
    // Cuts the XML to its first 300 bytes and sends it without a declared length, so only the
    // unfinished document shows the reply was cut.
    QTest::newRow("truncated-without-length") << FaultServer::http(
        200, streamResponse("QUJD").mid(streamResponse("QUJD").indexOf("<?xml")).left(300),
        "text/xml", false) << complete << 0 << u"The reply ended before it was complete."_qs;
    QTest::newRow("malformed-xml")
        << FaultServer::http(200, soapEnvelope("<get_streamResponse></x>")) << complete << 0
        << u"The reply is not well-formed XML"_qs;
    // A document type declaration is refused outright, so the entity it declares is never
    // resolved.
    QTest::newRow("doctype") << FaultServer::http(
        200, "<!DOCTYPE x [<!ENTITY a SYSTEM \"file:///etc/passwd\">]><x>&a;</x>")
                             << complete << 0 << u"document type declaration"_qs;
    QTest::newRow("invalid-base64")
        << streamResponse("QUJD$$$$") << complete << 0
        << u"Invalid base64 data: a character outside the base64 alphabet."_qs;
    // Five characters are one past a full group of four, so the text ends inside a group.
    QTest::newRow("truncated-base64") << streamResponse("QUJDQ") << complete << 0
                                      << u"Invalid base64 data: the text ends inside a group"_qs;
    QTest::newRow("wrong-operation")
        << response(u"get_stream_length"_qs) << complete << 0
        << u"where {http://tempuri.org/}get_streamResponse was expected"_qs;
    // Each level costs 7 bytes: 3 for "<a>" and 4 for "</a>".
    const qsizetype deep = 400000; // 2.8 MB of markup, under the bound of a chunk's envelope
    QTest::newRow("deep-nesting") << response(
        u"get_stream"_qs, QByteArray("<a>").repeated(deep) + QByteArray("</a>").repeated(deep))
                                  << complete << 0
                                  << u"The reply nests elements more than 512 deep."_qs;
    // 4004 characters decode to 3003 bytes, three more than the 3000 requested.
    QTest::newRow("more-than-asked-for")
        << streamResponse(QByteArray(4004, 'A')) << complete << 0
        << u"The reply to get_stream carries more than the 3000 bytes asked for."_qs;
    QTest::newRow("html-with-200")
        << FaultServer::http(200, "<html><body>Welcome</body></html>", "text/html") << complete << 0
        << u"The reply is not a SOAP 1.1 envelope"_qs;
}

void tst_LiveUpdate::failures()
{
    QFETCH(QByteArray, reply);
    QFETCH(FaultServer::Behaviour, behaviour);
    QFETCH(int, count);
    QFETCH(QString, message);
    // The braces build the scripted reply from the bytes, the behaviour and its count.
    m_server->setReply({reply, behaviour, count});
    const QString failure = failureOf([&] { client()->get_stream(u"f"_qs, 0, 3000); });
    QVERIFY2(failure.contains(message), qPrintable(failure));
    // The client never retries. (Qt itself sends a request again, once, when a connection
    // closes before the first byte of the reply, as a stale kept-alive connection does.)
    if (behaviour != FaultServer::Behaviour::DropAfter || count > 0)
        QCOMPARE(m_server->requests().size(), 1);
}

// Each row is the content of the listing's Result element. listingFailures compares the whole
// error message, not a part.
void tst_LiveUpdate::listingFailures_data()
{
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<QString>("message");

    // 30000 levels of two elements each, far past the 512-deep limit.
    const qsizetype deep = 30000;
    QTest::newRow("deep-nesting") << QByteArray("<directories><dir_info>").repeated(deep)
                                         + QByteArray("</dir_info></directories>").repeated(deep)
                                  << u"The reply nests elements more than 512 deep."_qs;
    QTest::newRow("long-name")
        << "<name>" + QByteArray(40000, 'n') + "</name>"
        << u"The element \"name\" holds a text of 40000 characters; at most 32768 are accepted."_qs;
    // Each repeat is 4007 bytes, and there are MaxListingSize/4000 + 1 of them, so the result
    // alone exceeds MaxListingSize.
    QTest::newRow("larger-than-bound")
        << ("<x>" + QByteArray(4000, 'n') + "</x>")
               .repeated(LiveUpdateClient::MaxListingSize / 4000 + 1)
        << u"The reply to get_install_files_information is larger than %1 bytes."_qs.arg(
               LiveUpdateClient::MaxListingSize);
    // What the XML reader would hold whole until its end, however far apart that is.
    const QByteArray pastTheLongestToken(4 * ListingReply::MaxTokenSize, 'n');
    const QString longToken =
        u"The reply holds a text, comment or tag of more than %1 bytes."_qs.arg(
            ListingReply::MaxTokenSize);
    QTest::newRow("text-past-the-longest-token")
        << "<name>" + pastTheLongestToken + "</name>" << longToken;
    QTest::newRow("comment-past-the-longest-token")
        << "<!--" + pastTheLongestToken + "-->" << longToken;
    QTest::newRow("tag-past-the-longest-token")
        << "<name a=\"" + pastTheLongestToken + "\">r</name>" << longToken;
    // Exactly MaxElements empty elements; with the envelope's own elements around them, the reply
    // holds more than the limit.
    QTest::newRow("too-many-elements")
        << QByteArray("<files/>").repeated(ListingReply::MaxElements)
        << u"The reply holds more than %1 elements."_qs.arg(ListingReply::MaxElements);
    QTest::newRow("invalid-length")
        << QByteArray("<files><file_information><length>-</length></file_information></files>")
        << u"The reply is malformed: element \"length\" holds \"-\", which is not a valid "
           u"xs:long."_qs;
}

void tst_LiveUpdate::listingFailures()
{
    QFETCH(QByteArray, result);
    QFETCH(QString, message);
    m_server->setReply({listingResponse(result)});
    const QString failure = failureOf([&] { client()->get_install_files_information(); });
    QCOMPARE(failure, message);
}

// 200 folders of 1000 files each gives 200000 entries, so every file must be kept while the
// listing's size and element bounds still let it through.
void tst_LiveUpdate::largeListing()
{
    // Far more files than the service's own tree has, as a mirror of a large site may serve.
    const int folders = 200;
    const int filesEach = 1000;
    QByteArray listing = "<directories>";
    for (int folder = 0; folder < folders; ++folder) {
        const QByteArray name = "folder_" + QByteArray::number(folder);
        listing += "<dir_info><name>" + name + "</name><files>";
        for (int file = 0; file < filesEach; ++file) {
            // The C++ "\\" is one backslash, so the names read as folder_N\document_M.dat.
            listing += "<file_information><file_name>" + name + "\\document_"
                       + QByteArray::number(file) + ".dat</file_name><length>"
                       + QByteArray::number(file) + "</length></file_information>";
        }
        listing += "</files></dir_info>";
    }
    m_server->setReply({listingResponse(listing + "</directories>")});
    const dir_info root = client()->get_install_files_information();
    QCOMPARE(fileCount(root), folders * filesEach);
    // The last file of the last folder checks that order is kept: folder 199, file 999, whose
    // length is also 999.
    const file_information &last = root.directories->back().files->back();
    QCOMPARE(*last.file_name, u"folder_199\\document_999.dat"_qs);
    QCOMPARE(last.length, 999);
}

void tst_LiveUpdate::repliesInUtf16_data()
{
    QTest::addColumn<QStringConverter::Encoding>("encoding");
    QTest::addColumn<bool>("mark");
    // Both byte orders with a mark, plus one row where only the declared charset tells the client
    // the encoding.
    QTest::newRow("little-endian-with-mark") << QStringConverter::Utf16LE << true;
    QTest::newRow("big-endian-with-mark") << QStringConverter::Utf16BE << true;
    QTest::newRow("declared-without-mark") << QStringConverter::Utf16LE << false;
}

void tst_LiveUpdate::repliesInUtf16()
{
    QFETCH(QStringConverter::Encoding, encoding);
    QFETCH(bool, mark);
    const QByteArray bytes = TestSupport::pattern(100000);
    // The stream reply is served first and the listing second, matching the order of the calls
    // below.
    m_server->setReplies({
        {inUtf16(streamResponse(bytes.toBase64()), encoding, mark)},
        {inUtf16(
            listingResponse("<name>\u041a\u043e\u0440\u0435\u043d</name><files><file_information>"
                            "<file_name>a.exe</file_name><length>3</length>"
                            "</file_information></files>"),
            encoding, mark)},
    });
    auto c = client();
    QCOMPARE(c->get_stream(u"f"_qs, 0, bytes.size()), bytes);
    const dir_info root = c->get_install_files_information();
    QCOMPARE(*root.name_, u"\u041a\u043e\u0440\u0435\u043d"_qs);
    QCOMPARE(*root.files->front().file_name, u"a.exe"_qs);
}

// etag is the value the client must report, and an empty failure means the call must succeed.
void tst_LiveUpdate::replyHeaders_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("etag");
    QTest::addColumn<QString>("failure");

    QTest::newRow("etag") << QByteArray("ETag: \"2049-131-4-1700000000\"")
                          << QByteArray("\"2049-131-4-1700000000\"") << QString();
    // The header name is matched in any case, there is no blank after the colon, and the trailing
    // blank must be trimmed away.
    QTest::newRow("etag-in-lower-case")
        << QByteArray("etag:W/\"x\" ") << QByteArray("W/\"x\"") << QString();
    QTest::newRow("no-etag") << QByteArray("Cache-Control: no-cache") << QByteArray() << QString();
    QTest::newRow("identity-coding")
        << QByteArray("Content-Encoding: identity") << QByteArray() << QString();
    // A coding no request asked for, whose bytes would be read as garbage.
    QTest::newRow("compress-coding")
        << QByteArray("Content-Encoding: compress") << QByteArray()
        << u"sent its reply encoded as compress, which was not asked for."_qs;
    // The coding is refused whatever the case of the header name.
    QTest::newRow("coding-in-capitals")
        << QByteArray("CONTENT-ENCODING: br") << QByteArray() << u"encoded as br,"_qs;
}

void tst_LiveUpdate::replyHeaders()
{
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, etag);
    QFETCH(QString, failure);
    m_server->setReply({withHeader(streamResponse("QUJD"), header)});
    // Called only to create m_transport; the client it returns is thrown away.
    client();
    const LiveUpdateClient c(m_server->url(), Ns, m_transport);

    // As the installer asks for chunks: started, then pumped as news comes.
    RequestWaiter waiter;
    QByteArray received;
    // The non-blocking form: pump() returns true once the reply is done and may throw on failure,
    // while waiter.wait() blocks until there is news for it.
    const std::unique_ptr<PendingStream> pending = c.start_get_stream(
        u"f"_qs, 0, 3, [&received](QByteArrayView bytes) { received.append(bytes); }, waiter);
    QString message = failureOf([&] {
        while (!pending->pump())
            waiter.wait();
    });
    QVERIFY2(failure.isEmpty() ? message.isEmpty() : message.contains(failure),
             qPrintable(message));
    if (failure.isEmpty()) {
        QCOMPARE(received, QByteArray("ABC"));
        QCOMPARE(pending->etag(), etag);
    }

    // And blocking.
    QByteArray blockingEtag = "unset";
    // The one scripted reply also answers this second request.
    message = failureOf([&] {
        LiveUpdateClient(m_server->url(), Ns, m_transport)
            .get_stream_into(
                u"f"_qs, 0, 3, [](QByteArrayView) {}, blockingEtag);
    });
    QVERIFY2(failure.isEmpty() ? message.isEmpty() : message.contains(failure),
             qPrintable(message));
    if (failure.isEmpty())
        QCOMPARE(blockingEtag, etag);
}

void tst_LiveUpdate::faultsSayWhetherTheyLast_data()
{
    QTest::addColumn<QByteArray>("code");
    QTest::addColumn<bool>("lasting");
    // A file the service does not have: the same request gets the same answer.
    QTest::newRow("client") << QByteArray("soap:Client") << true;
    // The service's own trouble, which may pass.
    QTest::newRow("server") << QByteArray("soap:Server") << false;
}

void tst_LiveUpdate::faultsSayWhetherTheyLast()
{
    QFETCH(QByteArray, code);
    QFETCH(bool, lasting);
    // The code and the lasting flag come from the row; the fault text is the same for both rows.
    m_server->setReply({FaultServer::http(
        500, soapEnvelope("<soap:Fault><faultcode>" + code
                          + "</faultcode><faultstring>The mirror has no file \"f\"."
                            "</faultstring></soap:Fault>"))});
    auto c = client();
    // Stream, length and listing calls must all turn the fault into a ServiceFault with the same
    // code and lasting flag.
    const std::function<void()> calls[] = {
        [&] { c->get_stream(u"f"_qs, 0, 3); },
        [&] { c->get_stream_length(u"f"_qs); },
        [&] { c->get_install_files_information(); },
    };
    for (const std::function<void()> &call : calls) {
        try {
            call();
            // Reached only if no exception was thrown; any error other than ServiceFault escapes
            // the catch and fails the test.
            QFAIL("a fault was taken for a reply");
        } catch (const ServiceFault &fault) {
            QCOMPARE(fault.message(),
                     u"The live-update service reported a fault: The mirror has no file \"f\"."_qs);
            QCOMPARE(fault.code(), QString::fromLatin1(code));
            QCOMPARE(fault.lasting(), lasting);
        }
    }
}

void tst_LiveUpdate::streamIntoDevice()
{
    // Each byte is its index times 7, truncated to a char, so a lost, doubled or reordered chunk
    // changes the data.
    QByteArray bytes(300000, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    m_server->setReply({streamResponse(bytes.toBase64())});
    QBuffer device;
    device.open(QIODevice::WriteOnly);
    // The call returns the number of bytes written, and they must equal the whole payload.
    QCOMPARE(client()->get_stream_into(u"f"_qs, 0, bytes.size(), device), bytes.size());
    QCOMPARE(device.data(), bytes);
}

void tst_LiveUpdate::sinkFailureEndsTheRequest()
{
    m_server->setReply({streamResponse(QByteArray(4000000, 'A'))});
    // The sink's own exception must come out of the call unchanged as its failure.
    const QString failure = failureOf([&] {
        client()->get_stream_into(u"f"_qs, 0, 3000000, [](QByteArrayView) {
            throw VelmarError(u"The disk is full."_qs);
        });
    });
    QCOMPARE(failure, u"The disk is full."_qs);
}

void tst_LiveUpdate::slowReaderLeavesTheReplyWithTheService()
{
    // While the bytes received are still being written, the rest of a 50 MB chunk must wait
    // on the network, not pile up in the client's memory.
    const qsizetype payload = 30000000;
    // A payload of 30000000 bytes takes 40000000 base64 characters.
    m_server->setReply({streamResponse(QByteArray(payload / 3 * 4, 'A'))});
    auto c = client();
    QSemaphore entered;
    QSemaphore proceed;
    qint64 received = -1;
    // On the first sink call, the worker signals entered and then blocks on proceed. The client
    // cannot read while it waits, and this test measures that.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        bool first = true;
        received = c->get_stream_into(u"f"_qs, 0, payload, [&](QByteArrayView) {
            if (std::exchange(first, false)) {
                entered.release();
                proceed.acquire();
            }
        });
    }));
    worker->start();
    // QTRY_VERIFY keeps the event loop running while it polls, so the server can go on writing.
    QTRY_VERIFY(entered.available() == 1);
    // The server keeps writing meanwhile; what the client does not take stays with it.
    QTest::qWait(500);
    // Read while the worker is still held, before proceed is released.
    const qint64 notTaken = m_server->bytesNotTaken();
    proceed.release();
    QTRY_VERIFY(worker->isFinished());
    QCOMPARE(received, payload);
    // Over 25 MB of the roughly 40 MB reply still waited on the server, so the client did not read
    // ahead into memory while its sink was busy.
    QVERIFY2(notTaken > 25000000, qPrintable(QString::number(notTaken)));
}

void tst_LiveUpdate::slowButSteadyReplyIsNotCut()
{
    // The timeout counts time without progress, not the length of the whole request; 1.6 KB a
    // second is slow but well above the least speed. (Blanks are allowed inside base64.)
    m_server->setReply(
        {streamResponse("QUJD" + QByteArray(2000, ' ')), FaultServer::Behaviour::Trickle, 160});
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(client(400ms)->get_stream(u"f"_qs, 0, 3), QByteArray("ABC"));
    // The call outlasted its 400 ms timeout more than twice over and still succeeded, so only time
    // without progress is counted.
    QVERIFY(clock.elapsed() > 1000);
}

void tst_LiveUpdate::drippingReplyIsCut()
{
    // Every byte restarts the idle timer; a byte every 100 ms is still far too slow.
    const QByteArray reply = streamResponse(QByteArray(4000, 'A'));
    // Everything before the SOAP body arrives promptly, and dripping starts at its tag, so the cut
    // happens while the body is being read.
    m_server->setReply({reply, FaultServer::Behaviour::DripAfter, reply.indexOf("<soap:Body>")});
    const QString failure = failureOf([&] { client(500ms)->get_stream(u"f"_qs, 0, 3000); });
    QVERIFY2(failure.contains(u"sent fewer than 256 bytes a second for 0.5 seconds"_qs),
             qPrintable(failure));
}

// sent is the number of bytes the server writes before it stops: none, part of the headers, or
// into the payload.
void tst_LiveUpdate::stalledRequestTimesOut_data()
{
    QTest::addColumn<int>("sent");
    QTest::newRow("no-reply-at-all") << 0;
    QTest::newRow("stalls-in-headers") << 30;
    QTest::newRow("stalls-in-payload") << 400;
}

void tst_LiveUpdate::stalledRequestTimesOut()
{
    QFETCH(int, sent);
    m_server->setReply(
        {streamResponse(QByteArray(4000, 'A')), FaultServer::Behaviour::StallAfter, sent});
    QElapsedTimer clock;
    clock.start();
    const QString failure = failureOf([&] { client(300ms)->get_stream(u"f"_qs, 0, 3000); });
    QVERIFY2(failure.contains(u"made no progress for 0.3 seconds"_qs), qPrintable(failure));
    // Three seconds is ten times the 300 ms timeout, so a stall that was only noticed late would
    // fail here.
    QVERIFY(clock.elapsed() < 3000);
}

void tst_LiveUpdate::abortFromAnotherThreadEndsTheCallAtOnce_data()
{
    QTest::addColumn<int>("callers"); // threads with a call in flight on one transport
    QTest::newRow("one-call") << 1;
    QTest::newRow("calls-from-three-threads") << 3;
    // Past the six connections one access manager opens to a host, each call still gets its
    // own: all requests reach the service.
    QTest::newRow("calls-from-eight-threads") << 8;
    QTest::newRow("calls-from-sixteen-threads") << 16;
}

void tst_LiveUpdate::abortFromAnotherThreadEndsTheCallAtOnce()
{
    QFETCH(int, callers);
    // The installer's worker blocks in a call while the user-interface thread cancels.
    m_server->setReply(
        {streamResponse(QByteArray(4000, 'A')), FaultServer::Behaviour::StallAfter, 400});
    std::vector<std::unique_ptr<liveUpdateSoap>> clients;
    // The first client creates the shared transport with a 60 s idle timeout, so only the abort
    // can end the calls within the time checked below. The other clients reuse m_transport.
    clients.push_back(client(60s));
    while (int(clients.size()) < callers)
        clients.push_back(get_live_update_service(false, m_server->url().toString(), m_transport));
    // Each slot is written by one worker only, and read only after every worker has finished.
    QStringList failures(callers);
    std::vector<std::unique_ptr<QThread>> workers;
    for (int i = 0; i < callers; ++i) {
        workers.emplace_back(QThread::create([&, i] {
            failures[i] = failureOf([&] { clients[i]->get_stream(u"f"_qs, 0, 3000); });
        }));
        workers.back()->start();
    }
    // Waits until every call has reached the server, so the abort hits calls in flight and not
    // calls still being started.
    QTRY_COMPARE(m_server->requests().size(), callers);
    QTest::qWait(100);
    QElapsedTimer clock;
    clock.start();
    // Aborts from the test thread, not from the workers' threads.
    m_transport->abort();
    for (const auto &worker : workers)
        QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 5000);
    // The clock starts just before the abort, so all calls must end within a second of it.
    QVERIFY(clock.elapsed() < 1000);
    for (const QString &failure : std::as_const(failures))
        QVERIFY2(failure.contains(u"was cancelled"_qs), qPrintable(failure));
}

void tst_LiveUpdate::abortIsFinal()
{
    m_server->setReply({streamResponse("QUJD")});
    auto c = client();
    // Aborting before any call must still stop later calls, and no request may reach the server.
    m_transport->abort();
    const QString failure = failureOf([&] { c->get_stream(u"f"_qs, 0, 3); });
    QVERIFY2(failure.contains(u"was cancelled"_qs), qPrintable(failure));
    QVERIFY(m_server->requests().isEmpty());
    // A new client on the same transport cannot start a download either.
    auto next = get_live_update_service(false, m_server->url().toString(), m_transport);
    QVERIFY(failureOf([&] { next->get_stream(u"f"_qs, 0, 3); }).contains(u"was cancelled"_qs));
    QVERIFY(m_server->requests().isEmpty());
}

void tst_LiveUpdate::clientOwnsItsTransport()
{
    m_server->setReply({streamResponse("QUJD")});
    std::weak_ptr<HttpTransport> watched;
    {
        auto transport = std::make_shared<HttpTransport>();
        watched = transport;
        // The transport is moved in, so the client holds the only strong reference.
        auto c = get_live_update_service(false, m_server->url().toString(), std::move(transport));
        QCOMPARE(c->get_stream(u"f"_qs, 0, 3), QByteArray("ABC"));
        QVERIFY(!watched.expired());
    }
    // Once the client is destroyed at the end of the block, the transport goes with it.
    QVERIFY(watched.expired());
    // A client that cannot be obtained frees the transport it was given at once.
    auto transport = std::make_shared<HttpTransport>();
    watched = transport;
    m_server->setReply({FaultServer::http(404, QByteArray())});
    // WSDL mode makes the client fetch the description first. The 404 makes that fetch fail, so no
    // client is returned, and the transport must already be freed when failureOf returns.
    QVERIFY(!failureOf([&] {
                 get_live_update_service(true, m_server->url().toString(), std::move(transport));
             }).isEmpty());
    QVERIFY(watched.expired());
}

void tst_LiveUpdate::wsdlModePostsToTheDescribedAddress()
{
    QUrl endpoint = m_server->url();
    endpoint.setPath(u"/elsewhere/liveUpdate.asmx"_qs);
    // The description names an endpoint path of its own, so the POST target shows whether the
    // client follows it.
    m_server->setReplies({
        {FaultServer::http(200, ServiceDescription::document(Ns, endpoint.toString()))},
        {response(u"get_stream_length"_qs, "<get_stream_lengthResult>7</get_stream_lengthResult>")},
    });
    const QString wsdl = m_server->url().toString() + u"?wsdl"_qs;
    // No transport is passed, so the default one is used.
    auto c = get_live_update_service(true, wsdl);
    QCOMPARE(c->get_stream_length(u"f"_qs), 7);
    // One GET for the description and one POST for the call, in that order.
    QCOMPARE(m_server->requests().size(), 2);
    QCOMPARE(m_server->requests()[0].method, QByteArray("GET"));
    QCOMPARE(m_server->requests()[0].target,
             QByteArray("/ComunicationService/liveUpdate.asmx?wsdl"));
    QCOMPARE(m_server->requests()[1].method, QByteArray("POST"));
    QCOMPARE(m_server->requests()[1].target, QByteArray("/elsewhere/liveUpdate.asmx"));
}

void tst_LiveUpdate::wsdlModeRefusesOtherSchemes()
{
    // The described endpoint has a file scheme, which must be refused before anything is sent to
    // it.
    m_server->setReply(
        {FaultServer::http(200, ServiceDescription::document(Ns, u"file:///etc/passwd"_qs))});
    const QString failure =
        failureOf([&] { get_live_update_service(true, m_server->url().toString() + u"?wsdl"_qs); });
    QVERIFY2(failure.contains(u"not an http or https address"_qs), qPrintable(failure));
    // Only the description fetch reaches the server.
    QCOMPARE(m_server->requests().size(), 1);
}

void tst_LiveUpdate::settingsComeFromTheIniFile()
{
    QFile ini(m_programFolder.filePath(u"velmar_install.ini"_qs));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // A url in another section must be ignored. The LiveUpdate section sets the server, a
    // namespace of its own and a 7-second timeout.
    ini.write("[other]\nurl=http://127.0.0.1:1/\n[LiveUpdate]\nurl=" + m_server->url().toEncoded()
              + "\nnamespace=urn:velmar:test:\ntimeout=7\n");
    ini.close();

    m_server->setReply({FaultServer::http(
        200, soapEnvelope(
                 "<get_stream_lengthResponse xmlns=\"urn:velmar:test:\"><get_stream_lengthResult>4"
                 "</get_stream_lengthResult></get_stream_lengthResponse>"))});
    // Without arguments, the service is built from the ini settings, so the custom namespace shows
    // both in the reply it accepts and in the request.
    QCOMPARE(get_live_update_service()->get_stream_length(u"f"_qs), 4);
    const FaultServer::Request &request = m_server->requests().front();
    QCOMPARE(request.header("SOAPAction"), QByteArray("\"urn:velmar:test:get_stream_length\""));
    QVERIFY(request.body.contains("xmlns=\"urn:velmar:test:\"><get_stream_length>"));
    // The timeout value in the ini file is read as seconds.
    QCOMPARE(new_live_update_transport()->idleTimeout(), 7s);
}

void tst_LiveUpdate::defaultsWithoutIniFile()
{
    // init removed the ini file, so load() must fall back on every default.
    const LiveUpdateSettings settings = LiveUpdateSettings::load();
    QCOMPARE(settings.url, LiveUpdateSettings::DefaultUrl);
    QVERIFY(settings.url.startsWith(u"https://"_qs));
    QVERIFY(settings.url.endsWith(u"/ComunicationService/liveUpdate.asmx"_qs));
    QCOMPARE(settings.wsdlUrl(), settings.url + u"?wsdl"_qs);
    QCOMPARE(settings.serviceNamespace, LiveUpdateSettings::DefaultNamespace);
    QCOMPARE(settings.idleTimeout, 60s);
    QCOMPARE(settings.connections, LiveUpdateSettings::DefaultConnections);
}

void tst_LiveUpdate::connectionsFromTheIniFile_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("connections");
    // Values from 1 to 16 are taken as given, while 0, 17 and text leave the default.
    QTest::newRow("one") << QByteArray("1") << 1;
    QTest::newRow("eight") << QByteArray("8") << 8;
    QTest::newRow("most") << QByteArray("16") << 16;
    // Values that cannot be meant leave the default.
    const int byDefault = LiveUpdateSettings::DefaultConnections;
    QTest::newRow("none") << QByteArray("0") << byDefault;
    QTest::newRow("too-many") << QByteArray("17") << byDefault;
    QTest::newRow("not-a-number") << QByteArray("many") << byDefault;
}

void tst_LiveUpdate::connectionsFromTheIniFile()
{
    QFETCH(QByteArray, value);
    QFETCH(int, connections);
    QFile ini(m_programFolder.filePath(u"velmar_install.ini"_qs));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // The section is written in lower case here, while settingsComeFromTheIniFile writes
    // LiveUpdate, and both are expected to be read.
    ini.write("[liveupdate]\nconnections=" + value + "\n");
    ini.close();
    QCOMPARE(LiveUpdateSettings::load().connections, connections);
}

// The test runs with a core application and no GUI. The moc include is needed because the test
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_LiveUpdate)
#include "tst_liveupdate.moc"
