#include "PayloadStreamer.h"

#include "GzipStream.h"
#include "ReplyCompression.h"

#include <QFile>
#include <QTcpSocket>

namespace {

using Clock = std::chrono::steady_clock;

// A multiple of 3, so that blocks encode without padding and join into one base64 text.
constexpr qint64 BlockSize = 3 * 16 * 1024;
// Unsent bytes the socket may hold before the next block is made. A client that reads slowly, or
// not at all, keeps this much of the mirror's memory besides what the system's socket buffers
// hold, so it stays small: 200 clients that read nothing took 490 MB when it was 2 MiB, and
// take 63 MB now.
constexpr qint64 HighWater = 256 * 1024;

} // namespace

PayloadStreamer::PayloadStreamer(QTcpSocket *socket, std::unique_ptr<QFile> file, qint64 count,
                                 QByteArray prefix, QByteArray suffix,
                                 ReplyCompression *compression, const QHostAddress &client)
    : QObject(socket)
    , m_socket(socket)
    , m_file(std::move(file))
    , m_remaining(count)
    , m_suffix(std::move(suffix))
    , m_block(BlockSize, Qt::Uninitialized)
    , m_compression(compression)
    , m_client(client)
{
    if (compression) {
        m_gzip = std::make_unique<GzipStream>();
        connect(socket, &QTcpSocket::bytesWritten, this, &PayloadStreamer::drained);
    }
    connect(socket, &QTcpSocket::bytesWritten, this, &PayloadStreamer::pump);
    send(prefix);
    pump();
}

PayloadStreamer::~PayloadStreamer() = default;

qint64 PayloadStreamer::encodedSize(qint64 count)
{
    return (count + 2) / 3 * 4;
}

void PayloadStreamer::pump()
{
    if (m_socket->bytesToWrite() == 0)
        m_waitingSince.reset(); // the socket took all it had: the mirror sets the pace
    while (m_remaining > 0 && m_socket->bytesToWrite() < HighWater) {
        const qint64 wanted = std::min(m_remaining, BlockSize);
        const qint64 got = m_file->read(m_block.data(), wanted);
        if (got != wanted) {
            // The file shrank or failed under us; the promised length can no longer be met.
            m_socket->abort();
            deleteLater();
            return;
        }
        m_remaining -= got;
        send(QByteArray::fromRawData(m_block.constData(), got).toBase64());
    }
    if (m_remaining == 0) {
        end();
        disconnect(m_socket, nullptr, this, nullptr);
        deleteLater();
    } else if (m_gzip && !m_waitingSince) {
        // The socket holds more than it has taken: from here on it sets the pace.
        m_waitingSince = Clock::now();
        m_drained = 0;
    }
}

void PayloadStreamer::send(QByteArrayView text)
{
    if (!m_gzip) {
        m_socket->write(text.data(), text.size());
        return;
    }
    m_coded.resize(0);
    const Clock::time_point start = Clock::now();
    const bool compress = m_compression->compressPiece(m_client, start);
    m_gzip->write(text, compress, m_coded);
    if (compress)
        m_compression->noteWork(Clock::now() - start, start);
    if (!m_coded.isEmpty())
        writeChunk(m_coded);
}

// One chunk of the chunked framing; an empty one would end the body.
void PayloadStreamer::writeChunk(const QByteArray &bytes)
{
    m_socket->write(QByteArray::number(bytes.size(), 16) + "\r\n");
    m_socket->write(bytes);
    m_socket->write("\r\n");
}

void PayloadStreamer::end()
{
    if (!m_gzip) {
        m_socket->write(m_suffix);
        return;
    }
    send(m_suffix);
    m_coded.resize(0);
    m_gzip->finish(m_coded);
    writeChunk(m_coded);
    m_socket->write("0\r\n\r\n");
}

void PayloadStreamer::drained(qint64 bytes)
{
    if (!m_waitingSince)
        return;
    m_drained += bytes;
    if (m_drained < ReplyCompression::DrainSample)
        return;
    const Clock::time_point now = Clock::now();
    m_compression->noteDrain(m_client, m_drained, now - *m_waitingSince, now);
    m_waitingSince = now;
    m_drained = 0;
}
