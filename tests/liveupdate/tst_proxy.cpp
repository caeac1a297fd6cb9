#include "FaultServer.h"
#include "ServerProcess.h"
#include "TestCertificates.h"
#include "TestProxy.h"
#include "TestSupport.h"
#include "liveupdate/HttpTransport.h"
#include "liveupdate/ProxyFailure.h"
#include "liveupdate/ProxySetting.h"
#include "liveupdate/liveUpdate.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;

// A proxy chosen by the site, and one that wants a login: a real proxy between the client and
// the real mirror.
class tst_Proxy : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void settingIsRead_data();
    void settingIsRead();
    void login_data();
    void login();
    void refusalThatRepeatsTheLoginShowsNoneOfIt_data();
    void refusalThatRepeatsTheLoginShowsNoneOfIt();
    void unreachableProxyIsNamed();
    void silentProxyIsNamed();
    void noProxyGoesDirect();

private:
    // The length of a.txt as the client with `transport` reads it from `endpoint`, or the
    // failure; `kind` tells the proxy's failure apart.
    qint64 lengthThrough(HttpTransport &transport, const QUrl &endpoint, QString *failure,
                         std::optional<ProxyFailure::Kind> *kind = nullptr);

    QTemporaryDir m_dir;
    std::unique_ptr<TestProxy> m_proxy;
    std::unique_ptr<ServerProcess> m_mirror;
    std::unique_ptr<ServerProcess> m_tlsMirror;
    QString m_certificates;
};

void tst_Proxy::initTestCase()
{
    const QString root = m_dir.filePath(u"tree"_qs);
    QVERIFY(QDir().mkpath(root));
    QFile file(root + u"/a.txt"_qs);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(pattern(1234));
    file.close();
    m_proxy = std::make_unique<TestProxy>();
    QVERIFY2(m_proxy->isReady(), qPrintable(m_proxy->failure()));
    m_mirror = ServerProcess::mirror(root);
    QVERIFY2(m_mirror->isReady(), qPrintable(m_mirror->output()));
    QString failure;
    QVERIFY(QDir().mkpath(m_dir.filePath(u"tls"_qs)));
    m_certificates =
        TestCertificates::forThisMachine(m_dir.filePath(u"tls"_qs), QString(), &failure);
    if (m_certificates.isEmpty()) {
        qWarning("%s", qPrintable(failure));
    } else {
        m_tlsMirror = ServerProcess::tlsMirror(root, m_certificates);
        QVERIFY2(m_tlsMirror->isReady(), qPrintable(m_tlsMirror->output()));
    }
}

qint64 tst_Proxy::lengthThrough(HttpTransport &transport, const QUrl &endpoint, QString *failure,
                                std::optional<ProxyFailure::Kind> *kind)
{
    auto shared = std::shared_ptr<HttpTransport>(&transport, [](HttpTransport *) {});
    auto client = get_live_update_service(false, endpoint.toString(), shared);
    qint64 length = -1;
    try {
        length = client->get_stream_length(u"a.txt"_qs);
    } catch (const ProxyFailure &error) {
        *failure = error.message();
        if (kind)
            *kind = error.kind();
    } catch (const VelmarError &error) {
        *failure = error.message();
    }
    return length;
}

void tst_Proxy::settingIsRead_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("mode"); // ProxySetting::Mode; -1: refused
    QTest::addColumn<QString>("address");

    QTest::newRow("empty-is-the-system's")
        << u"  "_qs << int(ProxySetting::Mode::System) << QString();
    QTest::newRow("none") << u"None"_qs << int(ProxySetting::Mode::Direct) << QString();
    QTest::newRow("host-and-port-is-http")
        << u"proxy.example:3128"_qs << int(ProxySetting::Mode::Given)
        << u"http://proxy.example:3128"_qs;
    QTest::newRow("socks") << u"socks5h://10.0.0.1:1080/"_qs << int(ProxySetting::Mode::Given)
                           << u"socks5h://10.0.0.1:1080"_qs;
    QTest::newRow("other-scheme") << u"ftp://proxy.example"_qs << -1
                                  << u"is not a proxy's address"_qs;
    QTest::newRow("no-host") << u"http://:3128"_qs << -1 << u"is not a proxy's address"_qs;
    QTest::newRow("a-path") << u"http://proxy.example/pac"_qs << -1
                            << u"is not a proxy's address"_qs;
    QTest::newRow("password-in-the-address")
        << u"http://ann:hush-hush@proxy.example:3128"_qs << -1 << u"holds a user or password"_qs;
}

void tst_Proxy::settingIsRead()
{
    QFETCH(QString, text);
    QFETCH(int, mode);
    QFETCH(QString, address);
    ProxySetting setting;
    const QString failure = failureOf([&] { setting = ProxySetting::parse(text); });
    if (mode < 0) {
        QVERIFY2(failure.contains(address), qPrintable(failure));
        // A password typed into the address is never repeated.
        QVERIFY2(!failure.contains(u"hush-hush"_qs), qPrintable(failure));
        return;
    }
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(int(setting.mode), mode);
    QCOMPARE(setting.address.toString(), address);
}

void tst_Proxy::login_data()
{
    QTest::addColumn<bool>("https"); // through the proxy's tunnel
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("refusal"); // ProxyFailure::Kind; -1: the reply comes

    const QString user = QLatin1String(TestProxy::User);
    const QString password = QLatin1String(TestProxy::Password);
    for (const bool https : {false, true}) {
        const char *scheme = https ? "https" : "http";
        QTest::addRow("%s-no-login", scheme)
            << https << QString() << QString() << int(ProxyFailure::Kind::LoginNeeded);
        QTest::addRow("%s-login", scheme) << https << user << password << -1;
        QTest::addRow("%s-wrong-password", scheme)
            << https << user << u"guess"_qs << int(ProxyFailure::Kind::LoginRefused);
    }
}

void tst_Proxy::login()
{
    QFETCH(bool, https);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(int, refusal);
    if (https && !m_tlsMirror)
        QSKIP("no certificates for an https mirror here");

    HttpTransport transport;
    transport.setIdleTimeout(std::chrono::seconds(10));
    if (https)
        transport.setCaFile(m_certificates + u"/ca.pem"_qs);
    transport.setProxy(ProxySetting::parse(m_proxy->url().toString()));
    if (!user.isEmpty())
        transport.setProxyLogin(user, password);
    const qsizetype before = m_proxy->requests().size();

    QString failure;
    std::optional<ProxyFailure::Kind> kind;
    const qint64 length =
        lengthThrough(transport, (https ? m_tlsMirror : m_mirror)->url(), &failure, &kind);
    QTRY_VERIFY(m_proxy->requests().size() > before);
    if (refusal < 0) {
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(length, 1234);
        return;
    }
    QVERIFY2(kind.has_value(), qPrintable(failure));
    QCOMPARE(int(*kind), refusal);
    // It names the proxy and what it said, and never the password.
    QVERIFY2(failure.contains(m_proxy->url().toString()), qPrintable(failure));
    QVERIFY2(failure.contains(u"HTTP 40"_qs), qPrintable(failure));
    QVERIFY2(user.isEmpty() || failure.contains(u"login of "_qs + user), qPrintable(failure));
    QVERIFY(password.isEmpty() || !failure.contains(password));
}

void tst_Proxy::refusalThatRepeatsTheLoginShowsNoneOfIt_data()
{
    QTest::addColumn<QByteArray>("echoed"); // "@header": the Proxy-Authorization it was sent
    QTest::newRow("the-header") << QByteArray("@header");
    QTest::newRow("the-password") << QByteArray("refused for s3cr%t pass");
    QTest::newRow("the-password-escaped") << QByteArray("refused for s3cr%25t%20pass");
}

void tst_Proxy::refusalThatRepeatsTheLoginShowsNoneOfIt()
{
    // A proxy that asks for a login, then refuses it with words that repeat it.
    QFETCH(QByteArray, echoed);
    FaultServer proxy;
    proxy.setAnswer([echoed](const FaultServer::Request &request) {
        const QByteArray login = request.header("Proxy-Authorization");
        const QByteArray reason = login.isEmpty()     ? QByteArray("Proxy Authentication Required")
                                  : echoed == "@header" ? login
                                                        : echoed;
        return FaultServer::Reply{"HTTP/1.1 407 " + reason
                                  + "\r\nProxy-Authenticate: Basic realm=\"site\"\r\n"
                                    "Content-Length: 0\r\nConnection: close\r\n\r\n"};
    });
    HttpTransport transport;
    transport.setIdleTimeout(std::chrono::seconds(10));
    transport.setProxy(ProxySetting::parse(proxy.url().toString(QUrl::RemovePath)));
    const QString password = u"s3cr%t pass"_qs;
    transport.setProxyLogin(u"ann"_qs, password);
    QString failure;
    std::optional<ProxyFailure::Kind> kind;
    QCOMPARE(lengthThrough(transport, m_mirror->url(), &failure, &kind), -1);
    QVERIFY2(kind == ProxyFailure::Kind::LoginRefused, qPrintable(failure));
    QVERIFY2(!proxy.requests().constLast().header("Proxy-Authorization").isEmpty(), "was sent");
    QVERIFY2(failure.endsWith(u"did not accept the login of ann: HTTP 407 Proxy Authentication "
                              u"Required."_qs),
             qPrintable(failure));
    QVERIFY(!failure.contains(u"s3cr"_qs));
    QVERIFY(!failure.contains(QString::fromLatin1(QByteArray("ann:s3cr%t pass").toBase64())));
}

void tst_Proxy::unreachableProxyIsNamed()
{
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const QString proxy = u"http://127.0.0.1:%1"_qs.arg(closed.serverPort());
    closed.close();

    HttpTransport transport;
    transport.setProxy(ProxySetting::parse(proxy));
    QString failure;
    std::optional<ProxyFailure::Kind> kind;
    QCOMPARE(lengthThrough(transport, m_mirror->url(), &failure, &kind), -1);
    QVERIFY2(kind == ProxyFailure::Kind::Unreachable, qPrintable(failure));
    QVERIFY2(failure.startsWith(u"Cannot reach the proxy "_qs + proxy), qPrintable(failure));
}

void tst_Proxy::silentProxyIsNamed()
{
    // A proxy that takes the connection and never answers is given up on like a silent
    // service, and named.
    FaultServer silent;
    silent.setReply({QByteArray(), FaultServer::Behaviour::StallAfter, 0});
    HttpTransport transport;
    transport.setIdleTimeout(std::chrono::seconds(1));
    transport.setProxy(ProxySetting::parse(silent.url().toString(QUrl::RemovePath)));
    QString failure;
    QCOMPARE(lengthThrough(transport, m_mirror->url(), &failure), -1);
    QVERIFY2(failure.contains(u"(through the proxy http://127.0.0.1:%1) made no progress"_qs.arg(
                 silent.url().port())),
             qPrintable(failure));
}

void tst_Proxy::noProxyGoesDirect()
{
    // "none" wins over a proxy the system would name.
    qputenv("http_proxy", m_proxy->url().toEncoded());
    HttpTransport transport;
    transport.setProxy(ProxySetting::parse(u"none"_qs));
    const qsizetype before = m_proxy->requests().size();
    QString failure;
    QCOMPARE(lengthThrough(transport, m_mirror->url(), &failure), 1234);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    qunsetenv("http_proxy");
    QCOMPARE(m_proxy->requests().size(), before);
}

QTEST_GUILESS_MAIN(tst_Proxy)
#include "tst_proxy.moc"
