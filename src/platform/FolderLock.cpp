/*
 * Keeps the lock file's path; destruction lets any lock still held go through release().
 */
#include "FolderLock.h"

FolderLock::FolderLock(QString path)
    : m_path(std::move(path))
{
}

FolderLock::~FolderLock()
{
    release();
}
