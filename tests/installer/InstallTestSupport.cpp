/*
 * Helpers the installer tests share: they write single files and whole recorded installations,
 * read install logs, and give the fixed key list and local addresses. They also build the SOAP
 * replies FaultServer sends for the live-update operations.
 */
#include "InstallTestSupport.h"

#include "liveupdate/LiveUpdateSettings.h"
#include "liveupdate/SoapEnvelope.h"
#include "liveupdate/liveUpdateXml.h"
#include "platform/VelmarError.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QTcpServer>

namespace InstallTestSupport {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // Parent folders are created first, and a write that stores fewer bytes than given counts as a
    // failure.
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly)
           && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList loggedSteps(const QString &logFile)
{
    QStringList steps;
    // CRs are removed first, so CRLF and LF logs split the same way; empty lines are dropped.
    const QString text = QString::fromUtf8(readFile(logFile)).remove(u'\r');
    for (const QString &line : text.split(u'\n', Qt::SkipEmptyParts))
        steps << line.section(u' ', 1);
    return steps;
}

bool writeInstallation(const QString &folder, const QMap<QString, QByteArray> &files,
                       InstallRecord record)
{
    // Files are written in QMap key order. The first failure returns false at once and leaves
    // whatever was already written.
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        // folder is prepended as it is, so it must end with a separator.
        if (!writeFile(folder + it.key(), it.value()))
            return false;
        // Each file is recorded under its own path as its remote name, with its length and its
        // SHA-256 in hex.
        record.files.insert(
            it.key(),
            {.remote = it.key(),
             .length = it.value().size(),
             .sha256 = QCryptographicHash::hash(it.value(), QCryptographicHash::Sha256).toHex()});
    }
    // record.write reports failure by throwing VelmarError, which is turned into false like a
    // failed file write.
    try {
        record.write(folder);
    } catch (const VelmarError &) {
        return false;
    }
    return true;
}

QStringList installationKeys()
{
    // Thirteen keys, so shortcut bits 0 to 12; the list order is the bit order.
    return {
        QStringLiteral("ascProgramaVelmar"),
        QStringLiteral("ascProdajbi"),
        QStringLiteral("ascHotel"),
        QStringLiteral("ascEtiketi"),
        QStringLiteral("ascProizvodstvo"),
        QStringLiteral("ascDirektna_vryzka"),
        QStringLiteral("ascKuhnenski_terminal"),
        QStringLiteral("ascPriemane_na_stoka"),
        QStringLiteral("ascPotvyrjdavane_na_priemaneto"),
        QStringLiteral("ascSchetovodstvo"),
        QStringLiteral("ascVelmarStart"),
        QStringLiteral("ascTransferen_server"),
        QStringLiteral("ascOtchitane_na_oborot"),
    };
}

QUrl closedPort()
{
    // Port 0 lets the system pick a free port. The server closes when this function returns, so
    // nothing listens on that port afterwards.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return QUrl(QStringLiteral("http://127.0.0.1:%1/ComunicationService/liveUpdate.asmx")
                    .arg(server.serverPort()));
}

QUrl byMachineName(const QUrl &url)
{
    const QString name = QHostInfo::localHostName();
    if (name.isEmpty() || name.compare(u"localhost", Qt::CaseInsensitive) == 0
        || !QHostInfo::fromName(name).addresses().contains(QHostAddress::LocalHost))
        return QUrl();
    QUrl renamed = url;
    renamed.setHost(name);
    return renamed;
}

file_information remoteFile(const QString &name, qint64 length)
{
    file_information file;
    file.file_name = name;
    file.length = length;
    return file;
}

dir_info remoteFolder(const QString &name, std::vector<file_information> files,
                      std::vector<dir_info> folders)
{
    dir_info folder;
    folder.name_ = name;
    if (!files.empty())
        folder.files = std::move(files);
    if (!folders.empty())
        folder.directories = std::move(folders);
    return folder;
}

FaultServer::Reply listingReply(const dir_info &tree)
{
    const QString operation = QStringLiteral("get_install_files_information");
    return {FaultServer::http(
        200, SoapEnvelope::response(LiveUpdateSettings::DefaultNamespace, operation,
                                    [&](SoapWriter &writer) {
                                        writer.begin(operation + QStringLiteral("Result"));
                                        LiveUpdateXml::writeXml(writer, tree);
                                        writer.end();
                                    }))};
}

FaultServer::Reply chunkReply(const QByteArray &bytes, const QByteArray &etag)
{
    QByteArray reply = FaultServer::http(
        200, SoapEnvelope::response(LiveUpdateSettings::DefaultNamespace,
                                    QStringLiteral("get_stream"), [&bytes](SoapWriter &writer) {
                                        writer.base64(QStringLiteral("get_streamResult"), bytes);
                                    }));
    // The ETag header is inserted right after the reply's first CRLF-ended line; with an empty
    // etag no header is added.
    if (!etag.isEmpty())
        reply.insert(reply.indexOf("\r\n") + 2, "ETag: " + etag + "\r\n");
    return {reply};
}

FaultServer::Reply versionReply(const QString &version)
{
    const QString operation = QStringLiteral("get_live_update_version");
    return {FaultServer::http(
        200, SoapEnvelope::response(LiveUpdateSettings::DefaultNamespace, operation,
                                    [&](SoapWriter &writer) {
                                        writer.text(operation + QStringLiteral("Result"), version);
                                    }))};
}

} // namespace InstallTestSupport
