#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// One HTTP/1.x request as the mirror reads it.
struct HttpRequest
{
    QByteArray method;
    QByteArray target;  // as sent: a path with its query, or an absolute URL
    QByteArray version; // "HTTP/1.1" or "HTTP/1.0"
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The first header of this name (any case), or a null array.
    QByteArray header(QByteArrayView name) const;
    // Whether the client wants the connection kept for another request.
    bool keepsAlive() const;
    // Whether the client takes a reply in gzip: its Accept-Encoding names gzip with a weight
    // above nought, or leaves it to "*".
    bool acceptsGzip() const;
};

// A request that is refused without reading on: the status that answers it and why. The
// connection ends after the answer, since where the next request would begin is not known.
struct HttpRefusal
{
    int status = 400;
    QString text;
};

// Reads the requests of one connection from its bytes as they arrive, pipelined ones too. The
// requests of the live-update contract are small, so a request whose head or body is larger
// than the bounds below is refused as soon as that shows: a body by its Content-Length before
// any of it is read, a chunked one as its chunks pass the bound. What the reader holds is thus
// bounded too.
class HttpRequestReader
{
public:
    static constexpr qsizetype MaxHeadSize = 16 * 1024;
    static constexpr qsizetype MaxBodySize = 1024 * 1024;

    // Takes the connection's next bytes; call next() after each, so that they are read on.
    // Raises HttpRefusal when they cannot all be held.
    void append(QByteArrayView bytes);
    // The next complete request, or nothing until more bytes have arrived. Raises HttpRefusal.
    std::optional<HttpRequest> next();
    // Whether some bytes of a request that is not complete yet have arrived.
    bool inRequest() const { return !m_buffer.isEmpty(); }
    // Whether those bytes still lack the end of the request's head, as far as next() has read.
    bool inHead() const { return inRequest() && !m_head; }

private:
    void readHead(qsizetype headEnd);
    // Scans the chunked body from m_bodyPos; true when it is complete.
    bool readChunks();
    HttpRequest take(qsizetype end);

    QByteArray m_buffer;
    qsizetype m_scanned = 0;           // where the search for the head's end goes on
    std::optional<HttpRequest> m_head; // the request whose body is awaited
    qsizetype m_bodyPos = 0;           // where the body, or its next chunk, begins
    qint64 m_contentLength = -1;       // -1: chunked
};
