// bench_delay_proxy: forwards TCP connections from 127.0.0.1 to a service on this machine and
// delays them as a long-distance link would, so that the benchmarks can measure what a round
// trip costs an installation without leaving loopback.
//
//   bench_delay_proxy --target PORT [--delay MS] [--setup MS] [--port N]
//
// Every byte and every close reaches the other side --delay milliseconds (one way, default 25)
// after it was sent. A new connection's first bytes wait --setup milliseconds more (default: a
// round trip, twice --delay), the time a TCP handshake takes on such a link. Prints
// "listening on 127.0.0.1:PORT" once it accepts connections; ends on SIGTERM or SIGINT.

#include "DelayedPipe.h"
#include "platform/StopSignals.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdio>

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

// Joins an accepted connection to a new one to the target, each direction delayed; both
// sockets go when both directions have passed their close on.
void proxy(QTcpSocket *client, quint16 target, std::chrono::milliseconds delay,
           std::chrono::milliseconds setup)
{
    auto *link = new QObject(client->parent());
    client->setParent(link);
    auto *upstream = new QTcpSocket(link);
    // The proxy forwards what it has at once: holding small writes back (Nagle) would add
    // delays that are not the link's.
    client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    const auto start = DelayedPipe::Clock::now();
    auto *out = new DelayedPipe(client, upstream, delay, start + setup, link);
    auto *back = new DelayedPipe(upstream, client, delay, start, link);
    auto remaining = std::make_shared<int>(2);
    for (DelayedPipe *pipe : {out, back}) {
        QObject::connect(pipe, &DelayedPipe::finished, link, [link, remaining] {
            if (--*remaining == 0)
                link->deleteLater();
        });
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
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("The port to listen on; 0 takes any."),
                                        QStringLiteral("N"), QStringLiteral("0"));
    parser.addOptions({targetOption, delayOption, setupOption, portOption});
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
    const int port = number(parser.value(portOption), 65535);
    if (port < 0)
        return fail(QStringLiteral("--port needs a port number."));

    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, quint16(port)))
        return fail(QStringLiteral("Cannot listen: %1").arg(server.errorString()));
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        while (QTcpSocket *client = server.nextPendingConnection())
            proxy(client, quint16(target), std::chrono::milliseconds(delay),
                  std::chrono::milliseconds(setup));
    });

    StopSignals::watch(&app, [] { QCoreApplication::quit(); });
    std::printf("listening on 127.0.0.1:%u\n", unsigned(server.serverPort()));
    std::fflush(stdout);
    return app.exec();
}
