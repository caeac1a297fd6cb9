#pragma once

#include <QHash>
#include <QHostAddress>

#include <chrono>

struct HttpRequest;

// Which replies the mirror compresses: those to clients that ask for gzip over a link slow
// enough that the bytes it saves are worth more than the time it takes. On loopback or a LAN the
// link outpaces both ends, and compressing would only slow them down.
//
// What each client's link is like is learnt from its connections, and shared by all of them,
// so that a client's new connections start right: a client that sends its next request within
// a couple of milliseconds of a reply, or that takes a reply's bytes fast, is near; one that
// takes them slowly, far. Until a client's link is known, its replies go out as gzip that is only
// stored, which costs about a copy, and pieces of them are compressed as soon as the link shows
// itself to be slow. Compressing never takes more than half of the mirror's time:
// past that, pieces are stored.
class ReplyCompression
{
public:
    using Clock = std::chrono::steady_clock;

    enum class Mode {
        Auto,   // as the link calls for
        Always, // every reply to a client that asks, however near
        Off,    // never
    };

    // A reply's bytes the socket must have taken while they waited for it before its speed
    // says anything about the link.
    static constexpr qint64 DrainSample = 256 * 1024;
    // A connection that takes bytes faster than this (100 Mbit/s) is on a link that needs no
    // compression: with a few of them, more than the compressor keeps up with.
    static constexpr qint64 FastDrain = 12'500'000;
    // The largest payload sent in gzip to a client whose link is not known yet.
    static constexpr qint64 LargestUnknown = 16 * 1024 * 1024;
    // A client that sends its next request sooner than this after a reply is near.
    static constexpr std::chrono::microseconds NearCycle{2000};

    explicit ReplyCompression(Mode mode = Mode::Auto);

    Mode mode() const { return m_mode; }
    void setMode(Mode mode) { m_mode = mode; }

    // Whether the answer to `request` from `client` goes out as gzip.
    bool gzip(const QHostAddress &client, const HttpRequest &request) const;
    // Whether a payload of `bytes` for a client that gzip() said yes to goes out as gzip: over a
    // link not known yet, only one up to LargestUnknown, since a larger one, even stored, costs
    // both ends a pass over all of it where the link turns out fast, and other replies show a
    // slow link long before it has crossed.
    bool gzipPayload(const QHostAddress &client, qint64 bytes) const;
    // Whether the next piece of a gzip reply to `client` is compressed rather than stored.
    bool compressPiece(const QHostAddress &client, Clock::time_point now);

    // The time from a reply's last byte to the next request on the same connection.
    void noteCycle(const QHostAddress &client, Clock::duration cycle, Clock::time_point now);
    // `bytes` of a reply that the socket took, over `time`, while the next bytes waited for it.
    void noteDrain(const QHostAddress &client, qint64 bytes, Clock::duration time,
                   Clock::time_point now);
    // Time the mirror spent compressing.
    void noteWork(Clock::duration time, Clock::time_point now);

private:
    enum class Link { Unknown, Near, Far };
    struct Seen
    {
        Link link = Link::Unknown;
        Clock::time_point when;
    };

    Link linkOf(const QHostAddress &client, Clock::time_point now) const;
    bool withinBudget(Clock::time_point now);
    void startPeriod(Clock::time_point now);
    void learn(const QHostAddress &client, Link link, Clock::time_point now);

    Mode m_mode;
    QHash<QHostAddress, Seen> m_links;
    // Time spent compressing in the current budget period and in the one before.
    Clock::time_point m_periodStart;
    Clock::duration m_workNow{};
    Clock::duration m_workBefore{};
};
