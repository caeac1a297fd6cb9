/*
 * Reads the mirror's command line into a MirrorOptions. QCommandLineParser takes the options
 * listed here and their defaults, then parse() converts and checks each value in turn with the
 * small readers above it. It throws VelmarError at the first value it cannot take, so a run starts
 * only with a complete, checked set of options.
 */
#include "MirrorOptions.h"

#include "liveupdate/LiveUpdateSettings.h"
#include "platform/VelmarError.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>

namespace {

// A number of seconds in 1 to 86400, or 0.
uint seconds(const QString &text)
{
    // Returns 0 both for text that is not an unsigned number and for one over a day, so the caller
    // treats 0 as a refusal; "90000" gives 0, "-5" fails toUInt and gives 0.
    bool ok = false;
    const uint value = text.toUInt(&ok);
    return ok && value <= 86400 ? value : 0;
}

// A number of connections, at least 1, or 0.
int connections(const QString &text)
{
    bool ok = false;
    // A negative, zero or non-numeric count, or one beyond int's range (toInt fails), all come
    // back as 0, which the caller refuses.
    const int value = text.toInt(&ok);
    return ok && value > 0 ? value : 0;
}

// A version of the suite, such as 6.12: digits with at most one decimal point, since toDouble()
// alone also takes signs, exponents, "nan" and "inf" (and fails on one too large for a double).
std::optional<double> suite_version(const QString &text)
{
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+(\\.[0-9]+)?")));
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !form.match(text).hasMatch())
        return std::nullopt;
    return value;
}

std::optional<ReplyCompression::Mode> compression_of(const QString &text)
{
    // Matching is exact and case-sensitive, so "Auto" is refused.
    if (text == u"auto")
        return ReplyCompression::Mode::Auto;
    if (text == u"always")
        return ReplyCompression::Mode::Always;
    if (text == u"off")
        return ReplyCompression::Mode::Off;
    return std::nullopt;
}

// Every option, with the help it shows.
QList<QCommandLineOption> options()
{
    // An option given no default has an empty value and is not set when left off the command line.
    const auto option = [](const char *name, const char *help, const char *value = nullptr,
                           const QString &byDefault = QString()) {
        return QCommandLineOption(QLatin1String(name), QString::fromUtf8(help),
                                  QLatin1String(value), byDefault);
    };
    // The defaults here are the values parse() reads when an option is absent; --max-per-client
    // takes its default from MirrorServer::Limits so that the help text and the server agree.
    return {
        option("root", "The folder to serve.", "DIR"),
        option("listen", "The address to listen on.", "ADDR", QStringLiteral("127.0.0.1")),
        option("port", "The port; 0 takes any free one.", "N", QStringLiteral("0")),
        option("namespace", "The service namespace.", "NS", LiveUpdateSettings::DefaultNamespace),
        option("tls-cert", "Serve https with this PEM certificate (its chain may follow it).",
               "FILE"),
        option("tls-key", "The PEM private key of --tls-cert.", "FILE"),
        option("idle-timeout",
               "Seconds a connection may stay without a byte read or written, and a request may "
               "take to arrive whole.",
               "SECONDS", QStringLiteral("60")),
        option("head-timeout", "Seconds a request's line and headers may take to arrive whole.",
               "SECONDS", QStringLiteral("10")),
        option("max-connections",
               "The most connections held at once; when all are being answered, more are "
               "answered 503.",
               "N", QStringLiteral("256")),
        option("max-per-client",
               "The most connections held at once from one address (a site's proxy, or a "
               "deployment server, brings many installations from one).",
               "N", QString::number(MirrorServer::Limits().maxPerClient)),
        option("suite-version",
               "The suite's version that get_live_update_version answers, a number such as 6.12; "
               "without it the mirror does not offer that operation.",
               "VERSION"),
        option("compression",
               "Which replies go out in gzip to the clients that ask for it: auto (those over a "
               "link slow enough to gain from it), always, or off.",
               "WHEN", QStringLiteral("auto")),
    };
}

} // namespace

MirrorOptions MirrorOptions::parse(const QCoreApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Serves the files under a folder through the live-update web service."));
    parser.addHelpOption();
    parser.addOptions(::options());
    parser.process(app);

    // Only builds the error; each check throws it, so parsing stops at the first bad value.
    const auto refuse = [](const QString &why) {
        return VelmarError(why);
    };
    MirrorOptions parsed;
    // --root has no default, so only isSet() tells whether it was given.
    if (!parser.isSet(QStringLiteral("root")))
        throw refuse(QStringLiteral("--root is required."));
    parsed.root = parser.value(QStringLiteral("root"));
    const QString listen = parser.value(QStringLiteral("listen"));
    // Only a literal address is accepted; a host name gives a null address and is refused.
    parsed.address = QHostAddress(listen);
    if (parsed.address.isNull())
        throw refuse(QStringLiteral("\"%1\" is not an IP address.").arg(listen));
    bool portOk = false;
    // "70000" converts but is over 65535 and is refused, so the narrowing to quint16 below keeps
    // the value as given.
    const uint port = parser.value(QStringLiteral("port")).toUInt(&portOk);
    if (!portOk || port > 65535)
        throw refuse(QStringLiteral("\"%1\" is not a port number.")
                         .arg(parser.value(QStringLiteral("port"))));
    parsed.port = quint16(port);
    parsed.serviceNamespace = parser.value(QStringLiteral("namespace"));

    // The limits are written straight into the result; each count of seconds becomes the
    // millisecond durations Limits holds.
    MirrorServer::Limits &limits = parsed.limits;
    limits.idleTimeout =
        std::chrono::seconds(seconds(parser.value(QStringLiteral("idle-timeout"))));
    if (limits.idleTimeout.count() == 0)
        throw refuse(QStringLiteral("--idle-timeout takes 1 to 86400 seconds."));
    limits.headTimeout =
        std::chrono::seconds(seconds(parser.value(QStringLiteral("head-timeout"))));
    if (limits.headTimeout.count() == 0)
        throw refuse(QStringLiteral("--head-timeout takes 1 to 86400 seconds."));
    limits.maxConnections = connections(parser.value(QStringLiteral("max-connections")));
    if (limits.maxConnections == 0)
        throw refuse(QStringLiteral("--max-connections takes a number of connections."));
    limits.maxPerClient = connections(parser.value(QStringLiteral("max-per-client")));
    if (limits.maxPerClient == 0)
        throw refuse(QStringLiteral("--max-per-client takes a number of connections."));
    // Left off, suiteVersion stays empty and the server does not answer get_live_update_version;
    // given, it must be a valid version.
    if (parser.isSet(QStringLiteral("suite-version"))) {
        parsed.suiteVersion = suite_version(parser.value(QStringLiteral("suite-version")));
        if (!parsed.suiteVersion)
            throw refuse(QStringLiteral("--suite-version takes a number such as 6.12."));
    }
    const std::optional<ReplyCompression::Mode> mode =
        compression_of(parser.value(QStringLiteral("compression")));
    // A value other than auto, always or off is refused here.
    if (!mode)
        throw refuse(QStringLiteral("--compression takes auto, always or off."));
    parsed.compression = *mode;
    const bool certificate = parser.isSet(QStringLiteral("tls-cert"));
    // A certificate without its key, or a key without its certificate, is refused; giving both
    // turns https on.
    if (certificate != parser.isSet(QStringLiteral("tls-key")))
        throw refuse(QStringLiteral("--tls-cert and --tls-key go together."));
    parsed.tls = certificate;
    // These are only paths; both are empty when https is off.
    parsed.certificate = parser.value(QStringLiteral("tls-cert"));
    parsed.key = parser.value(QStringLiteral("tls-key"));
    return parsed;
}
