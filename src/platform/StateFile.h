#pragma once

#include <QByteArray>
#include <QString>

class QFile;

// The files a run keeps its state in (its journal, a layout's manifest, the partial file of a
// download) are the run's own: one is opened without following a link at its name and without
// waiting for a writer at the other end of a pipe there, and only a regular file with no other
// name (no hard link to a file elsewhere) counts as one. Whatever else stands at the name is
// refused by name: never read, written or cut through.

enum class StateFileAccess {
    Read,   // one that is there, to read
    Update, // one that is there, to read and write anywhere in it
    Append, // one that is there, to write at its end
};

enum class StateFileOpen {
    Opened,
    Missing, // nothing has the name
    NotOwn,  // a link, a folder, a pipe, a device, or a file with other names has it
    Failed,  // the system refused: the rights, a failing disk
    TooLarge, // read_state_file(): more than the bytes asked for at most
};

// Opens the state file `path` into `file`, unbuffered, by the handle the system gave, so `file`
// then names no file (QFile::fileName() is empty). `why`, when given, says what stands at the
// name (NotOwn) or why the system refused (Failed).
StateFileOpen open_state_file(QFile &file, const QString &path, StateFileAccess access,
                              QString *why = nullptr);

// Opens the state file `path` to write at its end, as StateFileAccess::Append does, making it
// first when nothing has the name: a log that lives across runs.
StateFileOpen open_state_file_appending(QFile &file, const QString &path, QString *why = nullptr);

// Reads the state file `path` whole when it has at most `maxSize` bytes; `bytes` is left empty
// otherwise.
StateFileOpen read_state_file(const QString &path, qint64 maxSize, QByteArray &bytes,
                              QString *why = nullptr);

// Gives `path` the contents `bytes` in one step: they are written to a new file beside it and
// on the disk before that file takes the name, in place of whatever file or link had it (never
// of a folder), so a run that dies leaves the old state or the new, and nothing is written
// through a link. Returns an empty string, or why not.
QString replace_state_file(const QString &path, const QByteArray &bytes);
