/*
 * Reads HTTP/1.x requests from a connection's bytes as they arrive. append() stores the bytes, and
 * next() looks for the end of the head and hands it to readHead(). readHead() parses the request
 * line and headers and settles how the body is framed. The body is then cut by Content-Length or
 * decoded chunk by chunk in readChunks(), and take() hands out the request and resets the state
 * for a pipelined one behind it. Any malformed or oversized input is thrown as an HttpRefusal by
 * refuse().
 */
#include "HttpRequestReader.h"

namespace {

constexpr qsizetype MaxChunkLineSize = 1024;

[[noreturn]] void refuse(int status, const QString &text)
{
    throw HttpRefusal{status, text};
}

// Empty text is no token; control bytes, space, DEL and above, and the separator characters each
// fail it.
bool isToken(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        if (c <= ' ' || c >= 0x7f || QByteArrayView("()<>@,;:\\\"/[]?={}").contains(c))
            return false;
    }
    return true;
}

// A decimal size without sign, blanks or overflow, or -1.
qint64 decimalSize(QByteArrayView text)
{
    // At most 18 digits, so value * 10 cannot overflow a qint64: the largest accepted,
    // 999999999999999999, is below 2^63.
    if (text.isEmpty() || text.size() > 18)
        return -1;
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

qint64 hexSize(QByteArrayView text)
{
    // Fifteen hex digits fill at most 60 bits, so any accepted value fits and is positive; a sign
    // in front is refused as well.
    if (text.isEmpty() || text.size() > 15)
        return -1;
    bool ok = false;
    const qint64 value = text.toByteArray().toLongLong(&ok, 16);
    return ok && value >= 0 && !text.startsWith('+') && !text.startsWith('-') ? value : -1;
}

} // namespace

// The first match in order wins, so a repeated header yields its first value.
QByteArray HttpRequest::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return QByteArray();
}

// close wins over keep-alive: "Connection: keep-alive, close" gives false. Without either option,
// HTTP/1.1 keeps the connection and HTTP/1.0 does not.
bool HttpRequest::keepsAlive() const
{
    bool close = false;
    bool keepAlive = false;
    for (const auto &[key, value] : headers) {
        if (key.compare("Connection", Qt::CaseInsensitive) != 0)
            continue;
        for (const QByteArray &option : value.split(',')) {
            close = close || option.trimmed().compare("close", Qt::CaseInsensitive) == 0;
            keepAlive =
                keepAlive || option.trimmed().compare("keep-alive", Qt::CaseInsensitive) == 0;
        }
    }
    return !close && (version == "HTTP/1.1" || keepAlive);
}

bool HttpRequest::acceptsGzip() const
{
    bool star = false;
    for (const auto &[key, value] : headers) {
        if (key.compare("Accept-Encoding", Qt::CaseInsensitive) != 0)
            continue;
        for (const QByteArray &item : value.split(',')) {
            const QList<QByteArray> parts = item.split(';');
            const QByteArray coding = parts.front().trimmed().toLower();
            double weight = 1;
            for (qsizetype i = 1; i < parts.size(); ++i) {
                const QByteArray parameter = parts[i].trimmed().toLower();
                if (parameter.startsWith("q="))
                    weight = parameter.mid(2).toDouble();
            }
            if (coding == "gzip" || coding == "x-gzip")
                return weight > 0;
            if (coding == "*")
                star = weight > 0;
        }
    }
    return star;
}

void HttpRequestReader::append(QByteArrayView bytes)
{
    // The connection hands over each complete request before it reads on, so more than two
    // requests of the largest size at once is no client of this contract.
    if (m_buffer.size() + bytes.size() > 2 * (MaxHeadSize + MaxBodySize))
        refuse(413, QStringLiteral("The request is larger than %1 bytes.").arg(MaxBodySize));
    // The bound here is 2 * (16384 + 1048576) = 2129920 bytes held at once.
    m_buffer.append(bytes);
}

std::optional<HttpRequest> HttpRequestReader::next()
{
    // m_head is set only while a head is parsed and its body is awaited.
    if (!m_head) {
        // Blank lines before a request are allowed, and skipped.
        qsizetype start = 0;
        while (start + 1 < m_buffer.size() && m_buffer[start] == '\r'
               && m_buffer[start + 1] == '\n')
            start += 2;
        if (start > 0) {
            m_buffer.remove(0, start);
            // The buffer moved left by start bytes, so the scan position moves with it.
            m_scanned = std::max<qsizetype>(0, m_scanned - start);
        }
        // The search resumes three bytes before the old end, so a terminator split across two
        // appends is still found.
        const qsizetype headEnd =
            m_buffer.indexOf("\r\n\r\n", std::max<qsizetype>(0, m_scanned - 3));
        if (headEnd < 0) {
            m_scanned = m_buffer.size();
            if (m_buffer.size() > MaxHeadSize)
                refuse(
                    431,
                    QStringLiteral("The request's head is larger than %1 bytes.").arg(MaxHeadSize));
            return std::nullopt;
        }
        // The head ends, but too late; 16384 bytes including its CRLFCRLF is the limit.
        if (headEnd + 4 > MaxHeadSize)
            refuse(431,
                   QStringLiteral("The request's head is larger than %1 bytes.").arg(MaxHeadSize));
        readHead(headEnd);
    }
    // readHead leaves 0 when no length header was sent, so such a request is taken at once.
    if (m_contentLength >= 0) {
        if (m_buffer.size() - m_bodyPos < m_contentLength)
            return std::nullopt;
        m_head->body = m_buffer.mid(m_bodyPos, m_contentLength);
        // Only the request's own bytes are removed; pipelined bytes after it stay for the next
        // call.
        return take(m_bodyPos + m_contentLength);
    }
    if (!readChunks())
        return std::nullopt;
    return take(m_bodyPos);
}

void HttpRequestReader::readHead(qsizetype headEnd)
{
    // Lines are split on LF and each loses a trailing CR, so a bare LF within the head passes,
    // though the head must end with CRLFCRLF.
    const QList<QByteArray> lines = m_buffer.left(headEnd).split('\n');
    HttpRequest request;
    const QList<QByteArray> parts =
        lines.first().chopped(lines.first().endsWith('\r') ? 1 : 0).split(' ');
    // A doubled space yields an extra empty part: "GET  / HTTP/1.1" splits into four and is
    // refused.
    if (parts.size() != 3 || !isToken(parts[0]) || parts[1].isEmpty())
        refuse(400, QStringLiteral("The request line is malformed."));
    request.method = parts[0];
    request.target = parts[1];
    request.version = parts[2];
    if (request.version != "HTTP/1.1" && request.version != "HTTP/1.0")
        refuse(505, QStringLiteral("Only HTTP/1.0 and HTTP/1.1 are spoken here."));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
        const qsizetype colon = line.indexOf(':');
        // A missing colon, one at the start, or a name with a blank before the colon ("Host :") is
        // refused.
        if (colon <= 0 || !isToken(QByteArrayView(line).first(colon)))
            refuse(400, QStringLiteral("A header line of the request is malformed."));
        request.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }

    // Framing that two readers could understand differently is refused, not guessed.
    QByteArray length;
    bool chunked = false;
    for (const auto &[key, value] : request.headers) {
        if (key.compare("Content-Length", Qt::CaseInsensitive) == 0) {
            // Repeats of one same length are accepted; only differing values are refused.
            if (!length.isNull() && length != value)
                refuse(400, QStringLiteral("The request has two different lengths."));
            length = value;
        } else if (key.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) {
            // Only one Transfer-Encoding header, exactly "chunked", is accepted; a second one is
            // refused even if it repeats it.
            if (chunked || value.compare("chunked", Qt::CaseInsensitive) != 0)
                refuse(501, QStringLiteral("The transfer coding \"%1\" is not supported.")
                                .arg(QString::fromLatin1(value)));
            chunked = true;
        }
    }
    if (chunked && !length.isNull())
        refuse(400, QStringLiteral("The request has both a length and a transfer coding."));
    if (chunked) {
        m_contentLength = -1;
    } else if (length.isNull()) {
        m_contentLength = 0;
    } else {
        m_contentLength = decimalSize(length);
        if (m_contentLength < 0)
            refuse(400, QStringLiteral("The request's length \"%1\" is not a number.")
                            .arg(QString::fromLatin1(length)));
        if (m_contentLength > MaxBodySize)
            refuse(413,
                   QStringLiteral("The request's body is larger than %1 bytes.").arg(MaxBodySize));
    }
    m_head = std::move(request);
    // The body starts after the four bytes of CRLFCRLF.
    m_bodyPos = headEnd + 4;
}

bool HttpRequestReader::readChunks()
{
    for (;;) {
        // m_bodyPos always marks the next chunk-size line, since decoded chunks are cut out of the
        // buffer below.
        const qsizetype lineEnd = m_buffer.indexOf("\r\n", m_bodyPos);
        if (lineEnd < 0) {
            // The line is refused as soon as it is sure to be too long however the bytes
            // arrive: a CR at the end may be the start of its line end.
            const qsizetype atLeast =
                m_buffer.size() - m_bodyPos - (m_buffer.endsWith('\r') ? 1 : 0);
            if (atLeast > MaxChunkLineSize)
                refuse(400, QStringLiteral("A chunk of the request is malformed."));
            return false;
        }
        if (lineEnd - m_bodyPos > MaxChunkLineSize)
            refuse(400, QStringLiteral("A chunk of the request is malformed."));
        QByteArrayView line = QByteArrayView(m_buffer).sliced(m_bodyPos, lineEnd - m_bodyPos);
        // Chunk extensions after ';' are ignored.
        if (const qsizetype extension = line.indexOf(';'); extension >= 0)
            line = line.first(extension);
        const qint64 size = hexSize(line.trimmed());
        if (size < 0)
            refuse(400, QStringLiteral("A chunk of the request is malformed."));
        if (size == 0) {
            // The last chunk; its trailer lines, if any, end with an empty line.
            // The trailer is bounded as a head is, whether it came at once or a byte at a time:
            // from the last chunk's line end to the empty line's, at most MaxHeadSize bytes.
            const qsizetype trailerEnd = m_buffer.indexOf("\r\n\r\n", lineEnd);
            // Without the empty line yet, the smallest size the trailer can still have is counted:
            // its end could begin as soon as three bytes before the buffer's end. For "0\r\n\r\n"
            // with no trailer, trailerEnd equals lineEnd and the size is 4.
            const qsizetype trailerSize =
                trailerEnd < 0 ? m_buffer.size() - lineEnd + 1 : trailerEnd + 4 - lineEnd;
            if (trailerSize > MaxHeadSize)
                refuse(431, QStringLiteral("The request's trailer is too large."));
            if (trailerEnd < 0)
                return false;
            // take() then removes the head and the trailer together.
            m_bodyPos = trailerEnd + 4;
            return true;
        }
        // Written as a subtraction so that body size plus chunk size cannot overflow.
        if (size > MaxBodySize - m_head->body.size())
            refuse(413,
                   QStringLiteral("The request's body is larger than %1 bytes.").arg(MaxBodySize));
        const qsizetype dataStart = lineEnd + 2;
        // The data and its closing CRLF must both have arrived.
        if (m_buffer.size() < dataStart + size + 2)
            return false;
        if (QByteArrayView(m_buffer).sliced(dataStart + size, 2) != "\r\n")
            refuse(400, QStringLiteral("A chunk of the request is malformed."));
        m_head->body.append(QByteArrayView(m_buffer).sliced(dataStart, size));
        // The decoded part moves out of the buffer, so the reader holds each byte once.
        m_buffer.remove(m_bodyPos, dataStart + size + 2 - m_bodyPos);
    }
}

HttpRequest HttpRequestReader::take(qsizetype end)
{
    // The state is reset so the next next() call scans a fresh head from the start of what
    // remains.
    HttpRequest request = std::move(*m_head);
    m_head.reset();
    m_buffer.remove(0, end);
    m_scanned = 0;
    m_bodyPos = 0;
    m_contentLength = -1;
    return request;
}
