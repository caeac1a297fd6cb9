#pragma once

#include <QByteArray>
#include <QFile>

// Peak resident set size of this process in KiB, from the kernel's accounting; -1 where the
// system keeps none (not Linux).
inline long peakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}
