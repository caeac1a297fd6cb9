// The installation record's reader on any bytes: what it takes names only files inside the
// installation, each once, with a length, a SHA-256 and where it came from (the service, or the
// installer for its configuration); anything else is refused with a
// VelmarError, never taken. What it takes is JSON to Qt's own reader too, and written, reads
// back the same.

#include "FuzzSplit.h"
#include "installer/files/InstallFiles.h"
#include "installer/files/InstallRecord.h"
#include "platform/VelmarError.h"

#include <QJsonDocument>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray json(reinterpret_cast<const char *>(data), qsizetype(size));
    InstallRecord record;
    try {
        record = InstallRecord::parse(json);
    } catch (const VelmarError &) {
        return 0;
    }
    QJsonParseError error;
    QJsonDocument::fromJson(json, &error);
    fuzzCheck(error.error == QJsonParseError::NoError);
    fuzzCheck(record.written.isValid());
    for (auto it = record.files.cbegin(); it != record.files.cend(); ++it) {
        fuzzCheck(is_relative_inside(it.key()) && !it.key().startsWith(u"../")
                  && !it.key().startsWith(u'/') && !it.key().contains(u"/../"));
        fuzzCheck(it->length >= 0 && it->sha256.size() == 64
                  && (!it->remote.isEmpty() || it->configuration));
    }
    // What it took, written and read again, is the same.
    const InstallRecord again = InstallRecord::parse(record.toJson());
    fuzzCheck(again.written == record.written && again.service == record.service
              && again.version == record.version && again.files.size() == record.files.size());
    const InstallRecord::Choices &was = record.choices;
    const InstallRecord::Choices &is = again.choices;
    fuzzCheck(is.language == was.language && is.mode == was.mode && is.server == was.server
              && is.database_path == was.database_path
              && is.firebird_version == was.firebird_version && is.shortcuts == was.shortcuts);
    for (auto it = record.files.cbegin(); it != record.files.cend(); ++it) {
        const InstallRecord::File &read = again.files.value(it.key());
        fuzzCheck(read.remote == it->remote && read.length == it->length
                  && read.sha256 == it->sha256 && read.etag == it->etag
                  && read.configuration == it->configuration);
    }
    return 0;
}
