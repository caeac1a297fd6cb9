/*
 * Implements read_regular_file with the state-file opening helpers: a checked open, then a read
 * bounded by maxSize. Their outcome is mapped onto RegularFileRead.
 */
#include "RegularFile.h"

#include "StateFile_p.h"

#include <QFile>

RegularFileRead read_regular_file(const QString &fileName, qint64 maxSize, QByteArray &bytes)
{
    bytes.clear();
    QFile file;
    StateFileOpen read = open_checked(file, fileName, StateFileAccess::Read, false, nullptr);
    if (read == StateFileOpen::Opened)
        read = read_opened(file, maxSize, bytes, nullptr);
    switch (read) {
    case StateFileOpen::Opened:
        return RegularFileRead::Read;
    case StateFileOpen::Missing:
        return RegularFileRead::Missing;
    // NotOwn is reported as NotRegular.
    case StateFileOpen::NotOwn:
        return RegularFileRead::NotRegular;
    case StateFileOpen::TooLarge:
        return RegularFileRead::TooLarge;
    // Failed leaves the switch and ends as Unreadable below.
    case StateFileOpen::Failed:
        break;
    }
    return RegularFileRead::Unreadable;
}
