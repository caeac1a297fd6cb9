#pragma once

#include <QString>

class QAbstractHttpServer;

// Makes the server speak https with the certificate (its chain may follow it in the same file)
// and private key in PEM files, for a mirror that serves sites across networks. Files that cannot
// be read or hold no certificate or key raise VelmarError before the server listens.
void setUpMirrorTls(QAbstractHttpServer &server, const QString &certificateFile,
                    const QString &keyFile);
