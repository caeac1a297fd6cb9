#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

// The HTTP side of the SOAP client: posts a request and hands the reply's body over as it
// arrives. Each call blocks the calling thread (running a local event loop on it), which is
// how the installer's worker uses it; several threads may each have a call in flight at once.
//
// The requests run on one network thread of the transport's own, started by the first request
// and ended with the transport, whose HTTP/1.1 connections (and TLS sessions) are kept alive
// and reused from one request to the next; up to 18 calls at once each get a connection.
//
// Three things end a call early, each with a VelmarError: no progress (no byte sent or received)
// for the idle timeout, a reply of fewer than LowSpeedLimit bytes a second over the idle
// timeout's length, and abort(), which any other thread may call while a call blocks.
// Aborting is final: every call in flight fails at once, and so does every later call on this
// transport, so that a cancelled installation cannot start another download in between.
//
// Redirects are not followed: a reply never sends the client to another URL.
class HttpTransport
{
public:
    using DataHandler = std::function<void(QByteArrayView)>;

    struct Reply
    {
        int status = 0;    // the HTTP status code
        QByteArray reason; // its reason phrase
    };

    // Bytes a second below which a reply that keeps trickling is ended.
    static constexpr qint64 LowSpeedLimit = 256;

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
    // too), on the network thread while this call blocks; an exception it raises aborts the
    // request and propagates. Failures of the transport itself (no connection, a dropped
    // connection, a timeout, an abort) raise VelmarError; an HTTP error status is returned for
    // the caller to judge, since a SOAP fault travels with one.
    // A reply the caller expects to be longer than a few megabytes (`expectedBytes`) holds no
    // more than a megabyte in memory from its start while `onData` is slower than the network;
    // others are read as they come, which a short reply needs to keep its connection for the
    // next request.
    Reply post(const QUrl &url, const QByteArray &soapAction, const QByteArray &body,
               const DataHandler &onData, qint64 expectedBytes = 0);

    // Fetches a document with GET; any status but 200 raises VelmarError.
    QByteArray get(const QUrl &url);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
