#include "HttpTransport.h"

#include "RequestWaiter.h"
#include "SystemProxy.h"
#include "TransferWatchdog.h"
#include "platform/TlsPeerCheck.h"
#include "platform/VelmarError.h"

#include <QFile>
#include <QHash>

#include <curl/curl.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

using Clock = TransferWatchdog::Clock;

// libcurl's receive buffer: few reads where the network is fast, little memory per handle.
constexpr long ReceiveBuffer = 256 * 1024;
// Easy handles kept for later calls: one for each call in flight is the most that is needed.
constexpr size_t KeptHandles = 20;
// Connections kept alive for later calls, beside those in use.
constexpr long KeptConnections = 20;
// How long the network thread sleeps when nothing is in flight; a request wakes it at once.
constexpr std::chrono::milliseconds IdleWait = 10s;
// A certificate authorities file larger than this is no list of a site's authorities.
constexpr qint64 MaxCaFileSize = 16 * 1024 * 1024;

QString shown(const QUrl &url)
{
    return url.toDisplayString(QUrl::RemoveUserInfo);
}

void initialiseCurl()
{
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (initialised != CURLE_OK)
        throw VelmarError(QStringLiteral("The network library could not be started: %1")
                              .arg(QString::fromUtf8(curl_easy_strerror(initialised))));
}

struct SlistDeleter
{
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};
using Headers = std::unique_ptr<curl_slist, SlistDeleter>;

void append(Headers &headers, const QByteArray &line)
{
    curl_slist *list = curl_slist_append(headers.get(), line.constData());
    if (!list)
        throw std::bad_alloc();
    (void)headers.release();
    headers.reset(list);
}

// An easy handle with what stays the same from one call to the next; kept for later calls so
// that its buffers are not made again for every request.
struct Handle
{
    CURL *easy = nullptr;
    char error[CURL_ERROR_SIZE] = {};
    int authoritiesGeneration = 0; // which setCaFile() its authorities come from

    Handle() = default;
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    ~Handle() { curl_easy_cleanup(easy); }
};

// One request. It lives on the caller's stack until done; the network thread drives it.
struct Call
{
    // Set by the caller before the call is queued.
    std::mutex *mutex = nullptr; // the transport's
    QUrl address;
    QByteArray url;
    QByteArray proxy;
    bool post = true; // else GET
    QByteArray body;
    Headers headers;
    RequestWaiter *waiter = nullptr;
    QString host; // in ASCII, as certificates name it
    std::chrono::milliseconds timeout{};
    std::shared_ptr<const QByteArray> authorities; // none: the system's alone
    int authoritiesGeneration = 0;
    std::shared_ptr<TlsPeerCheck> peerCheck; // none: the TLS library checks

    // Guarded by the transport's mutex.
    QByteArray inbox;       // received, not yet handed to the caller
    bool paused = false;    // the network thread waits for the caller to catch up
    bool cancel = false;    // the caller wants it ended
    bool done = false;      // the network thread is through with it: the outcome holds
    bool cancelled = false; // ended by cancel or abort()
    bool timedOut = false;
    bool tooSlow = false;
    CURLcode result = CURLE_OK;
    int status = 0;
    QByteArray reason;
    QString detail;
    QString refusal; // why the server's certificate was not accepted

    // The network thread's own.
    Handle *handle = nullptr;
    std::optional<TransferWatchdog> watchdog;
    QByteArray statusLine;
    QString peerRefusal;
};

size_t onBody(char *data, size_t, size_t count, void *callPointer)
{
    auto *call = static_cast<Call *>(callPointer);
    std::lock_guard lock(*call->mutex);
    if (call->inbox.size() >= HttpTransport::ReadAhead) {
        // libcurl keeps these bytes and offers them again once the caller has caught up.
        call->paused = true;
        call->watchdog->hold();
        return CURL_WRITEFUNC_PAUSE;
    }
    call->inbox.append(data, qsizetype(count));
    call->watchdog->progressed(qint64(count), Clock::now());
    call->waiter->wake();
    return count;
}

size_t onHeader(char *data, size_t, size_t count, void *callPointer)
{
    auto *call = static_cast<Call *>(callPointer);
    const QByteArrayView line(data, qsizetype(count));
    if (line.startsWith("HTTP/"))
        call->statusLine = line.toByteArray();
    call->watchdog->progressed(0, Clock::now());
    return count;
}

// Before a request goes out on a connection: the server's certificate, where the TLS library
// leaves it to us. An https connection that cannot be checked is not used.
int onConnected(void *callPointer, char *, char *, int, int)
{
    auto *call = static_cast<Call *>(callPointer);
    if (!call->peerCheck || !call->url.startsWith("https:"))
        return CURL_PREREQFUNC_OK;
    curl_tlssessioninfo *session = nullptr;
    curl_easy_getinfo(call->handle->easy, CURLINFO_TLS_SSL_PTR, &session);
    if (!session || session->backend != CURLSSLBACKEND_SCHANNEL || !session->internals) {
        call->peerRefusal = QStringLiteral("the TLS connection cannot be checked");
        return CURL_PREREQFUNC_ABORT;
    }
    call->peerRefusal = call->peerCheck->check(session->internals, call->host);
    return call->peerRefusal.isEmpty() ? CURL_PREREQFUNC_OK : CURL_PREREQFUNC_ABORT;
}

} // namespace

struct HttpTransport::Private
{
    ~Private();

    std::unique_ptr<Request> start(const QUrl &url, bool post, const QByteArray &body,
                                   const QByteArray &soapAction, RequestWaiter &waiter);
    QByteArray proxyFor(const QUrl &url);

    // The calling threads.
    bool take(Call &call, QByteArray &bytes);
    void cancel(Call &call);
    void release(Call &call);

    // The network thread.
    void run();
    void start(Call *call);
    void finish(Call *call, CURLcode result);
    std::unique_ptr<Handle> takeHandle();

    mutable std::mutex mutex;
    CURLM *multi = nullptr; // made with the network thread
    std::optional<std::thread> network;
    std::condition_variable released; // the network thread is through with a call
    bool stopping = false;
    bool aborted = false;
    std::vector<Call *> queued;   // waiting for the network thread to start them
    std::vector<Call *> resuming; // their callers caught up
    std::chrono::milliseconds idleTimeout{std::chrono::seconds(60)};
    std::shared_ptr<const QByteArray> authorities;
    int authoritiesGeneration = 0;
    std::shared_ptr<TlsPeerCheck> peerCheck; // made anew with the authorities
    QString tlsProblem;                      // why the configured authorities cannot be used
    QHash<QString, QByteArray> proxies;      // by scheme, host and port

    // The network thread's own.
    std::vector<Call *> running;
    std::vector<std::unique_ptr<Handle>> spareHandles;
};

HttpTransport::Private::~Private()
{
    if (network) {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        curl_multi_wakeup(multi);
        network->join();
    }
    spareHandles.clear();
    if (multi)
        curl_multi_cleanup(multi);
}

HttpTransport::HttpTransport()
    : d(std::make_unique<Private>())
{
}

HttpTransport::~HttpTransport() = default;

std::chrono::milliseconds HttpTransport::idleTimeout() const
{
    std::lock_guard lock(d->mutex);
    return d->idleTimeout;
}

void HttpTransport::setIdleTimeout(std::chrono::milliseconds timeout)
{
    std::lock_guard lock(d->mutex);
    d->idleTimeout = timeout;
}

void HttpTransport::setCaFile(const QString &path)
{
    std::shared_ptr<const QByteArray> authorities;
    QString problem;
    if (!path.isEmpty()) {
        QFile file(path);
        QByteArray pem;
        if (file.open(QIODevice::ReadOnly) && file.size() <= MaxCaFileSize)
            pem = file.read(MaxCaFileSize);
        if (!pem.contains("-----BEGIN CERTIFICATE-----")) {
            problem = QStringLiteral("No certificate could be read from the certificate "
                                     "authorities file %1.")
                          .arg(path);
        } else {
            authorities = std::make_shared<const QByteArray>(pem);
        }
    }
    std::shared_ptr<TlsPeerCheck> peerCheck;
    if (TlsPeerCheck::replacesLibraryCheck())
        peerCheck = std::make_shared<TlsPeerCheck>(authorities ? *authorities : QByteArray());
    std::lock_guard lock(d->mutex);
    d->authorities = std::move(authorities);
    ++d->authoritiesGeneration;
    d->peerCheck = std::move(peerCheck);
    d->tlsProblem = problem;
}

void HttpTransport::abort()
{
    std::lock_guard lock(d->mutex);
    d->aborted = true;
    if (d->multi)
        curl_multi_wakeup(d->multi);
}

bool HttpTransport::isAborted() const
{
    std::lock_guard lock(d->mutex);
    return d->aborted;
}

struct HttpTransport::Request::Private
{
    HttpTransport::Private *transport = nullptr;
    std::unique_ptr<Call> call;
};

HttpTransport::Request::Request()
    : d(std::make_unique<Private>())
{
}

HttpTransport::Request::~Request()
{
    d->transport->release(*d->call);
}

bool HttpTransport::Request::take(QByteArray &bytes)
{
    return d->transport->take(*d->call, bytes);
}

void HttpTransport::Request::cancel()
{
    d->transport->cancel(*d->call);
}

HttpTransport::Reply HttpTransport::Request::reply() const
{
    const Call &call = *d->call;
    const QString url = shown(call.address);
    if (call.cancelled)
        throw VelmarError(QStringLiteral("The request to %1 was cancelled.").arg(url));
    const double seconds = double(call.timeout.count()) / 1000.0;
    if (call.timedOut) {
        throw VelmarError(QStringLiteral("The live-update service at %1 made no progress for %2 "
                                         "seconds.")
                              .arg(url)
                              .arg(seconds));
    }
    if (call.tooSlow) {
        throw VelmarError(QStringLiteral("The live-update service at %1 sent fewer than %2 bytes a "
                                         "second for %3 seconds.")
                              .arg(url)
                              .arg(TransferWatchdog::LowSpeedLimit)
                              .arg(seconds));
    }
    if (call.result == CURLE_PEER_FAILED_VERIFICATION || !call.refusal.isEmpty()) {
        throw VelmarError(
            QStringLiteral("The certificate of the live-update service at %1 is not trusted: %2")
                .arg(url, call.refusal.isEmpty() ? call.detail : call.refusal));
    }
    if (call.result != CURLE_OK) {
        if (call.status != 0) {
            throw VelmarError(QStringLiteral("The connection to %1 broke before the reply was "
                                             "complete: %2")
                                  .arg(url, call.detail));
        }
        throw VelmarError(
            QStringLiteral("Cannot reach the live-update service at %1: %2").arg(url, call.detail));
    }
    return {call.status, call.reason};
}

std::unique_ptr<HttpTransport::Request> HttpTransport::start(const QUrl &url,
                                                             const QByteArray &soapAction,
                                                             const QByteArray &body,
                                                             RequestWaiter &waiter)
{
    return d->start(url, true, body, soapAction, waiter);
}

HttpTransport::Reply HttpTransport::post(const QUrl &url, const QByteArray &soapAction,
                                         const QByteArray &body, const DataHandler &onData)
{
    RequestWaiter waiter;
    const std::unique_ptr<Request> request = d->start(url, true, body, soapAction, waiter);
    return finish(*request, waiter, onData);
}

QByteArray HttpTransport::get(const QUrl &url)
{
    QByteArray document;
    RequestWaiter waiter;
    const std::unique_ptr<Request> request =
        d->start(url, false, QByteArray(), QByteArray(), waiter);
    const Reply reply =
        finish(*request, waiter, [&document](QByteArrayView bytes) { document.append(bytes); });
    if (reply.status != 200) {
        throw VelmarError(QStringLiteral("Reading %1 failed: HTTP %2 %3.")
                              .arg(shown(url))
                              .arg(reply.status)
                              .arg(QString::fromLatin1(reply.reason)));
    }
    return document;
}

HttpTransport::Reply HttpTransport::finish(Request &request, RequestWaiter &waiter,
                                           const DataHandler &onData)
{
    std::exception_ptr failure;
    QByteArray bytes;
    for (;;) {
        const bool more = request.take(bytes);
        if (!bytes.isEmpty() && !failure) {
            try {
                onData(bytes);
            } catch (...) {
                failure = std::current_exception();
                request.cancel();
            }
        }
        if (!more)
            break;
        waiter.wait();
    }
    if (failure)
        std::rethrow_exception(failure);
    return request.reply();
}

QByteArray HttpTransport::Private::proxyFor(const QUrl &url)
{
    const QString key = url.scheme() + u'|' + url.host() + u'|' + QString::number(url.port());
    {
        std::lock_guard lock(mutex);
        const auto known = proxies.constFind(key);
        if (known != proxies.cend())
            return *known;
    }
    // Not under the lock: finding the proxy may ask the network for its configuration.
    const QByteArray proxy = system_proxy_for(url);
    std::lock_guard lock(mutex);
    proxies.insert(key, proxy);
    return proxy;
}

std::unique_ptr<HttpTransport::Request> HttpTransport::Private::start(const QUrl &url, bool post,
                                                                      const QByteArray &body,
                                                                      const QByteArray &soapAction,
                                                                      RequestWaiter &waiter)
{
    // Other schemes would let an address read local files or resources.
    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https"))
        throw VelmarError(
            QStringLiteral("\"%1\" is not an http or https address.").arg(shown(url)));
    initialiseCurl();

    auto call = std::make_unique<Call>();
    call->mutex = &mutex;
    call->address = url;
    call->url = url.toEncoded();
    call->host = url.host(QUrl::EncodeUnicode);
    call->post = post;
    call->body = body;
    call->proxy = proxyFor(url);
    call->waiter = &waiter;
    // libcurl would otherwise wait for a "100 Continue" before sending a larger body.
    append(call->headers, QByteArrayLiteral("Expect:"));
    if (post) {
        append(call->headers, QByteArrayLiteral("Content-Type: text/xml; charset=utf-8"));
        append(call->headers, "SOAPAction: " + soapAction);
    }
    std::lock_guard lock(mutex);
    if (aborted)
        throw VelmarError(QStringLiteral("The request to %1 was cancelled.").arg(shown(url)));
    if (url.scheme() == u"https" && !tlsProblem.isEmpty())
        throw VelmarError(tlsProblem);
    call->timeout = idleTimeout;
    call->authorities = authorities;
    call->authoritiesGeneration = authoritiesGeneration;
    if (!peerCheck && TlsPeerCheck::replacesLibraryCheck())
        peerCheck = std::make_shared<TlsPeerCheck>(QByteArray());
    call->peerCheck = peerCheck;
    if (!network) {
        multi = curl_multi_init();
        if (!multi)
            throw std::bad_alloc();
        curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, KeptConnections);
        network.emplace([this] { run(); });
    }
    // The network thread takes all that is queued at once: one wake-up is enough for them.
    if (queued.empty() && resuming.empty())
        curl_multi_wakeup(multi);
    queued.push_back(call.get());
    std::unique_ptr<Request> request(new Request);
    request->d->transport = this;
    request->d->call = std::move(call);
    return request;
}

bool HttpTransport::Private::take(Call &call, QByteArray &bytes)
{
    bytes.resize(0); // keeps its room for the next swap
    std::lock_guard lock(mutex);
    std::swap(bytes, call.inbox);
    if (std::exchange(call.paused, false)) {
        if (queued.empty() && resuming.empty())
            curl_multi_wakeup(multi);
        resuming.push_back(&call);
    }
    return !call.done;
}

void HttpTransport::Private::cancel(Call &call)
{
    std::lock_guard lock(mutex);
    if (!call.done && !call.cancel) {
        call.cancel = true;
        curl_multi_wakeup(multi);
    }
}

void HttpTransport::Private::release(Call &call)
{
    std::unique_lock lock(mutex);
    if (!call.done && !call.cancel) {
        call.cancel = true;
        curl_multi_wakeup(multi);
    }
    released.wait(lock, [&call] { return call.done; });
}

void HttpTransport::Private::run()
{
    for (;;) {
        std::vector<Call *> starting;
        std::vector<Call *> resumed;
        std::vector<Call *> ending;
        {
            std::lock_guard lock(mutex);
            if (stopping)
                break;
            starting.swap(queued);
            resumed.swap(resuming);
            for (Call *call : running) {
                if (call->cancel || aborted)
                    ending.push_back(call);
            }
            for (Call *call : starting) {
                if (call->cancel || aborted)
                    call->cancelled = true;
            }
        }
        for (Call *call : resumed) {
            call->watchdog->resume(Clock::now());
            curl_easy_pause(call->handle->easy, CURLPAUSE_CONT);
        }
        for (Call *call : ending) {
            {
                std::lock_guard lock(mutex);
                call->cancelled = true;
            }
            finish(call, CURLE_OK);
        }
        for (Call *call : starting) {
            if (call->cancelled)
                finish(call, CURLE_OK);
            else
                start(call);
        }

        int stillRunning = 0;
        curl_multi_perform(multi, &stillRunning);
        int left = 0;
        while (CURLMsg *message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            Call *call = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &call);
            finish(call, message->data.result);
        }

        const Clock::time_point now = Clock::now();
        Clock::time_point wake = now + IdleWait;
        for (size_t i = 0; i < running.size();) {
            Call *call = running[i];
            const TransferWatchdog::Verdict verdict = call->watchdog->check(now);
            if (verdict == TransferWatchdog::Verdict::Fine) {
                wake = std::min(wake, call->watchdog->nextCheck());
                ++i;
                continue;
            }
            {
                std::lock_guard lock(mutex);
                call->timedOut = verdict == TransferWatchdog::Verdict::Idle;
                call->tooSlow = verdict == TransferWatchdog::Verdict::TooSlow;
            }
            finish(call, CURLE_OK); // takes it out of `running`
        }
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(wake - now);
        curl_multi_poll(multi, nullptr, 0, int(std::clamp(wait, 0ms, IdleWait).count()), nullptr);
    }
    // Nothing is in flight when the transport ends, unless a caller is gone without waiting.
    for (Call *call : running) {
        curl_multi_remove_handle(multi, call->handle->easy);
        delete call->handle;
    }
}

// None when libcurl cannot make one.
std::unique_ptr<Handle> HttpTransport::Private::takeHandle()
{
    if (!spareHandles.empty()) {
        std::unique_ptr<Handle> handle = std::move(spareHandles.back());
        spareHandles.pop_back();
        return handle;
    }
    auto handle = std::make_unique<Handle>();
    handle->easy = curl_easy_init();
    if (!handle->easy)
        return nullptr;
    CURL *easy = handle->easy;
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, handle->error);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &onHeader);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, ReceiveBuffer);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Velmar live-update client");
    if (TlsPeerCheck::replacesLibraryCheck()) {
        // The certificate is checked before the request is sent (onConnected), with the
        // system's chain engine and the site's authorities, where the TLS library's own check
        // would take the site's authorities alone, or (under Wine) anything.
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 0L);
        curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &onConnected);
    }
    return handle;
}

void HttpTransport::Private::start(Call *call)
{
    std::unique_ptr<Handle> handle = takeHandle();
    if (!handle) {
        finish(call, CURLE_OUT_OF_MEMORY);
        return;
    }
    CURL *easy = handle->easy;
    handle->error[0] = '\0';
    curl_easy_setopt(easy, CURLOPT_URL, call->url.constData());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, call);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, call);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, call);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, call->headers.get());
    curl_easy_setopt(easy, CURLOPT_PROXY, call->proxy.constData());
    if (call->post) {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(call->body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, call->body.constData());
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, call);
    if (!call->peerCheck && handle->authoritiesGeneration != call->authoritiesGeneration) {
        // Copied once per handle: the system's authorities make a large text.
        curl_blob blob{};
        if (call->authorities) {
            blob.data = const_cast<char *>(call->authorities->constData());
            blob.len = size_t(call->authorities->size());
            blob.flags = CURL_BLOB_COPY;
        }
        curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, call->authorities ? &blob : nullptr);
        handle->authoritiesGeneration = call->authoritiesGeneration;
    }
    call->watchdog.emplace(call->timeout, Clock::now());
    call->handle = handle.release();
    running.push_back(call);
    const CURLMcode added = curl_multi_add_handle(multi, easy);
    if (added != CURLM_OK) {
        std::strncpy(call->handle->error, curl_multi_strerror(added), CURL_ERROR_SIZE - 1);
        finish(call, CURLE_FAILED_INIT);
        return;
    }
}

// Ends the network thread's part in a call; the caller may return as soon as it sees `done`.
void HttpTransport::Private::finish(Call *call, CURLcode result)
{
    int status = 0;
    QString detail;
    QString refusal = call->peerRefusal;
    if (Handle *handle = call->handle) {
        long code = 0;
        curl_easy_getinfo(handle->easy, CURLINFO_RESPONSE_CODE, &code);
        status = int(code);
        detail = QString::fromUtf8(handle->error[0] ? handle->error : curl_easy_strerror(result));
        curl_multi_remove_handle(multi, handle->easy);
        running.erase(std::find(running.begin(), running.end(), call));
        call->handle = nullptr;
        if (spareHandles.size() < KeptHandles)
            spareHandles.emplace_back(handle);
        else
            delete handle;
    }
    // The reason phrase of the status line whose code counts (interim replies come first).
    QByteArray reason;
    const QList<QByteArray> parts = call->statusLine.trimmed().split(' ');
    if (parts.size() > 2)
        reason = call->statusLine.trimmed().mid(parts[0].size() + parts[1].size() + 2);

    std::lock_guard lock(mutex);
    resuming.erase(std::remove(resuming.begin(), resuming.end(), call), resuming.end());
    call->result = result;
    call->refusal = std::move(refusal);
    call->status = status;
    call->reason = reason;
    call->detail = detail;
    call->done = true;
    call->waiter->wake();
    released.notify_all();
}
