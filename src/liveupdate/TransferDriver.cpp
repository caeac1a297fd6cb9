#include "TransferDriver.h"

#include "HttpTransport.h"
#include "LiveUpdateSettings.h"
#include "ReplyDecoder.h"
#include "RequestWaiter.h"
#include "platform/TlsPeerCheck.h"

#include <algorithm>
#include <cstring>
#include <optional>

using namespace std::chrono_literals;

namespace Transfers {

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

namespace {

// libcurl's receive buffer: few reads where the network is fast, little memory per handle.
constexpr long ReceiveBuffer = 256 * 1024;
// Easy handles, and connections kept alive, for later calls: one for each call in flight is the
// most that is needed, and an installation has at most as many in flight as the setting allows,
// with a few more of its own (the listing, a proxy's login).
constexpr int CallsBesideTheFiles = 4;
constexpr size_t KeptHandles = LiveUpdateSettings::MaxConnections + CallsBesideTheFiles;
constexpr long KeptConnections = LiveUpdateSettings::MaxConnections + CallsBesideTheFiles;
// The longest a connection (through a proxy: with its tunnel) may take to be made, a good
// deal less than the idle timeout so that a proxy that does not answer is named as such.
constexpr std::chrono::milliseconds LongestConnect = 30s;
// The longest a step waits for the network; a request or a wake-up ends the wait at once.
constexpr std::chrono::milliseconds LongestWait = 10s;

// What a proxy answers a request it wants a login for: 407, or, from some proxies, to a login
// they do not accept, 401 (the service itself never asks for one).
bool isProxyRefusal(long status)
{
    return status == 407 || status == 401;
}

size_t onBody(char *data, size_t, size_t count, void *callPointer)
{
    auto *call = static_cast<Call *>(callPointer);
    if (isProxyRefusal(call->lastStatus) && !call->proxy.isEmpty()) {
        // The proxy's page, not the service's reply: the taker never sees it.
        call->proxyRefused = true;
        return 0;
    }
    // Bytes in a coding that was not offered would reach the reader as garbage.
    if (!call->contentCoding.isEmpty() && !ReplyDecoder::decodes(call->contentCoding))
        return 0;
    std::lock_guard lock(*call->mutex);
    if (call->inbox.size() >= HttpTransport::ReadAhead) {
        // libcurl keeps these bytes and offers them again once the taker has caught up.
        call->paused = true;
        call->watchdog->hold();
        return CURL_WRITEFUNC_PAUSE;
    }
    if (!call->driver->admit(call, qint64(count)))
        return CURL_WRITEFUNC_PAUSE; // offered again once the cap allows
    // The taker decodes what is coded, as it takes it; the cap and the watchdog count the
    // bytes as they crossed the network.
    call->inboxCoding = call->contentCoding;
    call->inbox.append(data, qsizetype(count));
    call->watchdog->progressed(qint64(count), Clock::now());
    call->waiter->wake();
    return count;
}

// The value of the header `line` when it is the header `name` (lower case, with its colon).
std::optional<QByteArrayView> headerValue(QByteArrayView line, QByteArrayView name)
{
    if (line.size() < name.size() || qstrnicmp(line.data(), name.data(), name.size()) != 0)
        return std::nullopt;
    return line.sliced(name.size()).trimmed();
}

size_t onHeader(char *data, size_t, size_t count, void *callPointer)
{
    auto *call = static_cast<Call *>(callPointer);
    const QByteArrayView line(data, qsizetype(count));
    if (line.startsWith("HTTP/")) {
        call->statusLine = line.toByteArray();
        const qsizetype code = line.indexOf(' ');
        call->lastStatus = code < 0 ? 0
                                    : line.sliced(code + 1)
                                          .first(std::min<qsizetype>(3, line.size() - code - 1))
                                          .toInt();
        // The headers of an interim reply or of a proxy's tunnel are not the reply's.
        call->etag.clear();
        call->contentCoding.clear();
    } else {
        // Most headers are told apart by their first letter, without a comparison.
        const char first = line.isEmpty() ? '\0' : char(line.front() | 0x20);
        if (first == 'e') {
            if (const auto value = headerValue(line, "etag:"))
                call->etag = value->toByteArray();
        } else if (first == 'c') {
            const auto value = headerValue(line, "content-encoding:");
            if (value && value->compare("identity", Qt::CaseInsensitive) != 0)
                call->contentCoding = value->toByteArray();
        }
    }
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

// The login for the call's proxy, should it ask for one.
void setProxyLogin(CURL *easy, const Call &call)
{
    if (!call.proxyUser.isEmpty()) {
        curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, call.proxyUser.constData());
        curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, call.proxyPassword.constData());
        curl_easy_setopt(easy, CURLOPT_PROXYAUTH, CURLAUTH_ANY);
    } else if (!call.proxy.contains('@')) {
        // An empty user and password: the signed-in user's own, for the methods that can use
        // them (SSPI on Windows, a Kerberos ticket elsewhere). Never Basic, which would send
        // them empty.
        curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, "");
        curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, "");
        curl_easy_setopt(easy, CURLOPT_PROXYAUTH, CURLAUTH_NEGOTIATE | CURLAUTH_NTLM);
    } else {
        // The login the system's setting holds in the proxy's address.
        curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, nullptr);
        curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, nullptr);
        curl_easy_setopt(easy, CURLOPT_PROXYAUTH, CURLAUTH_ANY);
    }
}

} // namespace

Driver::Driver(std::mutex &mutex, const bool &aborted, RateLimit &rateLimit)
    : m_mutex(mutex)
    , m_aborted(aborted)
    , m_rateLimit(rateLimit)
    , m_multi(curl_multi_init())
{
    if (!m_multi)
        throw std::bad_alloc();
    curl_multi_setopt(m_multi, CURLMOPT_MAXCONNECTS, KeptConnections);
}

Driver::~Driver()
{
    for (Call *call : m_running) {
        curl_multi_remove_handle(m_multi, call->handle->easy);
        delete call->handle;
    }
    m_spareHandles.clear();
    curl_multi_cleanup(m_multi);
}

void Driver::queue(Call *call)
{
    call->driver = this;
    // A step takes all that is queued at once: one wake-up is enough for them.
    if (m_queued.empty() && m_resuming.empty() && !drivenHere())
        wakeUp();
    m_queued.push_back(call);
}

void Driver::resume(Call *call)
{
    // The taker may catch up only after the call has ended, with no transfer left to go on
    // (endCall() drops the resumes queued before).
    if (call->done)
        return;
    if (m_queued.empty() && m_resuming.empty() && !drivenHere())
        wakeUp();
    m_resuming.push_back(call);
}

void Driver::cancel(Call *call)
{
    if (call->done || call->cancel)
        return;
    call->cancel = true;
    if (!drivenHere())
        wakeUp();
}

void Driver::wakeUp()
{
    curl_multi_wakeup(m_multi);
}

void Driver::step(Clock::time_point until, const std::function<bool()> &haveNews)
{
    std::vector<Call *> starting;
    std::vector<Call *> resumed;
    std::vector<Call *> ending;
    {
        std::lock_guard lock(m_mutex);
        starting.swap(m_queued);
        resumed.swap(m_resuming);
        for (Call *call : m_running) {
            if (call->cancel || m_aborted)
                ending.push_back(call);
        }
        for (Call *call : starting) {
            if (call->cancel || m_aborted)
                call->cancelled = true;
        }
    }
    std::optional<Clock::time_point> rateAllows;
    if (!m_ratePaused.empty()) {
        std::lock_guard lock(m_mutex);
        rateAllows = m_rateLimit.nextAllowance();
    }
    if (rateAllows && *rateAllows <= Clock::now()) {
        // Each is offered its bytes again; those the cap still holds back wait once more.
        for (Call *call : m_ratePaused) {
            call->ratePaused = false;
            if (std::find(resumed.begin(), resumed.end(), call) == resumed.end())
                resumed.push_back(call);
        }
        m_ratePaused.clear();
        rateAllows.reset();
    }
    for (Call *call : resumed) {
        call->watchdog->resume(Clock::now());
        curl_easy_pause(call->handle->easy, CURLPAUSE_CONT);
    }
    for (Call *call : ending) {
        {
            std::lock_guard lock(m_mutex);
            call->cancelled = true;
        }
        endCall(call, CURLE_OK);
    }
    for (Call *call : starting) {
        if (call->cancelled)
            endCall(call, CURLE_OK);
        else
            start(call);
    }

    int stillRunning = 0;
    curl_multi_perform(m_multi, &stillRunning);
    int left = 0;
    while (CURLMsg *message = curl_multi_info_read(m_multi, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        Call *call = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &call);
        endCall(call, message->data.result);
    }

    const Clock::time_point now = Clock::now();
    Clock::time_point wake = std::min(until, now + LongestWait);
    if (!m_ratePaused.empty()) {
        std::lock_guard lock(m_mutex);
        wake = std::min(wake, m_rateLimit.nextAllowance());
    }
    for (size_t i = 0; i < m_running.size();) {
        Call *call = m_running[i];
        const TransferWatchdog::Verdict verdict = call->watchdog->check(now);
        if (verdict == TransferWatchdog::Verdict::Fine) {
            wake = std::min(wake, call->watchdog->nextCheck());
            ++i;
            continue;
        }
        {
            std::lock_guard lock(m_mutex);
            call->timedOut = verdict == TransferWatchdog::Verdict::Idle;
            call->tooSlow = verdict == TransferWatchdog::Verdict::TooSlow;
        }
        endCall(call, CURLE_OK); // takes it out of `m_running`
    }
    {
        // What was queued meanwhile comes first; the network can wait.
        std::lock_guard lock(m_mutex);
        if (!m_queued.empty() || !m_resuming.empty())
            return;
    }
    if (haveNews())
        return;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(wake - now);
    curl_multi_poll(m_multi, nullptr, 0, int(std::clamp(wait, 0ms, LongestWait).count()), nullptr);
}

bool Driver::admit(Call *call, qint64 bytes)
{
    if (m_rateLimit.rate() == 0 || m_rateLimit.take(bytes, Clock::now()))
        return true;
    // Held up by us, not by the peer: no verdict on its speed meanwhile.
    call->ratePaused = true;
    call->watchdog->hold();
    m_ratePaused.push_back(call);
    return false;
}

void Driver::endNow(Call *call)
{
    {
        std::lock_guard lock(m_mutex);
        if (call->done)
            return;
        call->cancelled = true;
        m_queued.erase(std::remove(m_queued.begin(), m_queued.end(), call), m_queued.end());
    }
    endCall(call, CURLE_OK);
}

// None when libcurl cannot make one.
std::unique_ptr<Handle> Driver::takeHandle()
{
    if (!m_spareHandles.empty()) {
        std::unique_ptr<Handle> handle = std::move(m_spareHandles.back());
        m_spareHandles.pop_back();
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

void Driver::start(Call *call)
{
    std::unique_ptr<Handle> handle = takeHandle();
    if (!handle) {
        endCall(call, CURLE_OUT_OF_MEMORY);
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
    // Only where there is a proxy: the options cost every request some work.
    if (!call->proxy.isEmpty())
        setProxyLogin(easy, *call);
    curl_easy_setopt(
        easy, CURLOPT_CONNECTTIMEOUT_MS,
        long(
            std::clamp<std::chrono::milliseconds>(call->timeout / 2, 1ms, LongestConnect).count()));
    if (call->post) {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(call->body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, call->body.constData());
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, call);
    if (!call->peerCheck && handle->authoritiesGeneration != call->authoritiesGeneration) {
        // Copied once per handle rather than for every request.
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
    call->statusLine.clear();
    call->lastStatus = 0;
    call->handle = handle.release();
    m_running.push_back(call);
    const CURLMcode added = curl_multi_add_handle(m_multi, easy);
    if (added != CURLM_OK) {
        std::strncpy(call->handle->error, curl_multi_strerror(added), CURL_ERROR_SIZE - 1);
        endCall(call, CURLE_FAILED_INIT);
    }
}

// Ends the driver's part in a call; its owner may let it go as soon as it sees `done`.
void Driver::endCall(Call *call, CURLcode result)
{
    int status = 0;
    long connectStatus = 0; // of a proxy's tunnel
    QString detail;
    QString refusal = call->peerRefusal;
    if (Handle *handle = call->handle) {
        long code = 0;
        curl_easy_getinfo(handle->easy, CURLINFO_RESPONSE_CODE, &code);
        status = int(code);
        curl_easy_getinfo(handle->easy, CURLINFO_HTTP_CONNECTCODE, &connectStatus);
        if (result != CURLE_OK)
            detail =
                QString::fromUtf8(handle->error[0] ? handle->error : curl_easy_strerror(result));
        curl_multi_remove_handle(m_multi, handle->easy);
        m_running.erase(std::find(m_running.begin(), m_running.end(), call));
        m_ratePaused.erase(std::remove(m_ratePaused.begin(), m_ratePaused.end(), call),
                           m_ratePaused.end());
        call->handle = nullptr;
        if (m_spareHandles.size() < KeptHandles)
            m_spareHandles.emplace_back(handle);
        else
            delete handle;
    }
    // The reason phrase of the status line whose code counts (interim replies come first).
    const QByteArray statusLine = call->statusLine.trimmed();
    const qsizetype afterVersion = statusLine.indexOf(' ');
    const qsizetype afterCode = afterVersion < 0 ? -1 : statusLine.indexOf(' ', afterVersion + 1);
    const QByteArray reason = afterCode < 0 ? QByteArray() : statusLine.mid(afterCode + 1);

    const bool proxied = !call->proxy.isEmpty();
    const bool proxyRefused =
        proxied && (call->proxyRefused || isProxyRefusal(status) || isProxyRefusal(connectStatus));
    if (isProxyRefusal(connectStatus))
        status = int(connectStatus);
    // Through an http proxy the only connection made is the proxy's; a tunnel the proxy did
    // not make has a status of its own.
    const bool proxyUnreachable =
        proxied && status == 0 && connectStatus == 0
        && (result == CURLE_COULDNT_RESOLVE_PROXY || result == CURLE_COULDNT_CONNECT
            || result == CURLE_OPERATION_TIMEDOUT);

    std::lock_guard lock(m_mutex);
    m_resuming.erase(std::remove(m_resuming.begin(), m_resuming.end(), call), m_resuming.end());
    call->proxyRefused = proxyRefused;
    call->proxyUnreachable = proxyUnreachable;
    call->result = result;
    call->refusal = std::move(refusal);
    call->status = status;
    call->reason = reason;
    call->detail = detail;
    call->done = true;
    call->waiter->wake();
    released.notify_all();
}

} // namespace Transfers
