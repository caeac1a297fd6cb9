#pragma once

#include "MirrorServer.h"
#include "ReplyCompression.h"

#include <QHostAddress>
#include <QString>

#include <optional>

class QCoreApplication;

// The mirror's command line, read: what it serves, where, and how.
struct MirrorOptions
{
    QString root;
    QHostAddress address;
    quint16 port = 0; // 0: any free one
    QString serviceNamespace;
    MirrorServer::Limits limits;
    std::optional<double> suiteVersion; // what get_live_update_version answers, if anything
    ReplyCompression::Mode compression = ReplyCompression::Mode::Auto;
    // https, with this certificate (and its chain) and key.
    bool tls = false;
    QString certificate;
    QString key;

    // Reads the command line of `app`. --help is answered, and an option it does not know is
    // refused, as QCommandLineParser::process() does: by ending the program. Raises VelmarError
    // for a value the mirror cannot take.
    static MirrorOptions parse(const QCoreApplication &app);
};
