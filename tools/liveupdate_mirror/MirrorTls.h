#pragma once

#include <QString>

class QSslConfiguration;

// The https set-up of a mirror that serves sites across networks: the certificate (its chain may
// follow it in the same file) and private key in PEM files. Files that cannot be read, hold no
// certificate or key, or hold a key that does not fit the certificate raise VelmarError before
// the server listens.
QSslConfiguration mirrorTlsConfiguration(const QString &certificateFile, const QString &keyFile);
