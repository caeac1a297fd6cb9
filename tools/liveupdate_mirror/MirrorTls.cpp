#include "MirrorTls.h"

#include "platform/VelmarError.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>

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
    return configuration;
}
