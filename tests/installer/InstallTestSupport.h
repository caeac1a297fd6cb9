#pragma once

#include "FaultServer.h"
#include "installer/files/InstallRecord.h"
#include "liveupdate/liveUpdateTypes.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <vector>

// Small helpers shared by the installer's tests.
namespace InstallTestSupport {

// Writes a file, creating its folders.
bool writeFile(const QString &path, const QByteArray &bytes);
// The file's bytes, or an empty array when it cannot be read.
QByteArray readFile(const QString &path);
// The steps an install log holds, each line without its time, whatever its line ends.
QStringList loggedSteps(const QString &logFile);

// The keys of section "installation" of VelmarStart.ini in their order, key n for shortcut
// bit n, written out here as the suite reads them rather than taken from the installer.
QStringList installationKeys();

// An installation in `folder` (which ends with a separator) as if an installer had made it:
// `files` (contents by their paths in it, "/" between folders) written there and named in
// `record`, which goes into the folder. Returns whether all of it was written.
bool writeInstallation(const QString &folder, const QMap<QString, QByteArray> &files,
                       InstallRecord record);

// A live-update address on this machine where nothing listens.
QUrl closedPort();

// `url` (an address on 127.0.0.1) with this machine's name for its host. The rule on code
// that came with the tree resolves no names, so it counts such an http address as another
// machine's. Empty when the name does not lead to 127.0.0.1 here.
QUrl byMachineName(const QUrl &url);

// A service's tree and replies, for FaultServer.
file_information remoteFile(const QString &name, qint64 length);
dir_info remoteFolder(const QString &name, std::vector<file_information> files,
                      std::vector<dir_info> folders = {});
FaultServer::Reply listingReply(const dir_info &tree);
// With `etag`, the reply names the version of the file the bytes are of.
FaultServer::Reply chunkReply(const QByteArray &bytes, const QByteArray &etag = QByteArray());
// The suite's version, as get_live_update_version names it (FaultServer::setVersionScripted).
FaultServer::Reply versionReply(const QString &version);

} // namespace InstallTestSupport
