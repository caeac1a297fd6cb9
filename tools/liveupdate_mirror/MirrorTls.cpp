#include "MirrorTls.h"

#include "platform/VelmarError.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>

namespace {

QByteArray readPem(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw VelmarError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    // Certificates and keys are a few kilobytes; a bound keeps a wrong path from filling memory.
    constexpr qint64 Limit = 1024 * 1024;
    const QByteArray bytes = file.read(Limit + 1);
    if (bytes.size() > Limit)
        throw VelmarError(QStringLiteral("%1 is too large for a PEM file.").arg(path));
    return bytes;
}

// The PEM form does not say which algorithm a PKCS#8 key uses, and QSslKey must be told.
QSslKey privateKey(const QString &path)
{
    const QByteArray pem = readPem(path);
    for (QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec, QSsl::Dsa}) {
        QSslKey key(pem, algorithm, QSsl::Pem, QSsl::PrivateKey);
        if (!key.isNull())
            return key;
    }
    throw VelmarError(
        QStringLiteral("%1 holds no unencrypted RSA, EC or DSA private key in PEM form.")
            .arg(path));
}

// Qt finds that a key does not fit its certificate (or that TLS cannot be had at all) only as a
// handshake begins, and the server's side of that handshake then waits for nothing until the
// client gives up: every client would. So a handshake is begun once here, on a connection to a
// listener of its own, which is as far as Qt goes before it checks the pair; the first failure
// it reports says what is wrong (the last only that the handshake could not begin).
void checkServesTls(const QSslConfiguration &configuration, const QString &certificateFile,
                    const QString &keyFile)
{
    QTcpServer listener;
    QSslSocket probe;
    if (listener.listen(QHostAddress::LocalHost)) {
        probe.setSslConfiguration(configuration);
        probe.connectToHost(QHostAddress::LocalHost, listener.serverPort());
        probe.waitForConnected(5000);
    }
    if (probe.state() != QAbstractSocket::ConnectedState) {
        throw VelmarError(QStringLiteral("Cannot try the certificate %1 and the key %2: no "
                                         "connection on 127.0.0.1.")
                              .arg(certificateFile, keyFile));
    }
    QString failure;
    QObject::connect(&probe, &QAbstractSocket::errorOccurred, &probe, [&failure, &probe] {
        if (failure.isEmpty())
            failure = probe.errorString();
    });
    probe.startServerEncryption();
    if (!failure.isEmpty()) {
        throw VelmarError(QStringLiteral("Cannot serve https with the certificate %1 and the key "
                                         "%2: %3")
                              .arg(certificateFile, keyFile, failure));
    }
    probe.abort();
}

} // namespace

QSslConfiguration mirrorTlsConfiguration(const QString &certificateFile, const QString &keyFile)
{
    const QList<QSslCertificate> chain = QSslCertificate::fromData(readPem(certificateFile));
    if (chain.isEmpty())
        throw VelmarError(
            QStringLiteral("%1 holds no certificate in PEM form.").arg(certificateFile));

    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificateChain(chain);
    configuration.setPrivateKey(privateKey(keyFile));
    // A mirror does not ask its clients for certificates.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    checkServesTls(configuration, certificateFile, keyFile);
    return configuration;
}
