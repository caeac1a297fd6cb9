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
#include <QRegularExpression>
#include <QUrl>

#include <cstdio>
#include <optional>

namespace {

int fail(const QString &message)
{
    std::fprintf(stderr, "velmar_liveupdate_mirror: %s\n", qUtf8Printable(message));
    return 2;
}

// A number of seconds in 1 to 86400, or 0.
uint seconds(const QString &text)
{
    bool ok = false;
    const uint value = text.toUInt(&ok);
    return ok && value <= 86400 ? value : 0;
}

// A number of connections, at least 1, or 0.
int connections(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok && value > 0 ? value : 0;
}

// A version of the suite, such as 6.12: digits with at most one decimal point, since toDouble()
// alone also takes signs, exponents, "nan" and "inf" (and fails on one too large for a double).
std::optional<double> suiteVersion(const QString &text)
{
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+(\\.[0-9]+)?")));
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !form.match(text).hasMatch())
        return std::nullopt;
    return value;
}

// Says what of the tree the mirror cannot serve, so that whoever starts it learns it at once
// rather than from the clients it turns away.
void reportGaps(const MirrorTree &tree)
{
    TreeGaps gaps;
    tree.listing(gaps);
    if (gaps.count == 0)
        return;
    std::fprintf(stderr,
                 "velmar_liveupdate_mirror: %s cannot all be served; its listing is refused "
                 "until it can:\n",
                 qUtf8Printable(tree.root()));
    for (const QString &gap : std::as_const(gaps.named))
        std::fprintf(stderr, "  %s\n", qUtf8Printable(gap));
    if (gaps.count > gaps.named.size())
        std::fprintf(stderr, "  and %lld more\n", qlonglong(gaps.count - gaps.named.size()));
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
    const QCommandLineOption headOption(
        QStringLiteral("head-timeout"),
        QStringLiteral("Seconds a request's line and headers may take to arrive whole."),
        QStringLiteral("SECONDS"), QStringLiteral("10"));
    const QCommandLineOption connectionsOption(
        QStringLiteral("max-connections"),
        QStringLiteral("The most connections held at once; when all are being answered, more "
                       "are answered 503."),
        QStringLiteral("N"), QStringLiteral("256"));
    const QCommandLineOption perClientOption(
        QStringLiteral("max-per-client"),
        QStringLiteral("The most connections held at once from one address (a site's proxy, or a "
                       "deployment server, brings many installations from one)."),
        QStringLiteral("N"), QString::number(MirrorServer::Limits().maxPerClient));
    const QCommandLineOption versionOption(
        QStringLiteral("suite-version"),
        QStringLiteral("The suite's version that get_live_update_version answers, a number such "
                       "as 6.12; without it the mirror does not offer that operation."),
        QStringLiteral("VERSION"));
    const QCommandLineOption compressionOption(
        QStringLiteral("compression"),
        QStringLiteral("Which replies go out in gzip to the clients that ask for it: auto (those "
                       "over a link slow enough to gain from it), always, or off."),
        QStringLiteral("WHEN"), QStringLiteral("auto"));
    parser.addOptions({rootOption, listenOption, portOption, namespaceOption, certificateOption,
                       keyOption, idleOption, headOption, connectionsOption, perClientOption,
                       versionOption, compressionOption});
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
    limits.idleTimeout = std::chrono::seconds(seconds(parser.value(idleOption)));
    if (limits.idleTimeout.count() == 0)
        return fail(QStringLiteral("--idle-timeout takes 1 to 86400 seconds."));
    limits.headTimeout = std::chrono::seconds(seconds(parser.value(headOption)));
    if (limits.headTimeout.count() == 0)
        return fail(QStringLiteral("--head-timeout takes 1 to 86400 seconds."));
    limits.maxConnections = connections(parser.value(connectionsOption));
    if (limits.maxConnections == 0)
        return fail(QStringLiteral("--max-connections takes a number of connections."));
    limits.maxPerClient = connections(parser.value(perClientOption));
    if (limits.maxPerClient == 0)
        return fail(QStringLiteral("--max-per-client takes a number of connections."));
    std::optional<double> version;
    if (parser.isSet(versionOption)) {
        version = suiteVersion(parser.value(versionOption));
        if (!version)
            return fail(QStringLiteral("--suite-version takes a number such as 6.12."));
    }

    const QString compression = parser.value(compressionOption);
    const std::optional<ReplyCompression::Mode> mode =
        compression == u"auto"     ? std::optional(ReplyCompression::Mode::Auto)
        : compression == u"always" ? std::optional(ReplyCompression::Mode::Always)
        : compression == u"off"    ? std::optional(ReplyCompression::Mode::Off)
                                   : std::nullopt;
    if (!mode)
        return fail(QStringLiteral("--compression takes auto, always or off."));

    std::optional<MirrorTree> tree;
    try {
        tree.emplace(parser.value(rootOption));
    } catch (const VelmarError &error) {
        return fail(error.message());
    }
    const bool tls = parser.isSet(certificateOption) || parser.isSet(keyOption);
    if (tls && !(parser.isSet(certificateOption) && parser.isSet(keyOption)))
        return fail(QStringLiteral("--tls-cert and --tls-key go together."));
    reportGaps(*tree);
    MirrorServer server(std::move(*tree), parser.value(namespaceOption), limits);
    if (version)
        server.setSuiteVersion(*version);
    server.setCompression(*mode);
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
