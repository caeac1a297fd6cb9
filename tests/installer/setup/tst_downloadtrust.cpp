/*
 * Checks when code fetched from the live-update service may be run. downloaded_code_may_run(QUrl,
 * bool) allows an https endpoint or a plain http one on a loopback host, and anything at all when
 * its second argument is true. The other overload takes LiveUpdateSettings, whose allow_insecure
 * value is loaded from velmar_install.ini in the program folder, here redirected to a temporary
 * directory.
 */
#include "installer/setup/DownloadTrust.h"
#include "liveupdate/LiveUpdateSettings.h"
#include "platform/ProgramFolder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

class tst_DownloadTrust : public QObject
{
    Q_OBJECT

private slots:
    void rule_data();
    void rule();
    void settingAllowsInsecure_data();
    void settingAllowsInsecure();
};

void tst_DownloadTrust::rule_data()
{
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<bool>("mayRun");
    QTest::newRow("https") << u"https://updates.example/ComunicationService/liveUpdate.asmx"_qs
                           << true;
    QTest::newRow("https-upper-case") << u"HTTPS://updates.example/x.asmx"_qs << true;
    QTest::newRow("http") << u"http://updates.example/x.asmx"_qs << false;
    // A private network address is not loopback, so plain http to it is refused.
    QTest::newRow("http-private-address") << u"http://192.168.1.5/x.asmx"_qs << false;
    QTest::newRow("loopback") << u"http://127.0.0.1:8080/x.asmx"_qs << true;
    QTest::newRow("loopback-range") << u"http://127.45.0.9/x.asmx"_qs << true;
    QTest::newRow("loopback-ipv6") << u"http://[::1]:8080/x.asmx"_qs << true;
    QTest::newRow("localhost") << u"http://localhost:8080/x.asmx"_qs << true;
    QTest::newRow("localhost-lookalike") << u"http://localhost.example/x.asmx"_qs << false;
    QTest::newRow("loopback-lookalike") << u"http://127.0.0.1.example/x.asmx"_qs << false;
    // The part before "@" is user info; the host is evil.example, so this is refused.
    QTest::newRow("credentials-before-host") << u"http://127.0.0.1@evil.example/x"_qs << false;
    QTest::newRow("no-address") << QString() << false;
}

void tst_DownloadTrust::rule()
{
    QFETCH(QString, endpoint);
    QFETCH(bool, mayRun);
    QCOMPARE(downloaded_code_may_run(QUrl(endpoint), false), mayRun);
    // With insecure downloads allowed, every row passes, the empty address included.
    QVERIFY(downloaded_code_may_run(QUrl(endpoint), true));
}

void tst_DownloadTrust::settingAllowsInsecure_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<bool>("mayRun");
    QTest::newRow("no-file") << QByteArray() << false;
    QTest::newRow("allowed") << QByteArray("[liveupdate]\nallow_insecure=1\n") << true;
    QTest::newRow("refused") << QByteArray("[liveupdate]\nallow_insecure=0\n") << false;
    QTest::newRow("not-a-one") << QByteArray("[liveupdate]\nallow_insecure=yes\n") << false;
    // Only the key in the liveupdate section counts.
    QTest::newRow("other-section") << QByteArray("[installer]\nallow_insecure=1\n") << false;
}

void tst_DownloadTrust::settingAllowsInsecure()
{
    QFETCH(QByteArray, settings);
    QFETCH(bool, mayRun);
    QTemporaryDir program;
    // The no-file row writes nothing, so load() sees no file and the setting refuses.
    if (!settings.isEmpty()) {
        QFile file(program.filePath(u"velmar_install.ini"_qs));
        // file closes when this block ends, so its bytes are on disk before load() reads them.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(settings);
    }
    // load() must run while the override points at the temporary folder; clearing it right after
    // keeps later tests off that folder.
    ProgramFolder::setOverride(program.path());
    LiveUpdateSettings service = LiveUpdateSettings::load();
    ProgramFolder::setOverride(QString());
    // A plain http address that is not loopback, so only allow_insecure decides the result.
    service.url = u"http://updates.example/x.asmx"_qs;
    QCOMPARE(downloaded_code_may_run(service), mayRun);
}

QTEST_GUILESS_MAIN(tst_DownloadTrust)
#include "tst_downloadtrust.moc"
