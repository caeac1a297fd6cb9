// velmar_liveupdate_mirror: serves a folder tree through the live-update contract, for sites
// that want an on-premises mirror, for the demo and for the tests.

#include "MirrorOptions.h"
#include "MirrorServer.h"
#include "MirrorTls.h"
#include "MirrorTree.h"
#include "platform/StopSignals.h"
#include "platform/VelmarError.h"

#include <QCoreApplication>
#include <QUrl>

#include <cstdio>
#include <optional>

namespace {

int fail(const QString &message)
{
    std::fprintf(stderr, "velmar_liveupdate_mirror: %s\n", qUtf8Printable(message));
    return 2;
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

    std::optional<MirrorServer> server;
    MirrorOptions options;
    try {
        options = MirrorOptions::parse(app);
        MirrorTree tree(options.root);
        reportGaps(tree);
        server.emplace(std::move(tree), options.serviceNamespace, options.limits);
        if (options.suiteVersion)
            server->setSuiteVersion(*options.suiteVersion);
        server->setCompression(options.compression);
        if (options.tls)
            server->setTls(mirrorTlsConfiguration(options.certificate, options.key));
    } catch (const VelmarError &error) {
        return fail(error.message());
    }
    if (!server->listen(options.address, options.port))
        return fail(QStringLiteral("Cannot listen on %1 port %2.")
                        .arg(options.address.toString())
                        .arg(options.port));

    StopSignals::watch(&app, [] { QCoreApplication::quit(); });
    QUrl url;
    url.setScheme(options.tls ? QStringLiteral("https") : QStringLiteral("http"));
    url.setHost(options.address.toString());
    url.setPort(server->serverPort());
    url.setPath(MirrorServer::EndpointPath);
    std::printf("listening on %s\n", qUtf8Printable(url.toString()));
    std::fflush(stdout);
    return app.exec();
}
