#pragma once

#include <QtGlobal>

class QFileDevice;

// Asks the system to start writing the file's bytes from `from` on, `length` of them, to the
// disk now, without waiting: a later sync of the whole file then has little left to wait for,
// where it would otherwise write a large file's every byte at the end. Qt's own buffer is
// flushed first. Does nothing where the system offers no such request.
void start_writeback(QFileDevice &file, qint64 from, qint64 length);
