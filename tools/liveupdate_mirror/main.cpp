// velmar_liveupdate_mirror: serves a folder tree through the live-update contract, for sites
// that want an on-premises mirror, for the demo and for the tests.

#include "MirrorServer.h"
#include "MirrorTls.h"
#include "MirrorTree.h"
#include "liveupdate/LiveUpdateSettings.h"
#include "platform/StopSignals.h"
#include "platform/VelmarError.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>
#include <QUrl>

#include <cstdio>
#include <optional>

namespace {

int fail(const QString &message)
{
    std::fprintf(stderr, "velmar_liveupdate_mirror: %s\n", qUtf8Printable(message));
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmar_liveupdate_mirror"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Serves the files under a folder through the live-update web service."));
    parser.addHelpOption();
    const QCommandLineOption rootOption(
        QStringLiteral("root"), QStringLiteral("The folder to serve."), QStringLiteral("DIR"));
    const QCommandLineOption listenOption(QStringLiteral("listen"),
                                          QStringLiteral("The address to listen on."),
                                          QStringLiteral("ADDR"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("The port; 0 takes any free one."),
                                        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption namespaceOption(
        QStringLiteral("namespace"), QStringLiteral("The service namespace."), QStringLiteral("NS"),
        LiveUpdateSettings::DefaultNamespace);
    const QCommandLineOption certificateOption(
        QStringLiteral("tls-cert"),
        QStringLiteral("Serve https with this PEM certificate (its chain may follow it)."),
        QStringLiteral("FILE"));
    const QCommandLineOption keyOption(QStringLiteral("tls-key"),
                                       QStringLiteral("The PEM private key of --tls-cert."),
                                       QStringLiteral("FILE"));
    const QCommandLineOption idleOption(
        QStringLiteral("idle-timeout"),
        QStringLiteral("Seconds a connection may stay without a byte read or written, and a "
                       "request may take to arrive whole."),
        QStringLiteral("SECONDS"), QStringLiteral("60"));
    const QCommandLineOption connectionsOption(
        QStringLiteral("max-connections"),
        QStringLiteral("The most connections held at once; more are answered 503."),
        QStringLiteral("N"), QStringLiteral("256"));
    parser.addOptions({rootOption, listenOption, portOption, namespaceOption, certificateOption,
                       keyOption, idleOption, connectionsOption});
    parser.process(app);

    if (!parser.isSet(rootOption))
        return fail(QStringLiteral("--root is required."));
    const QHostAddress address(parser.value(listenOption));
    if (address.isNull())
        return fail(QStringLiteral("\"%1\" is not an IP address.").arg(parser.value(listenOption)));
    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    if (!portOk || port > 65535)
        return fail(QStringLiteral("\"%1\" is not a port number.").arg(parser.value(portOption)));

    MirrorServer::Limits limits;
    bool idleOk = false;
    const uint idleSeconds = parser.value(idleOption).toUInt(&idleOk);
    if (!idleOk || idleSeconds == 0 || idleSeconds > 86400)
        return fail(QStringLiteral("--idle-timeout takes 1 to 86400 seconds."));
    limits.idleTimeout = std::chrono::seconds(idleSeconds);
    bool connectionsOk = false;
    limits.maxConnections = parser.value(connectionsOption).toInt(&connectionsOk);
    if (!connectionsOk || limits.maxConnections < 1)
        return fail(QStringLiteral("--max-connections takes a number of connections."));

    std::optional<MirrorTree> tree;
    try {
        tree.emplace(parser.value(rootOption));
    } catch (const VelmarError &error) {
        return fail(error.message());
    }
    const bool tls = parser.isSet(certificateOption) || parser.isSet(keyOption);
    if (tls && !(parser.isSet(certificateOption) && parser.isSet(keyOption)))
        return fail(QStringLiteral("--tls-cert and --tls-key go together."));
    MirrorServer server(std::move(*tree), parser.value(namespaceOption), limits);
    if (tls) {
        try {
            server.setTls(
                mirrorTlsConfiguration(parser.value(certificateOption), parser.value(keyOption)));
        } catch (const VelmarError &error) {
            return fail(error.message());
        }
    }
    if (!server.listen(address, static_cast<quint16>(port))) {
        return fail(
            QStringLiteral("Cannot listen on %1 port %2.").arg(address.toString()).arg(port));
    }

    StopSignals::watch(&app, [] { QCoreApplication::quit(); });

    QUrl url;
    url.setScheme(tls ? QStringLiteral("https") : QStringLiteral("http"));
    url.setHost(address.toString());
    url.setPort(server.serverPort());
    url.setPath(MirrorServer::EndpointPath);
    std::printf("listening on %s\n", qUtf8Printable(url.toString()));
    std::fflush(stdout);

    return app.exec();
}
