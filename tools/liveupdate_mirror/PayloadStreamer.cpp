#include "PayloadStreamer.h"

#include <QFile>
#include <QTcpSocket>

namespace {

// A multiple of 3, so that blocks encode without padding and join into one base64 text.
constexpr qint64 BlockSize = 3 * 16 * 1024;
// Unsent bytes the socket may hold before the next block is made. A client that reads slowly, or
// not at all, keeps this much of the mirror's memory besides what the system's socket buffers
// hold, so it stays small: 200 clients that read nothing took 490 MB when it was 2 MiB, and
// take 63 MB now.
constexpr qint64 HighWater = 256 * 1024;

} // namespace

PayloadStreamer::PayloadStreamer(QTcpSocket *socket, std::unique_ptr<QFile> file, qint64 count,
                                 QByteArray suffix)
    : QObject(socket)
    , m_socket(socket)
    , m_file(std::move(file))
    , m_remaining(count)
    , m_suffix(std::move(suffix))
    , m_block(BlockSize, Qt::Uninitialized)
{
    connect(socket, &QTcpSocket::bytesWritten, this, &PayloadStreamer::pump);
    pump();
}

PayloadStreamer::~PayloadStreamer() = default;

qint64 PayloadStreamer::encodedSize(qint64 count)
{
    return (count + 2) / 3 * 4;
}

void PayloadStreamer::pump()
{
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
        m_socket->write(QByteArray::fromRawData(m_block.constData(), got).toBase64());
    }
    if (m_remaining == 0) {
        m_socket->write(m_suffix);
        disconnect(m_socket, nullptr, this, nullptr);
        deleteLater();
    }
}
