#include "RemoveInside.h"

#include <QFile>
#include <QStringList>

#include <fcntl.h>
#include <unistd.h>

bool remove_inside(const QString &folder, const QString &relative)
{
    const QStringList steps = relative.split(u'/');
    // Each folder on the way is opened from the one before without following a link, and the
    // name is removed from the last one: nothing can put a link in between.
    int at = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (qsizetype i = 0; at >= 0 && i + 1 < steps.size(); ++i) {
        const int next = ::openat(at, QFile::encodeName(steps[i]).constData(),
                                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(at);
        at = next;
    }
    if (at < 0)
        return false;
    const bool removed = ::unlinkat(at, QFile::encodeName(steps.last()).constData(), 0) == 0;
    ::close(at);
    return removed;
}
