#include "UninstallEntry.h"

#include "FileNames.h"
#include "Sha256.h"

#include <QDir>
#include <QFileInfo>

QString uninstall_entry_key(const QString &install_folder)
{
    const QString path =
        QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(install_folder).absoluteFilePath()));
    Sha256 hash;
    hash.addData(file_system_key(path).toUtf8());
    // 64 bits tell apart any folders one machine will ever hold.
    return QStringLiteral("Velmar ") + QString::fromLatin1(hash.result().toHex().left(16));
}
