#include "DelayedPipe.h"

#include <QTcpSocket>

#include <algorithm>

namespace {

// How much is read or written at a time, and how much the receiving socket may hold unsent.
constexpr qint64 PieceSize = 64 * 1024;
constexpr qint64 UnsentLimit = 1024 * 1024;

} // namespace

DelayedPipe::DelayedPipe(QTcpSocket *from, QTcpSocket *to, Link &link, qint64 window,
                         Clock::time_point notBefore, QObject *parent)
    : QObject(parent)
    , m_from(from)
    , m_to(to)
    , m_link(link)
    , m_window(window)
    , m_notBefore(notBefore)
{
    // Qt's own buffer stays small, so that a full window leaves the bytes in the kernel's.
    from->setReadBufferSize(PieceSize);
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &DelayedPipe::deliver);
    connect(from, &QTcpSocket::readyRead, this, &DelayedPipe::take);
    connect(from, &QTcpSocket::disconnected, this, &DelayedPipe::end);
    connect(from, &QTcpSocket::errorOccurred, this, &DelayedPipe::end);
    connect(to, &QTcpSocket::bytesWritten, this, &DelayedPipe::deliver);
}

void DelayedPipe::take()
{
    while (m_held < m_window && m_from->bytesAvailable() > 0) {
        QByteArray bytes = m_from->read(std::min(m_window - m_held, PieceSize));
        if (bytes.isEmpty())
            break;
        m_held += bytes.size();
        const Clock::time_point due =
            std::max(m_link.send(bytes.size()), m_notBefore) + m_link.delay();
        m_pieces.push_back({due, std::move(bytes)});
    }
    deliver();
}

void DelayedPipe::end()
{
    if (m_ended)
        return;
    // What the sender wrote before it closed still travels, and the close after it; bytes a
    // full window keeps back are taken as room is made, and are due later than the close.
    m_ended = true;
    m_endDue = std::max(Clock::now(), m_notBefore) + m_link.delay();
    take();
}

void DelayedPipe::deliver()
{
    if (m_finished)
        return;
    const Clock::time_point now = Clock::now();
    while (!m_pieces.empty() && m_pieces.front().due <= now && m_to->bytesToWrite() < UnsentLimit) {
        m_held -= m_pieces.front().bytes.size();
        m_to->write(m_pieces.front().bytes);
        m_pieces.pop_front();
    }
    if (m_held < m_window && m_from->bytesAvailable() > 0) {
        take();
        return;
    }
    Clock::time_point next;
    if (!m_pieces.empty()) {
        next = m_pieces.front().due;
    } else if (m_ended) {
        next = m_endDue;
        if (next <= now) {
            m_finished = true;
            m_to->disconnectFromHost();
            emit finished();
            return;
        }
    } else {
        return;
    }
    // A piece that is due but not written waits for the receiver's bytesWritten instead.
    if (next > now)
        m_timer.start(std::chrono::ceil<std::chrono::milliseconds>(next - now));
}
