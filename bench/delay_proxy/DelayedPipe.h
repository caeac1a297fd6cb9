#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <deque>

class QTcpSocket;

// One direction of a proxied connection: what arrives on `from` is written to `to` a fixed
// delay later, as a link of that latency would deliver it, and the end of `from` reaches `to`
// the same delay later as a close.
//
// A link holds only so much in flight: at most Window bytes wait here, and `from` is not read
// (so that TCP slows its sender down) until some of them have gone on.
class DelayedPipe : public QObject
{
    Q_OBJECT

public:
    using Clock = std::chrono::steady_clock;

    // Nothing is delivered before `notBefore`, however early it arrived: the wait of a
    // connection's set-up.
    DelayedPipe(QTcpSocket *from, QTcpSocket *to, std::chrono::milliseconds delay,
                Clock::time_point notBefore, QObject *parent);

    static constexpr qint64 Window = 4 * 1024 * 1024;

signals:
    // The close has been passed on: nothing more goes this way.
    void finished();

private:
    struct Piece
    {
        Clock::time_point due;
        QByteArray bytes;
    };

    void take();
    void end();
    void deliver();

    QTcpSocket *m_from;
    QTcpSocket *m_to;
    std::chrono::milliseconds m_delay;
    Clock::time_point m_notBefore;
    std::deque<Piece> m_pieces;
    qint64 m_held = 0;
    bool m_ended = false;       // `from` has closed
    Clock::time_point m_endDue; // when its close reaches `to`
    bool m_finished = false;
    QTimer m_timer;
};
