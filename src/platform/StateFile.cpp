/*
 * Builds the portable operations on state files from the platform's open_checked and
 * create_state_file. These are opening as the run's own, appending with creation on first use,
 * reading whole under a size bound, and replacing contents through a fresh file beside the target.
 * Each failure comes back as a StateFileOpen or a reason string, and a fresh file left over by a
 * failed replacement is removed.
 */
#include "StateFile.h"

#include "FileRename.h"
#include "FileWriteback.h"
#include "StateFile_p.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

StateFileOpen open_state_file(QFile &file, const QString &path, StateFileAccess access,
                              QString *why)
{
    // Always `own`, so a link or a file with other names at the name is NotOwn here.
    return open_checked(file, path, access, true, why);
}

StateFileOpen open_state_file_appending(QFile &file, const QString &path, QString *why)
{
    const StateFileOpen opened = open_state_file(file, path, StateFileAccess::Append, why);
    if (opened != StateFileOpen::Missing)
        return opened;
    // Made on its own, never over anything; when another run made it meanwhile, that one's is
    // opened all the same.
    QFile fresh;
    const StateFileOpen created = create_state_file(fresh, path, why);
    fresh.close();
    // A failure to create ends here; NotOwn goes on to the reopen, which by itself refuses a link
    // or folder standing at the name.
    if (created != StateFileOpen::Opened && created != StateFileOpen::NotOwn)
        return created;
    return open_state_file(file, path, StateFileAccess::Append, why);
}

StateFileOpen read_opened(QFile &file, qint64 maxSize, QByteArray &bytes, QString *why)
{
    bytes.clear();
    // The size is taken once and exactly that many bytes are asked for; a file of exactly maxSize
    // bytes is still read.
    const qint64 size = file.size();
    if (size > maxSize)
        return StateFileOpen::TooLarge;
    bytes = file.read(size);
    if (file.error() != QFileDevice::NoError) {
        bytes.clear();
        if (why)
            *why = file.errorString();
        return StateFileOpen::Failed;
    }
    return StateFileOpen::Opened;
}

StateFileOpen read_state_file(const QString &path, qint64 maxSize, QByteArray &bytes, QString *why)
{
    bytes.clear();
    QFile file;
    const StateFileOpen opened = open_state_file(file, path, StateFileAccess::Read, why);
    return opened == StateFileOpen::Opened ? read_opened(file, maxSize, bytes, why) : opened;
}

QString replace_state_file(const QString &path, const QByteArray &bytes)
{
    // The fresh file sits in the same folder as `path`, so the rename below never moves it to
    // another file system.
    const QString folder = QFileInfo(path).path() + u'/';
    // A random base-36 name may already be taken; up to 8 names are tried before giving up.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QString fresh = folder + QStringLiteral(".velmar-")
                              + QString::number(QRandomGenerator::global()->generate64(), 36)
                              + QStringLiteral(".new");
        QFile file;
        QString why;
        const StateFileOpen created = create_state_file(file, fresh, &why);
        if (created == StateFileOpen::NotOwn)
            continue; // something has that name: another one
        if (created != StateFileOpen::Opened)
            return why;
        if (file.write(bytes) != bytes.size()) {
            why = file.errorString();
            file.close();
            QFile::remove(fresh);
            return why;
        }
        // The rename runs only when the sync gives no reason, and a reason from either step
        // removes the fresh file and is returned.
        why = sync_to_disk(file);
        file.close();
        if (why.isEmpty())
            why = rename_replacing(fresh, path);
        if (!why.isEmpty())
            QFile::remove(fresh);
        return why;
    }
    return QStringLiteral("no free name for a new file beside it");
}
