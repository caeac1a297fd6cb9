#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

// The HTTP side of the SOAP client, on libcurl: posts a request and hands the reply's body
// over as it arrives. Each call blocks the calling thread, which runs a local event loop
// meanwhile (a server living in that thread still answers); several threads may each have a
// call in flight at once.
//
// One network thread of the transport's own, started by the first request and ended with the
// transport, drives every transfer. Its connections (and TLS sessions) are kept alive and
// reused from one request to the next, one for each call in flight. The body is handed to the
// caller's handler on the calling thread, so that decoding and writing one piece overlaps
// with receiving the next; the network thread reads at most ReadAhead bytes ahead of the
// handler and leaves the rest with the peer.
//
// Three things end a call early, each with a VelmarError: no progress for the idle timeout, a
// reply that trickles in below the least speed (TransferWatchdog), and abort(), which any
// other thread may call while a call blocks. Aborting is final: every call in flight fails at
// once, and so does every later call on this transport, so that a cancelled installation
// cannot start another download in between.
//
// Requests go through the proxy the system's settings name (system_proxy_for). Redirects are
// not followed: a reply never sends the client to another URL.
class HttpTransport
{
public:
    using DataHandler = std::function<void(QByteArrayView)>;

    struct Reply
    {
        int status = 0;    // the HTTP status code
        QByteArray reason; // its reason phrase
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

    // Thread-safe.
    void abort();
    bool isAborted() const;

    // Posts a SOAP request. `onData` gets the body of whatever reply comes (an HTTP error's
    // too), in pieces of any size, on this thread while the call blocks; an exception it
    // raises ends the request and propagates. Failures of the transport itself (no connection,
    // a dropped connection, a timeout, an abort) raise VelmarError; an HTTP error status is
    // returned for the caller to judge, since a SOAP fault travels with one.
    Reply post(const QUrl &url, const QByteArray &soapAction, const QByteArray &body,
               const DataHandler &onData);

    // Fetches a document with GET; any status but 200 raises VelmarError.
    QByteArray get(const QUrl &url);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
