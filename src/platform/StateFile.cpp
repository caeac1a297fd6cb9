#include "StateFile.h"

#include "FileRename.h"
#include "FileWriteback.h"
#include "StateFile_p.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

StateFileOpen read_state_file(const QString &path, qint64 maxSize, QByteArray &bytes, QString *why)
{
    bytes.clear();
    QFile file;
    const StateFileOpen opened = open_state_file(file, path, StateFileAccess::Read, why);
    if (opened != StateFileOpen::Opened)
        return opened;
    if (file.size() > maxSize)
        return StateFileOpen::TooLarge;
    // What the size said is read, no more: a file that grows meanwhile cannot take the read
    // past the bound.
    bytes = file.read(maxSize);
    if (file.error() != QFileDevice::NoError) {
        bytes.clear();
        if (why)
            *why = file.errorString();
        return StateFileOpen::Failed;
    }
    return StateFileOpen::Opened;
}

QString replace_state_file(const QString &path, const QByteArray &bytes)
{
    const QString folder = QFileInfo(path).path() + u'/';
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
