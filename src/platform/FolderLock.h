#pragma once

#include <QString>
#include <QtGlobal>

// One run at a time in a folder: an exclusive lock the system holds on an open lock file for the
// process that took it, so that it goes with the process however that ends, whatever the file
// then holds. Taking it never waits. The file goes when the lock is let go; what stands at its
// name that is not such a file (a link, a folder, a pipe, a file with other names) is refused by
// name and left alone.
class FolderLock
{
public:
    enum class Result {
        Locked,
        Busy,        // another run holds it
        NotOwn,      // something else has the lock file's name; why() says what
        CannotWrite, // the folder takes no new files
        Failed,      // the system refused for another reason; why() says it
    };

    explicit FolderLock(QString path);
    // Lets the lock go.
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    Result lock();
    QString why() const { return m_why; }

private:
    void release();

    QString m_path;
    qintptr m_handle = -1; // the open lock file while it is held
    QString m_why;
};
