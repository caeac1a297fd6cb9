#pragma once

#include "FileRemoval.h"

#include <QByteArray>
#include <QString>

#include <memory>

// A file inside a folder that others may change, opened the way an elevated program must open
// it there: each folder on the way is opened from the one before without following a link or
// junction, and the file (or the link itself) is opened in the last one. What is read of it and
// what is removed is then the entry that was opened, whatever is swapped in on the way meanwhile;
// nothing outside the folder is ever reached.
class FileInside
{
public:
    enum class State {
        File,        // a file, opened
        Link,        // a link or junction itself: it can be removed, never followed
        InUse,       // a file another program holds open without sharing it (Windows)
        Other,       // a folder, a device or a pipe
        Missing,     // nothing has its name
        Unreachable, // a folder on its way is a link, or cannot be opened: why() says
    };

    // Opens `relative` ("/" between folders) inside `folder`.
    FileInside(const QString &folder, const QString &relative);
    ~FileInside();
    FileInside(const FileInside &) = delete;
    FileInside &operator=(const FileInside &) = delete;

    State state() const;
    QString why() const;
    // The size of the file as opened.
    qint64 size() const;
    // The SHA-256 of its bytes, read through what was opened; empty, with why(), when they
    // cannot be read.
    QByteArray sha256();
    // Removes the entry that was opened (the file, the link itself, a pipe) from the folder that
    // held it, never a folder; one in use goes as the system next starts (Windows).
    FileRemoval remove(QString *why = nullptr);

private:
    struct Handles;
    std::unique_ptr<Handles> m;
};

// Removes the file (or the link itself) `relative` inside `folder` as FileInside does. Returns
// whether it removed it.
bool remove_inside(const QString &folder, const QString &relative);
