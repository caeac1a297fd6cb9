#pragma once

#include "Link.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <deque>

class QTcpSocket;

// One direction of a proxied connection: what arrives on `from` goes over `link` and is written to
// `to` when the link delivers it, and the end of `from` reaches `to` the link's delay later as a
// close, after the last byte.
//
// A link holds only so much: at most `window` bytes wait here, in flight or for a slow link's
// turn, and `from` is not read (so that TCP slows its sender down) until some of them have gone
// on.
class DelayedPipe : public QObject
{
    Q_OBJECT

public:
    using Clock = Link::Clock;

    // Nothing reaches `to` sooner than the link's delay after `notBefore`, however early it was
    // sent: the wait of a connection's set-up.
    DelayedPipe(QTcpSocket *from, QTcpSocket *to, Link &link, qint64 window,
                Clock::time_point notBefore, QObject *parent);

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
    Link &m_link;
    qint64 m_window;
    Clock::time_point m_notBefore;
    std::deque<Piece> m_pieces;
    qint64 m_held = 0;
    bool m_ended = false;       // `from` has closed
    Clock::time_point m_endDue; // when its close reaches `to`
    bool m_finished = false;
    QTimer m_timer;
};
