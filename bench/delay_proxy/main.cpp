// bench_delay_proxy: forwards TCP connections from 127.0.0.1 to a service on this machine and
// delays them as a long-distance link would, so that the benchmarks can measure what a round
// trip and a slow link cost an installation without leaving loopback.
//
//   bench_delay_proxy --target PORT [--delay MS] [--setup MS] [--mbit MBIT] [--port N]
//
// Every byte and every close reaches the other side --delay milliseconds (one way, default 25)
// after it was sent. A new connection's first bytes wait --setup milliseconds more (default: a
// round trip, twice --delay), the time a TCP handshake takes on such a link. With --mbit, the
// bytes of all connections together leave at MBIT megabits (10^6 bits) a second at most in each
// direction, one after the other, before that delay: a link that they share, which holds a
// round trip's worth of each connection's bytes, and whose connections to the target look to it
// like connections over the internet (see connectLikeTheInternet). Prints
// "listening on 127.0.0.1:PORT" once it accepts connections; ends on SIGTERM or SIGINT, and then
// prints the bytes it carried each way, all connections together, as "carried out: N bytes"
// (towards the target) and "carried back: N bytes".

#include "DelayedPipe.h"
#include "Link.h"
#include "platform/StopSignals.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

int fail(const QString &message)
{
    std::fprintf(stderr, "bench_delay_proxy: %s\n", qUtf8Printable(message));
    return 2;
}

// A number of milliseconds or a port from the command line; -1 when it is none.
int number(const QString &text, int largest)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok && value >= 0 && value <= largest ? value : -1;
}

// A connection to `port` on 127.0.0.1 made to look like one over the internet to the server: a
// segment size of Ethernet's and a receive buffer of its own, where loopback's segments of
// 64 KiB would let the server's system buffer megabytes that a real link never holds. None
// when it cannot be made.
std::optional<qintptr> connectLikeTheInternet(quint16 port)
{
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return std::nullopt;
    const int segment = 1460;
    const int buffer = 64 * 1024;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::setsockopt(descriptor, IPPROTO_TCP, TCP_MAXSEG, &segment, sizeof segment) != 0
        || ::setsockopt(descriptor, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer) != 0
        || ::connect(descriptor, reinterpret_cast<const sockaddr *>(&address), sizeof address)
               != 0) {
        ::close(descriptor);
        return std::nullopt;
    }
    return descriptor;
}

// Joins an accepted connection to a new one to the target, each direction over its side of the
// link, which holds at most `window` bytes of each; both sockets go when both directions have
// passed their close on.
void proxy(QTcpSocket *client, quint16 target, Link &outLink, Link &backLink, qint64 window,
           bool likeTheInternet, std::chrono::milliseconds setup)
{
    auto *connection = new QObject(client->parent());
    client->setParent(connection);
    auto *upstream = new QTcpSocket(connection);
    // The proxy forwards what it has at once: holding small writes back (Nagle) would add
    // delays that are not the link's.
    client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    const auto start = DelayedPipe::Clock::now();
    auto *out = new DelayedPipe(client, upstream, outLink, window, start + setup, connection);
    auto *back = new DelayedPipe(upstream, client, backLink, window, start, connection);
    auto remaining = std::make_shared<int>(2);
    for (DelayedPipe *pipe : {out, back}) {
        QObject::connect(pipe, &DelayedPipe::finished, connection, [connection, remaining] {
            if (--*remaining == 0)
                connection->deleteLater();
        });
    }
    if (likeTheInternet) {
        const std::optional<qintptr> descriptor = connectLikeTheInternet(target);
        if (!descriptor || !upstream->setSocketDescriptor(*descriptor)) {
            connection->deleteLater();
            return;
        }
        upstream->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        return;
    }
    QObject::connect(upstream, &QTcpSocket::connected, upstream,
                     [upstream] { upstream->setSocketOption(QAbstractSocket::LowDelayOption, 1); });
    upstream->connectToHost(QHostAddress::LocalHost, target);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Forwards connections to a port on 127.0.0.1 with a fixed delay."));
    parser.addHelpOption();
    const QCommandLineOption targetOption(QStringLiteral("target"),
                                          QStringLiteral("The port on 127.0.0.1 to forward to."),
                                          QStringLiteral("PORT"));
    const QCommandLineOption delayOption(QStringLiteral("delay"),
                                         QStringLiteral("One-way delay in milliseconds."),
                                         QStringLiteral("MS"), QStringLiteral("25"));
    const QCommandLineOption setupOption(
        QStringLiteral("setup"),
        QStringLiteral("Extra wait of a new connection in milliseconds (default: 2 x delay)."),
        QStringLiteral("MS"));
    const QCommandLineOption mbitOption(
        QStringLiteral("mbit"),
        QStringLiteral("Megabits a second that all connections share each way (default: no cap)."),
        QStringLiteral("MBIT"));
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("The port to listen on; 0 takes any."),
                                        QStringLiteral("N"), QStringLiteral("0"));
    parser.addOptions({targetOption, delayOption, setupOption, mbitOption, portOption});
    parser.process(app);

    const int target = number(parser.value(targetOption), 65535);
    if (target <= 0)
        return fail(QStringLiteral("--target needs a port number."));
    const int delay = number(parser.value(delayOption), 60000);
    if (delay < 0)
        return fail(QStringLiteral("--delay needs milliseconds up to 60000."));
    const int setup =
        parser.isSet(setupOption) ? number(parser.value(setupOption), 60000) : 2 * delay;
    if (setup < 0)
        return fail(QStringLiteral("--setup needs milliseconds up to 60000."));
    double mbit = 0;
    if (parser.isSet(mbitOption)) {
        bool ok = false;
        mbit = parser.value(mbitOption).toDouble(&ok);
        if (!ok || !(mbit > 0 && mbit <= 100000))
            return fail(
                QStringLiteral("--mbit needs megabits a second, above 0 and up to 100000."));
    }
    const int port = number(parser.value(portOption), 65535);
    if (port < 0)
        return fail(QStringLiteral("--port needs a port number."));

    const double bytesPerSecond = mbit * 1e6 / 8;
    // What a link of that rate holds in a round trip, as the window of a connection over it;
    // without a rate, room enough never to hold a transfer up.
    const qint64 window =
        mbit > 0 ? std::max<qint64>(64 * 1024, qint64(bytesPerSecond * 2 * delay / 1000))
                 : 4 * 1024 * 1024;
    Link outLink(std::chrono::milliseconds(delay), bytesPerSecond);
    Link backLink(std::chrono::milliseconds(delay), bytesPerSecond);
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, quint16(port)))
        return fail(QStringLiteral("Cannot listen: %1").arg(server.errorString()));
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        while (QTcpSocket *client = server.nextPendingConnection())
            proxy(client, quint16(target), outLink, backLink, window, mbit > 0,
                  std::chrono::milliseconds(setup));
    });

    StopSignals::watch(&app, [] { QCoreApplication::quit(); });
    std::printf("listening on 127.0.0.1:%u\n", unsigned(server.serverPort()));
    std::fflush(stdout);
    const int status = app.exec();
    std::printf("carried out: %lld bytes\ncarried back: %lld bytes\n",
                static_cast<long long>(outLink.carried()),
                static_cast<long long>(backLink.carried()));
    return status;
}
