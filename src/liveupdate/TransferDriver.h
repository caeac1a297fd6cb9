#pragma once

#include "RateLimit.h"
#include "TransferWatchdog.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <curl/curl.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class RequestWaiter;
class TlsPeerCheck;

// What the transport's requests share with the driver that moves them on; internal to the
// transport (HttpTransport, RequestWaiter).
namespace Transfers {

using Clock = TransferWatchdog::Clock;

struct SlistDeleter
{
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};
using Headers = std::unique_ptr<curl_slist, SlistDeleter>;

struct Handle;
class Driver;

// One request, from the moment it is queued until a driver is through with it.
struct Call
{
    // Set before the call is queued.
    std::mutex *mutex = nullptr; // the transport's
    QUrl address;
    QByteArray url;
    QByteArray proxy;     // as libcurl takes it; empty: none
    QByteArray proxyUser; // empty: none given
    QByteArray proxyPassword;
    bool post = true; // else GET
    QByteArray body;
    Headers headers;
    RequestWaiter *waiter = nullptr;
    Driver *driver = nullptr;
    QString host; // in ASCII, as certificates name it
    std::chrono::milliseconds timeout{};
    std::shared_ptr<const QByteArray> authorities; // none: the system's alone
    int authoritiesGeneration = 0;
    std::shared_ptr<TlsPeerCheck> peerCheck; // none: the TLS library checks

    // Guarded by the transport's mutex.
    QByteArray inbox;       // received, not yet taken
    QByteArray inboxCoding; // its content coding; empty: identity
    bool paused = false;    // the driver waits for the taker to catch up
    bool cancel = false;    // the owner wants it ended
    bool done = false;      // the driver is through with it: the outcome holds
    bool cancelled = false; // ended by cancel or abort()
    bool timedOut = false;
    bool tooSlow = false;
    CURLcode result = CURLE_OK;
    int status = 0;
    QByteArray reason;
    QString detail;
    QString refusal;               // why the server's certificate was not accepted
    bool proxyRefused = false;     // the proxy wants a login (407)
    bool proxyUnreachable = false; // no connection to the proxy

    // The driver's own.
    Handle *handle = nullptr;
    bool ratePaused = false; // waits for the rate cap to allow more
    std::optional<TransferWatchdog> watchdog;
    QByteArray statusLine; // the last one seen
    int lastStatus = 0;    // its code
    QString peerRefusal;
    // Headers of the reply that follows that status line, read by the owner once the call is
    // done: its validator, and a coding of its body other than identity.
    QByteArray etag;
    QByteArray contentCoding;
};

// Moves the transfers of the calls queued to it on, with one libcurl multi handle and its kept
// connections, on one thread at a time: the transport's network thread, or a thread that waits
// for its own requests (RequestWaiter). Each step starts what is queued, hands on what
// arrives, and ends the calls that are done, cancelled, aborted or given up by their watchdog.
class Driver
{
public:
    // `mutex` guards the calls' shared state, the queues and `rateLimit`, which all of a
    // transport's drivers share; `aborted`, read under it, ends every call.
    Driver(std::mutex &mutex, const bool &aborted, RateLimit &rateLimit);
    // Ends what still runs; nobody may wait for it any more.
    ~Driver();
    Driver(const Driver &) = delete;
    Driver &operator=(const Driver &) = delete;

    // Under the mutex, from any thread.
    void queue(Call *call);
    // The call's taker has caught up; a call that has ended already is left as it is.
    void resume(Call *call);
    void cancel(Call *call);
    // Thread-safe: ends a step's wait for the network at once.
    void wakeUp();

    // The driving thread.
    void drive(std::thread::id thread) { m_driver = thread; }
    bool drivenHere() const { return m_driver == std::this_thread::get_id(); }
    // Waits for the network at most until `until`, and not at all once `haveNews` says the
    // driving thread has something to do.
    void step(Clock::time_point until, const std::function<bool()> &haveNews);
    // Ends the call at once, wherever it is; the driving thread's own release of a call.
    void endNow(Call *call);
    // Under the mutex, as `bytes` of the call's reply arrive: whether the rate cap lets them
    // in now; if not, the call waits until it does.
    bool admit(Call *call, qint64 bytes);

    std::condition_variable released; // notified under the mutex whenever a call ends

private:
    std::unique_ptr<Handle> takeHandle();
    void start(Call *call);
    void endCall(Call *call, CURLcode result);

    std::mutex &m_mutex;
    const bool &m_aborted;
    RateLimit &m_rateLimit;
    CURLM *m_multi = nullptr;
    std::thread::id m_driver;
    // Guarded by the mutex.
    std::vector<Call *> m_queued;   // to be started
    std::vector<Call *> m_resuming; // their takers caught up
    // The driving thread's own.
    std::vector<Call *> m_running;
    std::vector<Call *> m_ratePaused;
    std::vector<std::unique_ptr<Handle>> m_spareHandles;
};

} // namespace Transfers
