#pragma once

#include <QString>

class QSslConfiguration;

// The https set-up of a mirror that serves sites across networks: the certificate (its chain may
// follow it in the same file) and private key in PEM files. Files that cannot be read or hold no
// certificate or key raise VelmarError before the server listens.
QSslConfiguration mirrorTlsConfiguration(const QString &certificateFile, const QString &keyFile);
