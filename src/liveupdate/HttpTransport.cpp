/*
 * Starts libcurl requests and hands their reply bodies to the threads that started them, then
 * turns each finished call into a reply or an exception. Private::start fills a Call, resolves its
 * proxy, copies the current settings under the one mutex and queues the call on a driver: either
 * the waiter's own for this transport, or a network thread that is started lazily and shared.
 * Request::take swaps out what the driver has put in the call's inbox, resumes a paused call and,
 * for a coded body, passes it through a ReplyDecoder in pieces. Once take() returns false, reply()
 * checks the call's flags in a fixed order and raises the matching failure. The transport's mutex,
 * abort flag and rate limit are handed to every driver, so abort() and the settings reach all of
 * them.
 */
#include "HttpTransport.h"

#include "ProxyFailure.h"
#include "ReplyDecoder.h"
#include "RequestWaiter.h"
#include "SystemProxy.h"
#include "TransferDriver.h"
#include "TransferFailure.h"
#include "platform/TlsPeerCheck.h"
#include "platform/VelmarError.h"

#include <QFile>
#include <QHash>

#include <curl/curl.h>

#include <algorithm>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

using Transfers::Call;
using Transfers::Clock;
using Transfers::Headers;

// A certificate authorities file larger than this is no list of a site's authorities.
constexpr qint64 MaxCaFileSize = 16 * 1024 * 1024;

// The reason phrase of a proxy's refusal, unless it repeats the login it was given, as a proxy
// may that echoes the header which carried it: then the status's own words, so that the login
// never reaches a message, the terminal or a log.
QString proxySaid(const Call &call)
{
    // The three checks look for the password as sent, as part of the Basic credentials
    // "user:password" in base64, and percent-encoded. For user "a" and password "b" the login is
    // "a:b" and the base64 text searched for is "YTpi". Without a password the phrase is returned
    // unchanged.
    if (!call.proxyPassword.isEmpty()) {
        const QByteArray login = call.proxyUser + ':' + call.proxyPassword;
        const QByteArray basic = login.toBase64(QByteArray::OmitTrailingEquals);
        if (call.reason.contains(call.proxyPassword) || call.reason.contains(basic)
            || call.reason.contains(QUrl::toPercentEncoding(QString::fromUtf8(call.proxyPassword)))) {
            // Any other status gets an empty phrase, so nothing the proxy wrote is shown.
            return call.status == 407   ? QStringLiteral("Proxy Authentication Required")
                   : call.status == 401 ? QStringLiteral("Unauthorized")
                                        : QString();
        }
    }
    return QString::fromLatin1(call.reason);
}

QString shown(const QUrl &url)
{
    // Dropping the user info keeps a login written into an address out of every message built from
    // it.
    return url.toDisplayString(QUrl::RemoveUserInfo);
}

void initialiseCurl()
{
    // A function-local static runs curl_global_init once, even when several threads start requests
    // together, and keeps its result, so a failed start is raised again on every later call.
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (initialised != CURLE_OK)
        throw VelmarError(QStringLiteral("The network library could not be started: %1")
                              .arg(QString::fromUtf8(curl_easy_strerror(initialised))));
}

void append(Headers &headers, const QByteArray &line)
{
    // On failure curl_slist_append returns null and leaves the old list intact. On success it
    // returns a head that includes the old nodes, which may be the very pointer the holder owns;
    // releasing first keeps reset() from freeing the list it is handed.
    curl_slist *list = curl_slist_append(headers.get(), line.constData());
    if (!list)
        throw std::bad_alloc();
    (void)headers.release();
    headers.reset(list);
}

} // namespace

struct HttpTransport::Private
{
    ~Private();

    std::unique_ptr<Request> start(const QUrl &url, bool post, const QByteArray &body,
                                   const QByteArray &soapAction, RequestWaiter &waiter);
    QByteArray proxyFor(const QUrl &url);

    // The requests' owners.
    bool take(Call &call, QByteArray &bytes, QByteArray &coding);
    void cancel(Call &call);
    void release(Call &call);

    mutable std::mutex mutex;
    // Nothing here sets it back to false, so after abort() every new start() fails.
    bool aborted = false;
    // The network thread drives the requests of the threads that do not drive their own.
    std::optional<Transfers::Driver> network;
    std::optional<std::thread> networkThread;
    // Read by the network thread between steps; set only by the destructor.
    bool stopping = false;
    // abort() wakes each of these; newDriver() adds to it and dropDriver() removes from it.
    std::vector<Transfers::Driver *> drivers; // every driver of this transport's requests
    std::chrono::milliseconds idleTimeout{std::chrono::seconds(60)};
    std::shared_ptr<const QByteArray> authorities;
    // Raised on each setCaFile() and copied into every call, so the call can tell which set of
    // authorities it was started with.
    int authoritiesGeneration = 0;
    std::shared_ptr<TlsPeerCheck> peerCheck; // made anew with the authorities
    QString tlsProblem;                      // why the configured authorities cannot be used
    RateLimit rateLimit;                     // every driver's
    ProxySetting proxy;
    // Filled by proxyFor() and never emptied, so each scheme, host and port asks the system only
    // once.
    QHash<QString, QByteArray> proxies; // the system's, by scheme, host and port
    QByteArray proxyUser;               // in UTF-8; empty: none given
    QByteArray proxyPassword;
};

// The flag is set under the lock before the wake-up, so the thread, once its step returns, sees it
// and leaves the loop instead of stepping again; join() then waits for it to end.
HttpTransport::Private::~Private()
{
    if (networkThread) {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        network->wakeUp();
        networkThread->join();
    }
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
        // The size check keeps an oversized file unread, and the bounded read holds even if the
        // file grows after the check; a file that cannot be opened leaves pem empty.
        if (file.open(QIODevice::ReadOnly) && file.size() <= MaxCaFileSize)
            pem = file.read(MaxCaFileSize);
        // Only the presence of one PEM header is checked here; an empty or unreadable file lands
        // in the same message.
        if (!pem.contains("-----BEGIN CERTIFICATE-----")) {
            problem = QStringLiteral("No certificate could be read from the certificate "
                                     "authorities file %1.")
                          .arg(path);
        } else {
            authorities = std::make_shared<const QByteArray>(pem);
        }
    }
    // Built before the lock is taken; with no file it checks against an empty set of extra
    // authorities.
    std::shared_ptr<TlsPeerCheck> peerCheck;
    if (TlsPeerCheck::replacesLibraryCheck())
        peerCheck = std::make_shared<TlsPeerCheck>(authorities ? *authorities : QByteArray());
    std::lock_guard lock(d->mutex);
    d->authorities = std::move(authorities);
    // Calls already started keep the authorities and check they copied; only later calls see the
    // new ones.
    ++d->authoritiesGeneration;
    d->peerCheck = std::move(peerCheck);
    d->tlsProblem = problem;
}

void HttpTransport::setProxy(const ProxySetting &proxy)
{
    std::lock_guard lock(d->mutex);
    d->proxy = proxy;
}

void HttpTransport::setProxyLogin(const QString &user, const QString &password)
{
    std::lock_guard lock(d->mutex);
    d->proxyUser = user.toUtf8();
    d->proxyPassword = password.toUtf8();
}

void HttpTransport::setRateLimit(qint64 bytesPerSecond)
{
    std::lock_guard lock(d->mutex);
    d->rateLimit.setRate(bytesPerSecond, Transfers::Clock::now());
}

// Waking each driver lets one that sleeps in a step notice the flag at once; the network driver is
// in the list too.
void HttpTransport::abort()
{
    std::lock_guard lock(d->mutex);
    d->aborted = true;
    for (Transfers::Driver *driver : d->drivers)
        driver->wakeUp();
}

std::unique_ptr<Transfers::Driver> HttpTransport::newDriver()
{
    initialiseCurl();
    // The driver gets the transport's own mutex, abort flag and rate limit, so the cap counts its
    // bytes together with every other driver's.
    auto driver = std::make_unique<Transfers::Driver>(d->mutex, d->aborted, d->rateLimit);
    std::lock_guard lock(d->mutex);
    d->drivers.push_back(driver.get());
    return driver;
}

void HttpTransport::dropDriver(Transfers::Driver *driver)
{
    std::lock_guard lock(d->mutex);
    d->drivers.erase(std::remove(d->drivers.begin(), d->drivers.end(), driver), d->drivers.end());
}

const void *HttpTransport::key() const
{
    // The Private object lives as long as the transport, so its address stays the same for the
    // transport's whole life.
    return d.get();
}

struct HttpTransport::Request::Private
{
    HttpTransport::Private *transport = nullptr;
    std::unique_ptr<Call> call;
    std::optional<ReplyDecoder> decoder; // once the body turns out to be coded
};

HttpTransport::Request::Request()
    : d(std::make_unique<Private>())
{
}

HttpTransport::Request::~Request()
{
    // Ends or waits out the call, so that no driver is left holding a call that is about to be
    // freed.
    d->transport->release(*d->call);
}

bool HttpTransport::Request::take(QByteArray &bytes)
{
    std::optional<ReplyDecoder> &decoder = d->decoder;
    // When the decoder still holds output from earlier bytes, the call is not asked for more; only
    // that output is handed over this time.
    const bool asked = !decoder || !decoder->pending(); // whether the call is asked for more
    bool more = true;
    if (asked) {
        QByteArray coding;
        more = d->transport->take(*d->call, bytes, coding);
        // A body without a coding goes to the caller as it came. The decoder is made on the first
        // coded bytes, with the coding they came in.
        if (coding.isEmpty() || bytes.isEmpty())
            return more;
        if (!decoder)
            decoder.emplace(coding);
        decoder->feed(bytes);
    }
    // A piece at a time, so that what a few coded bytes inflate to never piles up here.
    if (!decoder->decode(bytes, ReadAhead))
        d->transport->cancel(*d->call); // the rest is of no use; reply() says why
    // While output is pending the result is true even when the call is done, so the caller comes
    // back and drains the decoder before take() reports the end.
    if (decoder->pending() || !asked) {
        // Back for the rest at once, without waiting for news from the network.
        d->call->waiter->wake();
        return true;
    }
    return more;
}

void HttpTransport::Request::cancel()
{
    d->transport->cancel(*d->call);
}

HttpTransport::Reply HttpTransport::Request::reply() const
{
    const Call &call = *d->call;
    // Made only for a failure: most replies need no words.
    const auto url = [&call] {
        if (call.proxy.isEmpty())
            return shown(call.address);
        return QStringLiteral("%1 (through the proxy %2)")
            .arg(shown(call.address), shown(QUrl::fromEncoded(call.proxy)));
    };
    // Checked before the cancel flag, since a decode failure itself cancels the call and would
    // otherwise be reported as a plain cancel.
    if (d->decoder && !d->decoder->problem().isEmpty()) {
        throw VelmarError(QStringLiteral("The live-update service at %1 sent a compressed reply "
                                         "that cannot be decoded: %2.")
                              .arg(url(), d->decoder->problem()));
    }
    if (call.cancelled)
        throw VelmarError(QStringLiteral("The request to %1 was cancelled.").arg(url()));
    // Unreachable wins over refused; a refusal becomes LoginNeeded when no user was given,
    // LoginRefused when one was.
    if (call.proxyRefused || call.proxyUnreachable) {
        const QString proxy = shown(QUrl::fromEncoded(call.proxy));
        if (call.proxyUnreachable) {
            throw ProxyFailure(
                ProxyFailure::Kind::Unreachable, proxy,
                QStringLiteral("Cannot reach the proxy %1: %2").arg(proxy, call.detail));
        }
        const QString said = QStringLiteral("HTTP %1 %2").arg(call.status).arg(proxySaid(call));
        if (call.proxyUser.isEmpty()) {
            throw ProxyFailure(
                ProxyFailure::Kind::LoginNeeded, proxy,
                QStringLiteral("The proxy %1 asks for a login: %2.").arg(proxy, said));
        }
        throw ProxyFailure(ProxyFailure::Kind::LoginRefused, proxy,
                           QStringLiteral("The proxy %1 did not accept the login of %2: %3.")
                               .arg(proxy, QString::fromUtf8(call.proxyUser), said));
    }
    // The call's own copy of the idle timeout: 60000 ms reads as 60 seconds.
    const double seconds = double(call.timeout.count()) / 1000.0;
    if (call.timedOut) {
        throw TransferFailure(
            TransferFailure::Kind::Stalled,
            QStringLiteral("The live-update service at %1 made no progress for %2 "
                           "seconds.")
                .arg(url())
                .arg(seconds));
    }
    if (call.tooSlow) {
        throw TransferFailure(
            TransferFailure::Kind::Stalled,
            QStringLiteral("The live-update service at %1 sent fewer than %2 bytes a "
                           "second for %3 seconds.")
                .arg(url())
                .arg(TransferWatchdog::LowSpeedLimit)
                .arg(seconds));
    }
    if (!call.contentCoding.isEmpty() && !ReplyDecoder::decodes(call.contentCoding)) {
        throw VelmarError(QStringLiteral("The live-update service at %1 sent its reply encoded as "
                                         "%2, which was not asked for.")
                              .arg(url(), QString::fromLatin1(call.contentCoding)));
    }
    // The reason from the transport's own peer check, when there is one, is shown instead of
    // libcurl's detail.
    if (call.result == CURLE_PEER_FAILED_VERIFICATION || !call.refusal.isEmpty()) {
        throw VelmarError(
            QStringLiteral("The certificate of the live-update service at %1 is not trusted: %2")
                .arg(url(), call.refusal.isEmpty() ? call.detail : call.refusal));
    }
    if (call.result != CURLE_OK) {
        // A non-zero status means a reply had begun arriving, so the failure came mid-reply rather
        // than before any connection.
        if (call.status != 0) {
            throw VelmarError(QStringLiteral("The connection to %1 broke before the reply was "
                                             "complete: %2")
                                  .arg(url(), call.detail));
        }
        throw TransferFailure(TransferFailure::Kind::Unreachable,
                              QStringLiteral("Cannot reach the live-update service at %1: %2")
                                  .arg(url(), call.detail));
    }
    // The transfer itself ended well, yet the compressed stream was cut short.
    if (d->decoder && !d->decoder->ended()) {
        throw VelmarError(QStringLiteral("The live-update service at %1 sent a compressed reply "
                                         "that ends before its compressed data does.")
                              .arg(url()));
    }
    return {call.status, call.reason, call.etag};
}

std::unique_ptr<HttpTransport::Request> HttpTransport::start(const QUrl &url,
                                                             const QByteArray &soapAction,
                                                             const QByteArray &body,
                                                             RequestWaiter &waiter)
{
    // Always a POST; get() is the only caller that asks for a GET.
    return d->start(url, true, body, soapAction, waiter);
}

HttpTransport::Reply HttpTransport::post(const QUrl &url, const QByteArray &soapAction,
                                         const QByteArray &body, const DataHandler &onData)
{
    RequestWaiter waiter;
    const std::unique_ptr<Request> request = d->start(url, true, body, soapAction, waiter);
    return readToEnd(*request, waiter, onData);
}

QByteArray HttpTransport::get(const QUrl &url)
{
    QByteArray document;
    RequestWaiter waiter;
    const std::unique_ptr<Request> request =
        d->start(url, false, QByteArray(), QByteArray(), waiter);
    const Reply reply =
        readToEnd(*request, waiter, [&document](QByteArrayView bytes) { document.append(bytes); });
    // Checked only after the whole body has been read, so the connection is left in a state to be
    // reused.
    if (reply.status != 200) {
        throw VelmarError(QStringLiteral("Reading %1 failed: HTTP %2 %3.")
                              .arg(shown(url))
                              .arg(reply.status)
                              .arg(QString::fromLatin1(reply.reason)));
    }
    return document;
}

HttpTransport::Reply HttpTransport::readToEnd(Request &request, RequestWaiter &waiter,
                                           const DataHandler &onData)
{
    std::exception_ptr failure;
    QByteArray bytes;
    for (;;) {
        const bool more = request.take(bytes);
        // After the handler has failed, the request is cancelled and later bytes are dropped, but
        // the loop still runs until take() returns false, so the call is over before the exception
        // is raised again.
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
        // Blocks until the driver or take() reports news for this waiter.
        waiter.wait();
    }
    if (failure)
        std::rethrow_exception(failure);
    return request.reply();
}

QByteArray HttpTransport::Private::proxyFor(const QUrl &url)
{
    {
        std::lock_guard lock(mutex);
        // Direct and Given are settled under the lock; any other mode falls through to the
        // system's setting.
        if (proxy.mode == ProxySetting::Mode::Direct)
            return QByteArray();
        if (proxy.mode == ProxySetting::Mode::Given)
            return proxy.address.toEncoded();
    }
    const QString key = url.scheme() + u'|' + url.host() + u'|' + QString::number(url.port());
    {
        std::lock_guard lock(mutex);
        const auto known = proxies.constFind(key);
        if (known != proxies.cend())
            return *known;
    }
    // Not under the lock: finding the proxy may ask the network for its configuration.
    const QByteArray proxy = systemProxyFor(url);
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
    // proxyFor() takes the mutex itself, so it has to run before the lock below is taken.
    call->proxy = proxyFor(url);
    call->waiter = &waiter;
    // libcurl would otherwise wait for a "100 Continue" before sending a larger body.
    append(call->headers, QByteArrayLiteral("Expect:"));
    // Decoded as they are taken (ReplyDecoder), so that the rate cap and the watchdog count the
    // bytes that cross the network, and a small reply that inflates to a huge one is refused
    // before it takes the memory.
    append(call->headers, "Accept-Encoding: " + ReplyDecoder::Offered.toByteArray());
    if (post) {
        append(call->headers, QByteArrayLiteral("Content-Type: text/xml; charset=utf-8"));
        append(call->headers, "SOAPAction: " + soapAction);
    }
    // Settings are copied under one lock, so a call sees one consistent set even while other
    // threads change them.
    std::lock_guard lock(mutex);
    if (aborted)
        throw VelmarError(QStringLiteral("The request to %1 was cancelled.").arg(shown(url)));
    // Plain http is not held back by a certificate authorities file that could not be used.
    if (url.scheme() == u"https" && !tlsProblem.isEmpty())
        throw VelmarError(tlsProblem);
    call->timeout = idleTimeout;
    call->proxyUser = proxyUser;
    call->proxyPassword = proxyPassword;
    call->authorities = authorities;
    call->authoritiesGeneration = authoritiesGeneration;
    // Made once, lazily, when setCaFile() was never called, so every call still gets a peer check
    // where one replaces libcurl's.
    if (!peerCheck && TlsPeerCheck::replacesLibraryCheck())
        peerCheck = std::make_shared<TlsPeerCheck>(QByteArray());
    call->peerCheck = peerCheck;
    // Null unless this thread keeps a driver of its own for this transport.
    Transfers::Driver *driver = waiter.driverFor(this);
    if (!driver) {
        if (!network) {
            network.emplace(mutex, aborted, rateLimit);
            drivers.push_back(&*network);
            // Each pass checks the stop flag under the lock, then steps with no deadline; the
            // destructor's wake-up makes a step return so the flag is seen.
            networkThread.emplace([this] {
                for (;;) {
                    {
                        std::lock_guard lock(mutex);
                        if (stopping)
                            return;
                    }
                    network->step(Clock::time_point::max(), [] { return false; });
                }
            });
            // Under the lock, which the thread takes before its first step, and before any
            // call is queued and asks the driver whether it is driven here.
            network->drive(networkThread->get_id());
        }
        driver = &*network;
    }
    driver->queue(call.get());
    std::unique_ptr<Request> request(new Request);
    request->d->transport = this;
    request->d->call = std::move(call);
    return request;
}

bool HttpTransport::Private::take(Call &call, QByteArray &bytes, QByteArray &coding)
{
    // The swap hands the caller the inbox and gives the call the caller's emptied buffer, so both
    // keep their allocations.
    bytes.resize(0); // keeps its room for the next swap
    std::lock_guard lock(mutex);
    std::swap(bytes, call.inbox);
    coding = call.inboxCoding;
    // A call paused because its inbox was full starts reading again once the inbox has been
    // emptied here.
    if (std::exchange(call.paused, false))
        call.driver->resume(&call);
    // Bytes may come together with false: the last piece arrives in the same swap that reports the
    // end.
    return !call.done;
}

void HttpTransport::Private::cancel(Call &call)
{
    std::lock_guard lock(mutex);
    call.driver->cancel(&call);
}

void HttpTransport::Private::release(Call &call)
{
    // The thread that drives the call ends it directly; waiting here would never return, since no
    // other thread steps this driver.
    if (call.driver->drivenHere()) {
        call.driver->endNow(&call);
        return;
    }
    std::unique_lock lock(mutex);
    call.driver->cancel(&call);
    // Another thread drives the call, so it is cancelled and this thread waits, under the shared
    // mutex, until that driver has marked it done.
    call.driver->released.wait(lock, [&call] { return call.done; });
}
