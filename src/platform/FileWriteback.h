#pragma once

#include <QString>
#include <QtGlobal>

class QFileDevice;

// Asks the system to start writing the file's bytes from `from` on, `length` of them, to the
// disk now, without waiting: a later sync of the whole file then has little left to wait for,
// where it would otherwise write a large file's every byte at the end. Qt's own buffer is
// flushed first. Does nothing where the system offers no such request.
void start_writeback(QFileDevice &file, qint64 from, qint64 length);

// Writes the open file's bytes to the disk and returns once they are there (Qt's buffer is
// flushed first). Returns an empty string, or why not.
QString sync_to_disk(QFileDevice &file);

// The file system a folder is on, to have everything written to it reach the disk at once: after
// thousands of new files one request, where a sync of each would cost most of the time of
// installing them. available() is false where this process may not ask for that (Windows
// without the rights to the volume); then each file must be synced itself.
class FileSystemSync
{
public:
    explicit FileSystemSync(const QString &folder);
    ~FileSystemSync();
    FileSystemSync(const FileSystemSync &) = delete;
    FileSystemSync &operator=(const FileSystemSync &) = delete;

    bool available() const;
    // Returns once what was written is on the disk: an empty string, or why it is not.
    QString sync();

private:
    qintptr m_handle; // the folder's descriptor, or the volume's handle
};
