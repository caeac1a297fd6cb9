#include "HttpTransport.h"

#include "platform/VelmarError.h"

#include <QEventLoop>
#include <QList>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSslConfiguration>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <array>
#include <atomic>
#include <exception>
#include <optional>

namespace {

// What QNetworkReply buffers before it stops reading from the socket: enough to keep a
// loopback transfer streaming, small enough to bound the client's memory.
constexpr qint64 ReadBufferSize = 1024 * 1024;
// Replies expected to be longer are held to it from their start; shorter ones, read whole as
// they come, take no more than this each.
constexpr qint64 LongReply = 4 * ReadBufferSize;
constexpr qint64 ReadPieceSize = 256 * 1024;

// Errors that QNetworkReply derives from an HTTP status; the reply itself did arrive.
bool isStatusError(QNetworkReply::NetworkError error)
{
    return (error >= QNetworkReply::ContentAccessDenied
            && error <= QNetworkReply::UnknownContentError)
           || (error >= QNetworkReply::InternalServerError
               && error <= QNetworkReply::UnknownServerError);
}

QString shown(const QUrl &url)
{
    return url.toDisplayString(QUrl::RemoveUserInfo);
}

// How many connections one access manager opens to a host at once (fixed in Qt 6.4), and how
// many managers a transport keeps, so that up to the most requests in flight a worker makes
// (LiveUpdateSettings::MaxConnections) each have a connection of their own.
constexpr int ConnectionsPerManager = 6;
constexpr int Managers = 3;

// The thread every request of one transport runs on. Its access managers live as long as
// the transport, so HTTP/1.1 connections (and TLS sessions) to a service are kept alive and
// reused from one request to the next instead of a connection and a thread per request.
class NetworkThread final : public QThread
{
public:
    NetworkThread()
    {
        setObjectName(QStringLiteral("live-update network"));
        start();
        m_ready.acquire();
    }

    ~NetworkThread() override
    {
        quit();
        wait();
    }

    // Live in this thread: use them only through calls queued to it.
    QNetworkAccessManager *manager(int index) const { return m_managers[index]; }

private:
    void run() override
    {
        std::array<QNetworkAccessManager, Managers> managers;
        for (int i = 0; i < Managers; ++i)
            m_managers[i] = &managers[i];
        m_ready.release();
        exec();
    }

    std::array<QNetworkAccessManager *, Managers> m_managers{};
    QSemaphore m_ready;
};

// One request. It lives in the network thread, where its reply's signals arrive and its body
// is handed to onData; the calling thread waits until done() and then reads the outcome.
class Call : public QObject
{
public:
    Call(QNetworkReply *reply, std::chrono::milliseconds timeout,
         const HttpTransport::DataHandler &onData, QEventLoop *waiter)
        : m_reply(reply)
        , m_onData(onData)
        , m_waiter(waiter)
        , m_buffer(ReadPieceSize, Qt::Uninitialized)
        , m_leastBytes(HttpTransport::LowSpeedLimit * timeout.count() / 1000)
    {
        m_idle.setSingleShot(true);
        m_idle.setInterval(timeout);
        connect(&m_idle, &QTimer::timeout, this, [this] {
            m_timedOut = true;
            m_reply->abort();
        });
        // A peer that sends a byte now and then keeps the idle timer going for ever; over
        // each idle timeout's length the reply must also bring a minimum of bytes. No bytes
        // at all are the idle timer's to report.
        m_speedCheck.setInterval(timeout);
        connect(&m_speedCheck, &QTimer::timeout, this, [this] {
            const qint64 moved = m_received - m_receivedBefore;
            m_receivedBefore = m_received;
            if (moved > 0 && moved < m_leastBytes) {
                m_tooSlow = true;
                m_reply->abort();
            }
        });
        const auto progress = [this] {
            m_idle.start();
        };
        connect(reply, &QNetworkReply::metaDataChanged, this, progress);
        connect(reply, &QNetworkReply::uploadProgress, this, progress);
        connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received) {
            m_received = received;
            m_idle.start();
        });
        connect(reply, &QNetworkReply::readyRead, this, [this] {
            m_idle.start();
            drain();
        });
        connect(reply, &QNetworkReply::finished, this, &Call::complete);
        m_idle.start();
        m_speedCheck.start();
        if (reply->isFinished())
            complete();
    }

    ~Call() override { delete m_reply; }

    // Thread-safe: the outcome below may be read once this is true.
    bool done() const { return m_done.load(std::memory_order_acquire); }

    // Queued to the network thread, from abort() on any thread.
    void cancel() { m_reply->abort(); }

    int status() const { return m_status; }
    const QByteArray &reason() const { return m_reason; }
    QNetworkReply::NetworkError error() const { return m_error; }
    const QString &errorString() const { return m_errorString; }
    const std::exception_ptr &failure() const { return m_failure; }
    bool timedOut() const { return m_timedOut; }
    bool tooSlow() const { return m_tooSlow; }

private:
    void complete()
    {
        if (done())
            return;
        m_idle.stop();
        m_speedCheck.stop();
        if (!m_failure && m_reply->error() == QNetworkReply::NoError)
            drain();
        m_status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        m_reason = m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
        m_error = m_reply->error();
        m_errorString = m_reply->errorString();
        m_done.store(true, std::memory_order_release);
        // Quits the caller's wait, or its wait that is about to start.
        QMetaObject::invokeMethod(m_waiter, &QEventLoop::quit, Qt::QueuedConnection);
    }

    void drain()
    {
        while (!m_failure && m_reply->bytesAvailable() > 0) {
            const qint64 size = m_reply->read(m_buffer.data(), m_buffer.size());
            if (size <= 0)
                return;
            try {
                m_onData(QByteArrayView(m_buffer.constData(), size));
            } catch (...) {
                // Exceptions must not cross the event loop: keep it for the caller to raise.
                m_failure = std::current_exception();
                m_reply->abort();
            }
        }
    }

    QNetworkReply *m_reply;
    const HttpTransport::DataHandler &m_onData;
    QEventLoop *m_waiter;
    QByteArray m_buffer;
    QTimer m_idle;
    QTimer m_speedCheck;
    const qint64 m_leastBytes;
    qint64 m_received = 0;
    qint64 m_receivedBefore = 0;
    std::exception_ptr m_failure;
    bool m_timedOut = false;
    bool m_tooSlow = false;
    int m_status = 0;
    QByteArray m_reason;
    QNetworkReply::NetworkError m_error = QNetworkReply::NoError;
    QString m_errorString;
    std::atomic<bool> m_done = false;
};

} // namespace

struct HttpTransport::Private
{
    Reply execute(const QUrl &url, const QByteArray *body, const QByteArray &soapAction,
                  const DataHandler &onData, qint64 expectedBytes);
    [[noreturn]] void throwCancelled(const QUrl &url) const;

    mutable QMutex mutex;
    std::unique_ptr<NetworkThread> network; // started by the first request
    bool aborted = false;
    QList<Call *> inFlight;
    std::array<int, Managers> managerLoad{}; // calls in flight on each manager
    std::chrono::milliseconds idleTimeout{std::chrono::seconds(60)};
    std::optional<QSslConfiguration> tls; // none: Qt's default, the system's authorities
    QString tlsProblem;                   // why the configured authorities cannot be used
};

HttpTransport::HttpTransport()
    : d(std::make_unique<Private>())
{
}

HttpTransport::~HttpTransport() = default;

std::chrono::milliseconds HttpTransport::idleTimeout() const
{
    QMutexLocker lock(&d->mutex);
    return d->idleTimeout;
}

void HttpTransport::setIdleTimeout(std::chrono::milliseconds timeout)
{
    QMutexLocker lock(&d->mutex);
    d->idleTimeout = timeout;
}

void HttpTransport::setCaFile(const QString &path)
{
    std::optional<QSslConfiguration> tls;
    QString problem;
    if (!path.isEmpty()) {
        tls = QSslConfiguration::defaultConfiguration();
        // Once certificates are added, Qt no longer loads the system's on demand: add them too.
        tls->addCaCertificates(QSslConfiguration::systemCaCertificates());
        if (!tls->addCaCertificates(path)) {
            problem = QStringLiteral("No certificate could be read from the certificate "
                                     "authorities file %1.")
                          .arg(path);
        }
    }
    QMutexLocker lock(&d->mutex);
    d->tls = std::move(tls);
    d->tlsProblem = problem;
}

void HttpTransport::abort()
{
    QMutexLocker lock(&d->mutex);
    d->aborted = true;
    // Queued to the network thread; the call's object lives until it has unregistered under
    // this lock, and Qt drops the event if the object is gone by then.
    for (Call *call : std::as_const(d->inFlight))
        QMetaObject::invokeMethod(
            call, [call] { call->cancel(); }, Qt::QueuedConnection);
}

bool HttpTransport::isAborted() const
{
    QMutexLocker lock(&d->mutex);
    return d->aborted;
}

HttpTransport::Reply HttpTransport::post(const QUrl &url, const QByteArray &soapAction,
                                         const QByteArray &body, const DataHandler &onData,
                                         qint64 expectedBytes)
{
    return d->execute(url, &body, soapAction, onData, expectedBytes);
}

QByteArray HttpTransport::get(const QUrl &url)
{
    QByteArray document;
    const Reply reply = d->execute(
        url, nullptr, QByteArray(), [&document](QByteArrayView bytes) { document.append(bytes); },
        0);
    if (reply.status != 200) {
        throw VelmarError(QStringLiteral("Reading %1 failed: HTTP %2 %3.")
                              .arg(shown(url))
                              .arg(reply.status)
                              .arg(QString::fromLatin1(reply.reason)));
    }
    return document;
}

void HttpTransport::Private::throwCancelled(const QUrl &url) const
{
    throw VelmarError(QStringLiteral("The request to %1 was cancelled.").arg(shown(url)));
}

HttpTransport::Reply HttpTransport::Private::execute(const QUrl &url, const QByteArray *body,
                                                     const QByteArray &soapAction,
                                                     const DataHandler &onData,
                                                     qint64 expectedBytes)
{
    // Other schemes would let an address read local files or resources.
    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https"))
        throw VelmarError(
            QStringLiteral("\"%1\" is not an http or https address.").arg(shown(url)));

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QByteArrayLiteral("Velmar live-update client"));
    if (body) {
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("text/xml; charset=utf-8"));
        request.setRawHeader(QByteArrayLiteral("SOAPAction"), soapAction);
    }

    QEventLoop waiter;
    Call *call = nullptr;
    QNetworkAccessManager *manager = nullptr;
    int managerIndex = 0;
    std::chrono::milliseconds timeout;
    {
        QMutexLocker lock(&mutex);
        if (aborted)
            throwCancelled(url);
        if (url.scheme() == u"https" && !tlsProblem.isEmpty())
            throw VelmarError(tlsProblem);
        if (tls)
            request.setSslConfiguration(*tls);
        timeout = idleTimeout;
        if (!network)
            network = std::make_unique<NetworkThread>();
        // The first manager with a connection to spare, so that few requests share one
        // manager's kept-alive connections; past them all, the least busy.
        const auto spare = std::find_if(managerLoad.begin(), managerLoad.end(),
                                        [](int load) { return load < ConnectionsPerManager; });
        managerIndex = int((spare != managerLoad.end()
                                ? spare
                                : std::min_element(managerLoad.begin(), managerLoad.end()))
                           - managerLoad.begin());
        ++managerLoad[managerIndex];
        manager = network->manager(managerIndex);
    }
    const auto unload = qScopeGuard([this, managerIndex] {
        QMutexLocker lock(&mutex);
        --managerLoad[managerIndex];
    });
    // Not under the lock: the network thread may be handing a reply to another caller's
    // onData, which may abort().
    QMetaObject::invokeMethod(
        manager,
        [&] {
            QNetworkReply *reply = body ? manager->post(request, *body) : manager->get(request);
            // What a long reply holds before it stops reading the socket. Qt 6.4 hands the
            // limit to the thread that reads the socket only as a change made once the request
            // has started there, which it does in an event queued by post(): set it after that
            // event, or that thread holds as much of a reply as arrives before it is read here.
            // Not for short replies: a change that reaches that thread as a reply ends makes it
            // close the connection instead of keeping it for the next request.
            if (expectedBytes > LongReply) {
                QMetaObject::invokeMethod(
                    reply, [reply] { reply->setReadBufferSize(ReadBufferSize); },
                    Qt::QueuedConnection);
            }
            call = new Call(reply, timeout, onData, &waiter);
        },
        Qt::BlockingQueuedConnection);
    Q_ASSERT(call);
    const auto release = qScopeGuard([this, call] {
        {
            QMutexLocker lock(&mutex);
            inFlight.removeOne(call);
        }
        QMetaObject::invokeMethod(
            call, [call] { delete call; }, Qt::BlockingQueuedConnection);
    });
    {
        QMutexLocker lock(&mutex);
        inFlight.append(call);
        // An abort() since the check above has not seen this call.
        if (aborted)
            QMetaObject::invokeMethod(
                call, [call] { call->cancel(); }, Qt::QueuedConnection);
    }

    // This thread's events go on meanwhile (a server in the same thread still answers).
    if (!call->done())
        waiter.exec(QEventLoop::ExcludeUserInputEvents);
    if (call->failure())
        std::rethrow_exception(call->failure());

    if (QMutexLocker lock(&mutex); aborted)
        throwCancelled(url);
    if (call->timedOut()) {
        throw VelmarError(QStringLiteral("The live-update service at %1 made no progress for %2 "
                                         "seconds.")
                              .arg(shown(url))
                              .arg(double(timeout.count()) / 1000.0));
    }
    if (call->tooSlow()) {
        throw VelmarError(QStringLiteral("The live-update service at %1 sent fewer than %2 bytes a "
                                         "second for %3 seconds.")
                              .arg(shown(url))
                              .arg(LowSpeedLimit)
                              .arg(double(timeout.count()) / 1000.0));
    }
    Reply result;
    result.status = call->status();
    result.reason = call->reason();
    const QNetworkReply::NetworkError error = call->error();
    if (error != QNetworkReply::NoError && !(result.status != 0 && isStatusError(error))) {
        if (result.status != 0) {
            throw VelmarError(QStringLiteral("The connection to %1 broke before the reply was "
                                             "complete: %2")
                                  .arg(shown(url), call->errorString()));
        }
        throw VelmarError(QStringLiteral("Cannot reach the live-update service at %1: %2")
                              .arg(shown(url), call->errorString()));
    }
    return result;
}
