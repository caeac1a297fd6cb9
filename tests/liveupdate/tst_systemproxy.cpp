#include "FaultServer.h"
#include "SystemProxySetting.h"
#include "TestSupport.h"
#include "liveupdate/HttpTransport.h"
#include "liveupdate/LiveUpdateSettings.h"
#include "liveupdate/liveUpdate.h"

#include <QTest>

using namespace TestSupport;

namespace {

QByteArray lengthReply(int length)
{
    return FaultServer::http(
        200, soapEnvelope("<get_stream_lengthResponse xmlns=\""
                          + LiveUpdateSettings::DefaultNamespace.toUtf8()
                          + "\"><get_stream_lengthResult>" + QByteArray::number(length)
                          + "</get_stream_lengthResult></get_stream_lengthResponse>"));
}

} // namespace

// Requests go where the system's proxy settings send them. The settings are made once, before
// the first request, as a person would make them before starting the installer.
class tst_SystemProxy : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void requestsGoThroughTheProxy_data();
    void requestsGoThroughTheProxy();

private:
    FaultServer m_proxy;  // answers in the service's stead, and tells what it was asked
    FaultServer m_direct; // a service on a host the settings leave out
    std::unique_ptr<SystemProxySetting> m_setting;
};

void tst_SystemProxy::initTestCase()
{
    m_proxy.setReply({lengthReply(7)});
    m_direct.setReply({lengthReply(3)});
    m_setting = std::make_unique<SystemProxySetting>(
        m_proxy.url().authority(), m_direct.url().host() + u",bypassed.velmar.invalid"_qs);
    QVERIFY2(m_setting->failure().isEmpty(), qPrintable(m_setting->failure()));
}

void tst_SystemProxy::cleanupTestCase()
{
    m_setting.reset();
}

void tst_SystemProxy::requestsGoThroughTheProxy_data()
{
    QTest::addColumn<QString>("endpoint"); // @direct: the direct service's own address
    QTest::addColumn<bool>("proxied");

    QTest::newRow("host-the-proxy-resolves")
        << u"http://mirror.velmar.invalid:8080/ComunicationService/liveUpdate.asmx"_qs << true;
    QTest::newRow("address-in-the-bypass-list") << u"@direct"_qs << false;
}

void tst_SystemProxy::requestsGoThroughTheProxy()
{
    QFETCH(QString, endpoint);
    QFETCH(bool, proxied);
    if (endpoint == u"@direct")
        endpoint = m_direct.url().toString();
    const qsizetype proxiedBefore = m_proxy.requests().size();
    const qsizetype directBefore = m_direct.requests().size();

    auto client = get_live_update_service(false, endpoint, std::make_shared<HttpTransport>());
    qint64 length = 0;
    const QString failure = failureOf([&] { length = client->get_stream_length(u"f"_qs); });
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(length, proxied ? 7 : 3);

    QCOMPARE(m_proxy.requests().size() - proxiedBefore, proxied ? 1 : 0);
    QCOMPARE(m_direct.requests().size() - directBefore, proxied ? 0 : 1);
    // A proxy is asked for the whole address, a service for its path.
    const FaultServer::Request &request =
        proxied ? m_proxy.requests().constLast() : m_direct.requests().constLast();
    QCOMPARE(request.target, proxied ? endpoint.toUtf8() : m_direct.url().path().toUtf8());
}

QTEST_GUILESS_MAIN(tst_SystemProxy)
#include "tst_systemproxy.moc"
