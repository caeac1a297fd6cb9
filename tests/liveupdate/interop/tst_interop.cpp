// The client and the mirror against gSOAP, a SOAP stack that knows the contract only from
// liveUpdate.wsdl: the client calls every operation of a gSOAP service, and a gSOAP client
// downloads a tree from the mirror.

#include "ServerProcess.h"
#include "TestSupport.h"
#include "liveupdate/liveUpdate.h"
#include "platform/ProgramFolder.h"
#include "platform/VelmarError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using namespace TestSupport;

namespace {

// Passed as the firm-level argument of every operation that takes one; the gSOAP service faults on
// any parameter it does not expect, so this must equal the value it checks for.
constexpr int FirmLevel = 7;

// Folds each byte into a 64-bit value with XOR then multiply, so that a whole file can be compared
// as one short token on a line of the gSOAP client's output.
QString fnv1a(const QByteArray &bytes)
{
    quint64 hash = 14695981039346656037ULL;
    for (char c : bytes) {
        hash ^= quint8(c);
        hash *= 1099511628211ULL;
    }
    // Field width 16, base 16, padded with '0': a hash of 0xab prints as "00000000000000ab", so
    // every token has the same length.
    return QStringLiteral("%1").arg(hash, 16, 16, QLatin1Char('0'));
}

} // namespace

class tst_Interop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void parametersReachTheGsoapService();
    void resultsFromTheGsoapService();
    void treeAndStreamFromTheGsoapService();
    void faultsFromTheGsoapService();
    void gsoapClientDownloadsFromTheMirror();

private:
    std::unique_ptr<liveUpdateSoap> client() const;

    // Serves as the program folder, which holds no settings file, and later as the parent of the
    // tree the mirror serves.
    QTemporaryDir m_dir;
    std::unique_ptr<ServerProcess> m_service;
};

// Sets the program-folder override before starting the service, so any client made in this test
// finds no settings file and uses the default namespace that the gSOAP service expects;
// cleanupTestCase undoes the two steps in the opposite order.
void tst_Interop::initTestCase()
{
    ProgramFolder::setOverride(m_dir.path()); // no settings file: the default namespace
    m_service =
        std::make_unique<ServerProcess>(QStringLiteral(GSOAP_SERVICE_PROGRAM), QStringList());
    QVERIFY2(m_service->isReady(), qPrintable(m_service->output()));
}

void tst_Interop::cleanupTestCase()
{
    m_service.reset();
    ProgramFolder::setOverride(QString());
}

// A fresh client for each call, aimed at the URL of the running gSOAP service.
std::unique_ptr<liveUpdateSoap> tst_Interop::client() const
{
    return get_live_update_service(false, m_service->url().toString());
}

void tst_Interop::parametersReachTheGsoapService()
{
    // The service faults on any parameter that is not the expected one.
    const QDateTime dt(QDate(2024, 1, 2), QTime(3, 4, 5), QTimeZone::utc());
    auto c = client();
    // Non-Latin letters, CRLF and the XML special characters check that text is escaped and read
    // back unchanged; the last argument is an empty string.
    c->send_email(u"C-1"_qs, u"a@b.c"_qs, u"\u043e\u0441\u043d"_qs, u"line 1\r\nline 2 <&>"_qs,
                  QString());
    // 9000000000 needs more than 32 bits, and -1 checks that a negative integer reaches the
    // service intact.
    c->set_live_update_firm_information(u"C-1"_qs, u"PC-7"_qs, 9000000000LL, u"none"_qs, false,
                                        u"6.0"_qs, -1);
    c->stop_and_delete_file(u"present.txt"_qs);
    // The service echoes the requested date in its first script, so this checks that a UTC
    // timestamp survives the round trip.
    QCOMPARE(c->get_live_update_version_scripts(dt, true, FirmLevel).front().create_date, dt);
    QVERIFY(c->get_live_update_version_scripts_2(dt, true, FirmLevel).empty());
    // The service joins the folder and the name with a backslash, which shows that both parameters
    // reached it in the right order.
    QCOMPARE(c->get_live_update_new_file(u"f.txt"_qs, u"Bin"_qs, true, FirmLevel),
             QByteArray("Bin\\f.txt"));
}

void tst_Interop::resultsFromTheGsoapService()
{
    auto c = client();
    const ArrayOfLive_update_patches_info patches =
        c->get_live_update_patches_info(true, FirmLevel);
    QCOMPARE(int(patches.size()), 2);
    QCOMPARE(*patches[0].file_name, u"a.exe"_qs);
    QCOMPARE(*patches[0].folder, u"Bin"_qs);
    QCOMPARE(patches[0].version_control, 5000000000LL);
    QCOMPARE(patches[0].file_type_id, 3);
    // The second patch omits file_name; isSpecified tells an absent element apart from an empty
    // one.
    QVERIFY(!patches[1].file_name.isSpecified());

    const live_update_version_scripts script =
        c->get_live_update_version_scripts(
             QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), QTimeZone::utc()), true, FirmLevel)
            .front();
    QCOMPARE(script.id, 1);
    QCOMPARE(script.category, 2);
    QCOMPARE(*script.name_, u"n"_qs);
    QCOMPARE(script.version_control, 3);
    QCOMPARE(*script.pcname, u"PC"_qs);
    // Bytes including NUL must come back from base64 in the reply unchanged.
    QCOMPARE(*script.script, QByteArray("\0\1\2", 3));
    QCOMPARE(script.deleterow, 1);

    const live_update_metadata metadata = c->get_live_update_metadata(true, FirmLevel).front();
    QCOMPARE(metadata.id, 4);
    QCOMPARE(metadata.script_type, 5);
    QCOMPARE(*metadata.script_name, u"m"_qs);
    QCOMPARE(*metadata.script_metadata, QByteArray("xyz"));

    const live_update_store_proc proc =
        c->get_live_update_live_update_store_proc(true, FirmLevel).front();
    QCOMPARE(proc.id, 6);
    QCOMPARE(*proc.store_source, QByteArray("src"));
    QVERIFY(proc.store_empty_source.isSpecified());
    QVERIFY(proc.store_empty_source->isEmpty());

    QVERIFY(c->get_live_update_live_update_trigers(true, FirmLevel).empty());
    QCOMPARE(c->get_live_update_version(true, FirmLevel), 6.25);
    const update_file_information update = c->get_actual_live_update_file(true, FirmLevel);
    QCOMPARE(*update.file_, QByteArray("QQ"));
    QCOMPARE(update.control_version, 9);
    QCOMPARE(*update.file_name, u"f.zip"_qs);
    // A negative value beyond 32 bits checks the 64-bit result type.
    QCOMPARE(c->get_actual_live_update_control_version(true, FirmLevel), -9000000000LL);
    QCOMPARE(c->get_live_update_control_version(true, FirmLevel), 42);
    // The boolean alone selects the answer: true gives 30, false gives 60.
    QCOMPARE(c->get_live_update_timer(true), 30);
    QCOMPARE(c->get_live_update_timer(false), 60);

    const ArrayOfPredefine_database_info infos = c->get_predefine_databases_info(u"bg"_qs);
    QCOMPARE(int(infos.size()), 1);
    QCOMPARE(*infos[0].database_name, QByteArray("bg0"));
    QCOMPARE(*infos[0].database_information, QByteArray("info"));
    QCOMPARE(int(c->get_predefine_databases_info_fb4(u"en"_qs).size()), 2);

    const predefine_database_data data =
        c->get_predefine_database_data(u"Demo"_qs, u"1024"_qs, false, u"ru"_qs);
    QCOMPARE(*data.database_stream, QByteArray("Demo|1024|ru"));
    QCOMPARE(int(data.options_ex->size()), 1);
    QCOMPARE(*data.options_ex->front().file_stream, QByteArray("s"));
    QCOMPARE(*data.options_ex->front().file_name, QByteArray("n"));
    QVERIFY(
        c->get_predefine_database_data_fb4(u"D"_qs, u"r"_qs, true, u"bg"_qs).options_ex->empty());
}

void tst_Interop::treeAndStreamFromTheGsoapService()
{
    const dir_info root = client()->get_install_files_information();
    QCOMPARE(int(root.files->size()), 2);
    QCOMPARE(*root.files->at(1).file_name, u"velmar.exe"_qs);
    QCOMPARE(root.files->at(1).length, 200000);
    QCOMPARE(*root.directories->at(0).files->front().file_name, u"Bin\\a.dll"_qs);
    QCOMPARE(*root.directories->at(1).name_, u"Empty"_qs);
    QVERIFY(root.directories->at(1).files->empty());

    QCOMPARE(client()->get_stream_length(u"velmar.exe"_qs), 200000);
    QByteArray file;
    // Each call asks for up to 65536 bytes starting where the bytes received so far end; for
    // 200000 bytes that is three full pieces, then 3392, then a call returning 0, which ends the
    // loop.
    for (;;) {
        const qint64 got = client()->get_stream_into(u"velmar.exe"_qs, file.size(), 65536,
                                                     [&file](QByteArrayView b) { file.append(b); });
        if (got == 0)
            break;
    }
    QCOMPARE(file, pattern(200000));

    const dir_info none = client()->get_print_install_files_information();
    // An empty tree comes back with no name but with lists that are present and empty, so they can
    // be dereferenced.
    QVERIFY(!none.name_.isSpecified() && none.files->empty() && none.directories->empty());
}

void tst_Interop::faultsFromTheGsoapService()
{
    QString failure = failureOf([&] { client()->send_email(u"fault"_qs, {}, {}, {}, {}); });
    QCOMPARE(failure,
             u"The live-update service reported a fault: The e-mail cannot be sent now."_qs);
    failure = failureOf([&] { client()->stop_and_delete_file(u"missing"_qs); });
    QCOMPARE(failure, u"The live-update service reported a fault: No file missing to delete."_qs);
    // Passing false where the service expects true makes it fault; only part of the message is
    // checked.
    failure = failureOf([&] { client()->get_live_update_version(false, FirmLevel); });
    QVERIFY2(failure.contains(u"unexpected parameters"_qs), qPrintable(failure));
}

void tst_Interop::gsoapClientDownloadsFromTheMirror()
{
    const QString root = m_dir.filePath(u"root"_qs);
    QVERIFY(QDir().mkpath(root + u"/Bin"_qs));
    QVERIFY(QDir().mkpath(root + u"/Empty"_qs));
    // 300001 bytes is not a multiple of the 65536-byte chunk the gSOAP client asks for, so its
    // last chunk is short; the empty file and the empty directory check zero-length entries.
    const QList<std::pair<QString, QByteArray>> files = {
        {u"a.ini"_qs, "[s]\r\nk=v\r\n"},
        {u"Bin/big.bin"_qs, pattern(300001)},
        {u"Bin/empty.dat"_qs, QByteArray()},
    };
    for (const auto &[name, bytes] : files) {
        QFile file(root + u'/' + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    ServerProcess mirror(ServerProcess::mirrorProgram(), {u"--root"_qs, root});
    QVERIFY2(mirror.isReady(), qPrintable(mirror.output()));

    QProcess gsoapClient;
    // The gSOAP client takes the mirror's URL and the chunk size it downloads with.
    gsoapClient.start(QStringLiteral(GSOAP_CLIENT_PROGRAM), {mirror.url().toString(), u"65536"_qs});
    QVERIFY(gsoapClient.waitForFinished(20000));
    QCOMPARE(gsoapClient.exitCode(), 0);
    const QStringList lines =
        QString::fromUtf8(gsoapClient.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);

    // Expected line for a file: its name, then its size three times, then its hash, since the
    // whole file was fetched.
    auto fileLine = [](const QString &name, const QByteArray &bytes) {
        const QString size = QString::number(bytes.size());
        return QStringList{u"file"_qs, name, size, size, size, fnv1a(bytes)}.join(u' ');
    };
    // Root files come before directories, and paths inside directories use backslashes; the last
    // two lines are faults: an operation the mirror does not offer, and a path that leads outside
    // its root.
    const QStringList expected = {
        fileLine(u"a.ini"_qs, files[0].second),
        u"dir Bin"_qs,
        fileLine(u"Bin\\big.bin"_qs, files[1].second),
        fileLine(u"Bin\\empty.dat"_qs, files[2].second),
        u"dir Empty"_qs,
        u"fault get_live_update_version The live-update mirror does not offer "
        u"get_live_update_version."_qs,
        u"fault get_stream The mirror has no file \"..\\outside.txt\"."_qs,
    };
    QCOMPARE(lines, expected);
}

QTEST_GUILESS_MAIN(tst_Interop)
#include "tst_interop.moc"
