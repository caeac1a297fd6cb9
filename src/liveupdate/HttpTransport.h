#pragma once

#include "ProxySetting.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

class RequestWaiter;
namespace Transfers {
class Driver;
}

// The HTTP side of the SOAP client, on libcurl: posts requests and hands their replies' bodies
// over as they arrive. A thread may keep many requests in flight (start()) and take what has
// arrived of each as it comes, or make one request at a time and block until it is done
// (post()); several threads may do so at once.
//
// A network thread of the transport's own, started by the first request that needs it and
// ended with the transport, drives the transfers; a thread that keeps many requests in flight
// may drive its own instead, while it waits for them (RequestWaiter), and needs no other
// thread in between. Connections (and TLS sessions) are kept alive and reused from one
// request to the next, one for each request in flight. The bodies are taken on the thread
// that started the requests; at most ReadAhead bytes of a reply are read ahead of its taker,
// and the rest waits with the peer.
//
// Three things end a call early, each with a VelmarError: no progress for the idle timeout, a
// reply that trickles in below the least speed (TransferWatchdog), and abort(), which any
// other thread may call while a call blocks. Aborting is final: every call in flight fails at
// once, and so does every later call on this transport, so that a cancelled installation
// cannot start another download in between.
//
// Requests go through the proxy the system's settings name (systemProxyFor), unless told
// otherwise (setProxy). A proxy that wants a login, or that cannot be reached, ends a call with
// a ProxyFailure. Redirects are not followed: a reply never sends the client to another URL.
class HttpTransport
{
public:
    using DataHandler = std::function<void(QByteArrayView)>;

    struct Reply
    {
        int status = 0;    // the HTTP status code
        QByteArray reason; // its reason phrase
        QByteArray etag;   // its ETag header as sent (quotes and all), empty when none came
    };

    // One request in flight, to be used by the thread that started it; it must end before its
    // transport and its waiter do.
    class Request
    {
    public:
        // Ends the request if it is still in flight.
        ~Request();
        Request(const Request &) = delete;
        Request &operator=(const Request &) = delete;

        // Puts what has arrived of the reply's body since the last call in `bytes`, in place
        // of what it held, decoded when it came compressed (at most ReadAhead bytes of it at a
        // time). Returns false once the request is over and nothing more will come.
        bool take(QByteArray &bytes);
        // Once take() has returned false: the reply. Failures of the transport itself (no
        // connection, a dropped connection, a timeout, a cancel or an abort) raise
        // VelmarError, and so does a body in a coding that was not asked for, or that does not
        // decode; an HTTP error status is returned for the caller to judge, since a SOAP
        // fault travels with one.
        Reply reply() const;
        // Ends the request early: take() returns false soon, and reply() raises.
        void cancel();

    private:
        friend class HttpTransport;
        Request();
        struct Private;
        std::unique_ptr<Private> d;
    };

    // What a reply may hold in memory before the handler has taken it.
    static constexpr qsizetype ReadAhead = 1024 * 1024;

    HttpTransport();
    ~HttpTransport();
    HttpTransport(const HttpTransport &) = delete;
    HttpTransport &operator=(const HttpTransport &) = delete;

    std::chrono::milliseconds idleTimeout() const;
    void setIdleTimeout(std::chrono::milliseconds timeout);

    // Certificate authorities trusted for https besides the system's: the PEM certificates in
    // `path`, none when it is empty. A file that holds none fails every later https request.
    void setCaFile(const QString &path);

    // Which proxy the requests started from now on go through.
    void setProxy(const ProxySetting &proxy);
    // The login for a proxy that asks for one, for the requests started from now on: Basic,
    // Digest, NTLM or Negotiate, whichever the proxy offers that is safest. Without a user, the
    // signed-in user's own (NTLM and Negotiate on Windows, Kerberos elsewhere), where the proxy
    // takes it. Thread-safe.
    void setProxyLogin(const QString &user, const QString &password);

    // A cap on the bytes a second that all of this transport's replies bring together,
    // averaged over a few seconds; 0 (the default) sets none. Thread-safe.
    void setRateLimit(qint64 bytesPerSecond);

    // Thread-safe.
    void abort();

    // Starts a SOAP request; `waiter` is woken whenever it has news. Raises VelmarError at once
    // for an address that is not http or https, and after abort().
    std::unique_ptr<Request> start(const QUrl &url, const QByteArray &soapAction,
                                   const QByteArray &body, RequestWaiter &waiter);

    // Posts a SOAP request and blocks until its reply is complete. `onData` gets the body of
    // whatever reply comes (an HTTP error's too), in pieces of any size, on this thread; an
    // exception it raises ends the request and propagates. Failures as Request::reply().
    Reply post(const QUrl &url, const QByteArray &soapAction, const QByteArray &body,
               const DataHandler &onData);

    // Fetches a document with GET; any status but 200 raises VelmarError.
    QByteArray get(const QUrl &url);

private:
    friend class RequestWaiter;
    // A driver of this transport's requests for a thread that moves its own on; dropped with
    // dropDriver() before it goes.
    std::unique_ptr<Transfers::Driver> newDriver();
    void dropDriver(Transfers::Driver *driver);
    // What tells this transport apart in RequestWaiter::driverFor().
    const void *key() const;

    // Hands the reply's body to `onData` as it arrives and returns the reply once it is whole.
    static Reply readToEnd(Request &request, RequestWaiter &waiter, const DataHandler &onData);

    struct Private;
    std::unique_ptr<Private> d;
};
