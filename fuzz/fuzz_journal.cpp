// The download journal's reader on any bytes: it never names a file outside the installation
// folder, a partial file lies beside its target and is named after it, and no size is negative,
// whatever the journal says.

#include "FuzzSplit.h"
#include "installer/DownloadJournal.h"

#include <QDir>

namespace {

bool inside(const QString &path)
{
    return !path.isEmpty() && QDir::isRelativePath(path) && !path.contains(u':')
           && QDir::cleanPath(path) == path && path != u"." && path != u".."
           && !path.startsWith(u"../");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const DownloadJournal::Contents contents = DownloadJournal::parse(
        QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    for (auto it = contents.partial.cbegin(); it != contents.partial.cend(); ++it) {
        fuzzCheck(inside(it.key()) && inside(it->part));
        fuzzCheck(it->part.startsWith(it.key() + u'.') && it->part.endsWith(u".part"));
        fuzzCheck(!it->part.mid(it.key().size()).contains(u'/'));
        fuzzCheck(it->length >= 0 && it->bytes >= 0);
        fuzzCheck(!contents.finished.contains(it.key()));
    }
    for (auto it = contents.finished.cbegin(); it != contents.finished.cend(); ++it)
        fuzzCheck(inside(it.key()) && it->length >= 0);
    return 0;
}
