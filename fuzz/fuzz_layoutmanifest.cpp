// The layout manifest's reader on any bytes: what it takes names only files inside the copy,
// with a length and a SHA-256; anything else is refused with a VelmarError, never taken. What it
// takes is JSON to Qt's own reader too, and written, reads back the same, to the nanosecond.

#include "FuzzSplit.h"
#include "installer/files/InstallFiles.h"
#include "installer/files/LayoutManifest.h"
#include "platform/VelmarError.h"

#include <QJsonDocument>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray json(reinterpret_cast<const char *>(data), qsizetype(size));
    LayoutManifest manifest;
    try {
        manifest = LayoutManifest::parse(json);
    } catch (const VelmarError &) {
        return 0;
    }
    QJsonParseError error;
    QJsonDocument::fromJson(json, &error);
    fuzzCheck(error.error == QJsonParseError::NoError);
    for (auto it = manifest.files.cbegin(); it != manifest.files.cend(); ++it) {
        fuzzCheck(is_relative_inside(it.key()) && !it.key().startsWith(u"../")
                  && !it.key().startsWith(u'/') && !it.key().contains(u"/../"));
        fuzzCheck(it->length >= 0 && it->sha256.size() == 64 && !it->remote.isEmpty());
    }
    // What it took, written and read again, is the same.
    const LayoutManifest again = LayoutManifest::parse(manifest.toJson());
    fuzzCheck(again.service == manifest.service && again.files.size() == manifest.files.size());
    for (auto it = manifest.files.cbegin(); it != manifest.files.cend(); ++it) {
        const LayoutManifest::File &read = again.files.value(it.key());
        fuzzCheck(read.remote == it->remote && read.length == it->length
                  && read.sha256 == it->sha256 && read.etag == it->etag
                  && read.modified_ns == it->modified_ns);
    }
    return 0;
}
