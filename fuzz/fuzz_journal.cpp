// The download journal's reader on any bytes: it never names a file outside the installation
// folder, a partial file lies beside its target under a temporary name (its own ".velmar-"
// name, or the target's name with more after it, as earlier runs named them), and no size is
// negative, whatever the journal says.

#include "FuzzSplit.h"
#include "installer/files/DownloadJournal.h"

#include <QDir>
#include <QFileInfo>

namespace {

bool inside(const QString &path)
{
    return !path.isEmpty() && QDir::isRelativePath(path) && !path.contains(u':')
           && QDir::cleanPath(path) == path && path != u"." && path != u".."
           && !path.startsWith(u"../");
}

bool besideItsTarget(const QString &part, const QString &target)
{
    const QFileInfo partInfo(part);
    const QFileInfo targetInfo(target);
    const QString name = partInfo.fileName();
    return partInfo.path() == targetInfo.path() && name.endsWith(u".part")
           && (name.startsWith(u".velmar-") || name.startsWith(targetInfo.fileName() + u'.'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const DownloadJournal::Contents contents = DownloadJournal::parse(
        QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    for (auto it = contents.partial.cbegin(); it != contents.partial.cend(); ++it) {
        fuzzCheck(inside(it.key()) && inside(it->part));
        fuzzCheck(besideItsTarget(it->part, it.key()));
        fuzzCheck(it->length >= 0 && it->bytes >= 0);
        fuzzCheck(!contents.finished.contains(it.key()));
    }
    for (auto it = contents.finished.cbegin(); it != contents.finished.cend(); ++it)
        fuzzCheck(inside(it.key()) && it->length >= 0);
    return 0;
}
