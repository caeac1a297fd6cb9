/*
 * Builds the live-update settings from compiled-in defaults, overriding each with a non-empty
 * value from the settings file's "liveupdate" section. parseRate turns a curl-style rate into
 * whole bytes a second for max_rate. A timeout or connection count that is not a number or is out
 * of range is ignored and the default kept. A max_rate or proxy that cannot be taken is described
 * in `problem` rather than raised, so load always returns settings.
 */
#include "LiveUpdateSettings.h"

#include "platform/ProfileIni.h"
#include "platform/ProgramFolder.h"
#include "platform/VelmarError.h"

#include <QDir>
#include <QRegularExpression>

#include <cmath>

QString LiveUpdateSettings::wsdlUrl() const
{
    return url + QStringLiteral("?wsdl");
}

LiveUpdateSettings LiveUpdateSettings::defaults()
{
    LiveUpdateSettings settings;
    settings.url = DefaultUrl;
    settings.serviceNamespace = DefaultNamespace;
    settings.idleTimeout = DefaultIdleTimeout;
    return settings;
}

std::optional<qint64> LiveUpdateSettings::parseRate(const QString &text)
{
    QString number = text.trimmed();
    double unit = 1;
    // The suffix picks a binary multiplier. For example, "1.5M" gives unit 1048576, the chop
    // leaves "1.5", and the rate is 1572864.
    if (number.endsWith(u'k', Qt::CaseInsensitive))
        unit = 1024.0;
    else if (number.endsWith(u'm', Qt::CaseInsensitive))
        unit = 1024.0 * 1024;
    else if (number.endsWith(u'g', Qt::CaseInsensitive))
        unit = 1024.0 * 1024 * 1024;
    if (unit != 1)
        number.chop(1);
    // Digits and at most one point: no sign, no exponent, no "inf".
    static const QRegularExpression decimal(QStringLiteral("^(\\d+\\.?\\d*|\\.\\d+)$"));
    if (!decimal.match(number).hasMatch())
        return std::nullopt;
    const double rate = number.toDouble() * unit;
    // Past a terabyte a second it is no cap that means anything.
    if (rate > 1024.0 * 1024 * 1024 * 1024)
        return std::nullopt;
    // Fractions round up, so "0.5" is a cap of 1 byte a second. "0" and "0.0" give 0, which means
    // no cap.
    return qint64(std::ceil(rate));
}

LiveUpdateSettings LiveUpdateSettings::load()
{
    LiveUpdateSettings settings = defaults();
    const QString file = ProgramFolder::settingsFile();
    const ProfileIni ini(file);
    const QString section = QStringLiteral("liveupdate");
    // An empty value counts as none: an endpoint or namespace cannot be empty.
    const QString url = ini.readString(section, QStringLiteral("url"));
    if (!url.isEmpty())
        settings.url = url;
    const QString serviceNamespace = ini.readString(section, QStringLiteral("namespace"));
    if (!serviceNamespace.isEmpty())
        settings.serviceNamespace = serviceNamespace;
    bool ok = false;
    // An absent or non-numeric value leaves ok false; zero and negative seconds are also ignored.
    const int seconds = ini.readString(section, QStringLiteral("timeout")).toInt(&ok);
    if (ok && seconds > 0)
        settings.idleTimeout = std::chrono::seconds(seconds);
    const QString caFile = ini.readString(section, QStringLiteral("ca_file"));
    // A relative path is resolved against the program's folder; an absolute one is kept as given.
    if (!caFile.isEmpty())
        settings.caFile = QDir(ProgramFolder::path()).absoluteFilePath(caFile);
    const int connections = ini.readString(section, QStringLiteral("connections")).toInt(&ok);
    // A count outside 1 to MaxConnections is dropped without a problem being recorded.
    if (ok && connections >= 1 && connections <= MaxConnections)
        settings.connections = connections;
    const QString maxRate = ini.readString(section, QStringLiteral("max_rate"));
    if (!maxRate.isEmpty()) {
        if (const std::optional<qint64> rate = parseRate(maxRate))
            settings.maxRate = *rate;
        else
            settings.problem = QStringLiteral("%1 [liveupdate] max_rate: \"%2\" is no rate; give "
                                              "bytes a second, or a number with K, M or G.")
                                   .arg(file, maxRate);
    }
    // Only the exact text "1" turns this on; "true" or "yes" leave it off.
    settings.allowInsecure = ini.readString(section, QStringLiteral("allow_insecure")) == u"1";
    try {
        // An absent key reads as empty, which parse turns into the system's proxy. When parse
        // raises, proxy keeps its default and any earlier max_rate problem is replaced.
        settings.proxy = ProxySetting::parse(ini.readString(section, QStringLiteral("proxy")));
    } catch (const VelmarError &error) {
        settings.problem = QStringLiteral("%1 [liveupdate] proxy: %2").arg(file, error.message());
    }
    return settings;
}
