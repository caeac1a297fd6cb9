/*
 * Makes test certificates by running the openssl command through QProcess. make writes an
 * extensions file and then runs three openssl steps in order: the authority, the server key and
 * request, and the authority's signature. forThisMachine uses a folder named by the environment
 * when there is one, and makes the certificates otherwise. Every function reports failure as text
 * rather than throwing, so callers check for an empty string.
 */
#include "TestCertificates.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace TestCertificates {

namespace {

// Runs openssl in `folder`; what went wrong, or an empty string.
QString run(const QString &folder, const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(openssl(), arguments);
    // An openssl run that does not finish is killed after 30 seconds and given 5 more to be
    // reaped, so the test ends with a message instead of waiting.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(5000);
        return QStringLiteral("openssl %1 did not finish.").arg(arguments.join(u' '));
    }
    // A crash counts as a failure even when its exit code reads 0. Merged channels put openssl's
    // own error text into the message.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        return QStringLiteral("openssl %1 failed: %2")
            .arg(arguments.join(u' '), QString::fromLocal8Bit(process.readAll()));
    }
    return QString();
}

} // namespace

QString openssl()
{
    return QStandardPaths::findExecutable(QStringLiteral("openssl"));
}

QString make(const QString &folder, const QString &subjectAltName)
{
    // Small EC keys: made in milliseconds where RSA keys take a noticeable time.
    const QStringList newKey = {u"-newkey"_qs, u"ec"_qs, u"-pkeyopt"_qs,
                                u"ec_paramgen_curve:prime256v1"_qs, u"-nodes"_qs};
    QFile extensions(QDir(folder).filePath(u"server.ext"_qs));
    if (!extensions.open(QIODevice::WriteOnly)
        || extensions.write("subjectAltName=" + subjectAltName.toUtf8() + '\n') <= 0)
        return QStringLiteral("Cannot write %1.").arg(extensions.fileName());
    extensions.close();

    // Order matters: the third step reads ca.pem, ca.key and server.csr, which the first two steps
    // wrote. -CAcreateserial writes a serial file beside them.
    const QList<QStringList> steps = {
        QStringList{u"req"_qs, u"-x509"_qs} + newKey
            + QStringList{u"-keyout"_qs, u"ca.key"_qs, u"-out"_qs, u"ca.pem"_qs, u"-days"_qs,
                          u"2"_qs, u"-subj"_qs, u"/CN=Velmar test authority"_qs, u"-addext"_qs,
                          u"basicConstraints=critical,CA:TRUE"_qs, u"-addext"_qs,
                          u"keyUsage=critical,keyCertSign"_qs},
        QStringList{u"req"_qs} + newKey
            + QStringList{u"-keyout"_qs, u"server.key"_qs, u"-out"_qs, u"server.csr"_qs,
                          u"-subj"_qs, u"/CN=Velmar test mirror"_qs},
        {u"x509"_qs, u"-req"_qs, u"-in"_qs, u"server.csr"_qs, u"-CA"_qs, u"ca.pem"_qs, u"-CAkey"_qs,
         u"ca.key"_qs, u"-CAcreateserial"_qs, u"-days"_qs, u"2"_qs, u"-extfile"_qs,
         u"server.ext"_qs, u"-out"_qs, u"server.pem"_qs},
    };
    // Stops at the first failing step, so a later step never runs against files that were not
    // made.
    for (const QStringList &step : steps) {
        if (QString failure = run(folder, step); !failure.isEmpty())
            return failure;
    }
    return QString();
}

QString forThisMachine(const QString &scratch, const QString &machineName, QString *failure)
{
    const QString prepared = qEnvironmentVariable("VELMAR_TEST_CERTIFICATES");
    if (!prepared.isEmpty())
        return prepared;
    if (openssl().isEmpty()) {
        *failure = QStringLiteral("no openssl command to make certificates with, and no "
                                  "VELMAR_TEST_CERTIFICATES");
        return QString();
    }
    QString names = QStringLiteral("IP:127.0.0.1");
    if (!machineName.isEmpty())
        names += QStringLiteral(",DNS:") + machineName;
    *failure = make(scratch, names);
    // On this path failure is always assigned, so it is empty on success; on failure the returned
    // folder is empty.
    return failure->isEmpty() ? scratch : QString();
}

} // namespace TestCertificates
