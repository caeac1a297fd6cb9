#pragma once

#include "ProxySetting.h"

#include <QString>

#include <chrono>
#include <optional>

// Where the live-update service is and how it is spoken to. The compiled-in defaults are
// overridden by "velmar_install.ini" beside the program, section "liveupdate":
//   url=https://host/ComunicationService/liveUpdate.asmx   the endpoint
//   namespace=http://tempuri.org/                           the service namespace
//   timeout=60                                              seconds a request may make no progress
//   ca_file=site-ca.pem     PEM certificate authorities trusted for https besides the system's,
//                           for a site's own mirror; a relative path is taken from the program's
//                           folder
//   connections=6           requests in flight at once while the tree downloads, 1 to
//                           MaxConnections; 1 fetches one file after the other
//   max_rate=4M             a cap on the bytes a second the installation receives, all
//                           connections together (parseRate); absent or 0, none
//   proxy=proxy.example:3128  the proxy to go through (ProxySetting::parse): none for none;
//                           absent, the system's settings. Its login is never kept here.
//   allow_insecure=1        code that came with the tree may run even when the tree came over
//                           plain http from another machine (see downloaded_code_may_run)
struct LiveUpdateSettings
{
    QString url;
    QString serviceNamespace;
    std::chrono::milliseconds idleTimeout{DefaultIdleTimeout};
    QString caFile; // empty: the system's authorities alone
    int connections = DefaultConnections;
    qint64 maxRate = 0; // bytes a second; 0: no cap
    ProxySetting proxy;
    bool allowInsecure = false;
    QString problem; // why a setting could not be taken, for the run to fail with

    // The service description: the endpoint with the query "wsdl".
    QString wsdlUrl() const;

    static LiveUpdateSettings defaults();
    // The defaults with whatever the settings file beside the program overrides.
    static LiveUpdateSettings load();

    // A rate as curl takes it: bytes a second, or with K, M or G (any case) kibibytes,
    // mebibytes or gibibytes a second, fractions allowed ("1.5M"); 0 is no cap. None for a
    // text that is no rate.
    static std::optional<qint64> parseRate(const QString &text);

    inline static const QString DefaultUrl =
        QStringLiteral("https://liveupdate.velmarsoft.example/ComunicationService/liveUpdate.asmx");
    inline static const QString DefaultNamespace = QStringLiteral("http://tempuri.org/");
    static constexpr std::chrono::seconds DefaultIdleTimeout{60};
    // As many as browsers open to one host: on a link of 50 ms they keep it busy with small
    // files (measured with bench/wan.sh), and a site installing many workstations at once does
    // not swamp its service.
    static constexpr int DefaultConnections = 6;
    // A bound on the connections an installation opens to the service.
    static constexpr int MaxConnections = 16;
};
