#include "RenameNoReplace.h"

#include <QFile>
#include <QFileInfo>

QString rename_no_replace(const QString &from, const QString &to)
{
    // Qt's rename moves without replacing, with the long paths Windows needs.
    const QFileInfo target(to);
    if (target.exists() || target.isSymLink())
        return QStringLiteral("another file of that name appeared while it was downloaded");
    QFile file(from);
    return file.rename(to) ? QString() : file.errorString();
}
