#include "FaultServer.h"
#include "TestSupport.h"
#include "liveupdate/HttpTransport.h"
#include "liveupdate/RateLimit.h"
#include "liveupdate/RequestWaiter.h"
#include "liveupdate/TransferDriver.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>

#include <curl/curl.h>

#include <functional>
#include <mutex>

using namespace std::chrono_literals;
using Transfers::Call;
using Transfers::Driver;

namespace {

// How a call the driver holds back for its taker comes to an end.
enum class Ending {
    Cancelled, // its owner cancels it
    Aborted,   // its transport is aborted
    EndedNow,  // its owner lets it go on the driving thread
};

// A body that cannot wait whole for its taker: the driver holds the call back before its end.
const QByteArray Body = TestSupport::pattern(4 * HttpTransport::ReadAhead);

} // namespace

Q_DECLARE_METATYPE(Ending)

// The driver as the transport uses it, driven step by step on the test's thread, so that the
// order of what happens to a call is the test's own.
class tst_TransferDriver : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void heldCallGoesOnOnceTaken();
    void takerCatchingUpAfterTheEnd_data();
    void takerCatchingUpAfterTheEnd();

private:
    // Steps the driver, and serves the server on this same thread, until `reached` holds under
    // the mutex; false when it does not within 10 s.
    bool driveUntil(const std::function<bool()> &reached);
    // What the taker does once it has caught up (HttpTransport's take): the call's bytes, and
    // the call going on if the driver held it back.
    QByteArray take();

    std::unique_ptr<FaultServer> m_server;
    std::mutex m_mutex;
    bool m_aborted = false;
    RateLimit m_rateLimit;
    std::unique_ptr<RequestWaiter> m_waiter;
    std::unique_ptr<Call> m_call;
    std::unique_ptr<Driver> m_driver;
};

void tst_TransferDriver::initTestCase()
{
    QCOMPARE(curl_global_init(CURL_GLOBAL_DEFAULT), CURLE_OK);
}

void tst_TransferDriver::cleanupTestCase()
{
    curl_global_cleanup();
}

void tst_TransferDriver::init()
{
    m_server = std::make_unique<FaultServer>();
    m_server->setReply({FaultServer::http(200, Body, "application/octet-stream")});
    m_aborted = false;
    m_waiter = std::make_unique<RequestWaiter>();
    m_call = std::make_unique<Call>();
    m_call->mutex = &m_mutex;
    m_call->url = m_server->url().toEncoded();
    m_call->post = false;
    m_call->waiter = m_waiter.get();
    m_call->timeout = 10s;
    m_driver = std::make_unique<Driver>(m_mutex, m_aborted, m_rateLimit);
    m_driver->drive(std::this_thread::get_id());
    std::lock_guard lock(m_mutex);
    m_driver->queue(m_call.get());
}

void tst_TransferDriver::cleanup()
{
    m_driver.reset();
    m_call.reset();
    m_waiter.reset();
    m_server.reset();
}

bool tst_TransferDriver::driveUntil(const std::function<bool()> &reached)
{
    const QDeadlineTimer deadline(10s);
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (reached())
                return true;
        }
        if (deadline.hasExpired())
            return false;
        // No wait for the network: the server needs the thread too.
        m_driver->step(Transfers::Clock::now(), [] { return false; });
        QCoreApplication::processEvents();
    }
}

QByteArray tst_TransferDriver::take()
{
    std::lock_guard lock(m_mutex);
    if (std::exchange(m_call->paused, false))
        m_driver->resume(m_call.get());
    return std::exchange(m_call->inbox, {});
}

void tst_TransferDriver::heldCallGoesOnOnceTaken()
{
    QVERIFY(driveUntil([this] { return m_call->paused; }));
    QByteArray received;
    for (int i = 0; i < 1000 && !m_call->done; ++i) {
        received += take();
        QVERIFY(driveUntil([this] { return m_call->paused || m_call->done; }));
    }
    received += take();
    QVERIFY(m_call->done);
    QCOMPARE(m_call->result, CURLE_OK);
    QCOMPARE(m_call->status, 200);
    QVERIFY(received == Body);
}

void tst_TransferDriver::takerCatchingUpAfterTheEnd_data()
{
    QTest::addColumn<Ending>("ending");
    QTest::newRow("cancelled") << Ending::Cancelled;
    QTest::newRow("aborted") << Ending::Aborted;
    QTest::newRow("ended-at-once") << Ending::EndedNow;
}

void tst_TransferDriver::takerCatchingUpAfterTheEnd()
{
    // The call ends while the driver holds it back; only then does its taker catch up and
    // ask for the rest, which must not reach the transfer that is gone.
    QFETCH(Ending, ending);
    QVERIFY(driveUntil([this] { return m_call->paused; }));
    if (ending == Ending::EndedNow) {
        m_driver->endNow(m_call.get());
    } else {
        {
            std::lock_guard lock(m_mutex);
            if (ending == Ending::Cancelled)
                m_driver->cancel(m_call.get());
            else
                m_aborted = true;
        }
        QVERIFY(driveUntil([this] { return m_call->done; }));
    }
    QVERIFY(m_call->paused);
    QVERIFY(!take().isEmpty());
    m_driver->step(Transfers::Clock::now(), [] { return false; });
    std::lock_guard lock(m_mutex);
    QVERIFY(m_call->done);
    QVERIFY(m_call->cancelled);
}

QTEST_GUILESS_MAIN(tst_TransferDriver)
#include "tst_transferdriver.moc"
