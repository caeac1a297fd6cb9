/*
 * Tells how a file of an installation stands against its record: whether it is site data, and
 * whether it still matches.
 */
#include "RecordedFile.h"

#include "InstallFiles.h"
#include "LayoutManifest.h"

#include <QFileInfo>

bool is_site_data(QStringView path)
{
    return path.startsWith(u"DataBases/", Qt::CaseInsensitive);
}

bool is_as_recorded(const QString &path, const InstallRecord::File &recorded)
{
    const QFileInfo info(path);
    // The cheap checks come first, so the file is hashed only when it is a regular file of the
    // recorded length.
    return info.isFile() && !is_link(path) && info.size() == recorded.length
           && sha256_of(path) == recorded.sha256;
}
