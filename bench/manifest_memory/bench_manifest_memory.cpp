// The layout manifest of a copy of COUNT files, made in memory, written, or read back: the
// script runs each in a process of its own and compares their peak resident memory, so that
// what writing and reading cost shows beside what the manifest itself takes.
//
//   bench_manifest_memory make COUNT            the manifest in memory, nothing more
//   bench_manifest_memory write COUNT FOLDER    made, then written into FOLDER
//   bench_manifest_memory read FOLDER           read back from FOLDER
//
// Prints one line: "files=<entries> bytes=<the manifest's size on disk, when written or read>".

#include "installer/files/LayoutManifest.h"
#include "platform/VelmarError.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>

#include <cstdio>

namespace {

// A copy of `count` files a thousand to a folder, with names and validators of the lengths a
// suite's files have.
LayoutManifest made(qint64 count)
{
    LayoutManifest manifest;
    manifest.service =
        QStringLiteral("https://updates.example.com/ComunicationService/liveUpdate.asmx");
    const QDateTime fetched(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
    const qint64 modified = fetched.toMSecsSinceEpoch() * 1000000;
    for (qint64 i = 0; i < count; ++i) {
        const QString folder = QStringLiteral("s%1").arg(i / 1000, 3, 10, QLatin1Char('0'));
        const QString name = QStringLiteral("f%1.bin").arg(i, 7, 10, QLatin1Char('0'));
        LayoutManifest::File file;
        file.remote = folder + u'\\' + name;
        file.length = 1000 + i % 100000;
        file.sha256 =
            QCryptographicHash::hash(QByteArray::number(i), QCryptographicHash::Sha256).toHex();
        file.fetched = fetched;
        file.etag = '"' + QByteArray::number(file.length, 16) + '-'
                    + QByteArray::number(modified + i * 1000003, 16) + '"';
        file.modified_ns = modified + i * 1000003;
        manifest.files.insert(folder + u'/' + name, file);
    }
    return manifest;
}

int usage()
{
    std::fprintf(stderr, "usage: bench_manifest_memory make COUNT | write COUNT FOLDER | "
                         "read FOLDER\n");
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    try {
        qsizetype files = 0;
        QString folder;
        if (mode == u"make" && args.size() == 3) {
            files = made(args[2].toLongLong()).files.size();
        } else if (mode == u"write" && args.size() == 4) {
            folder = args[3] + u'/';
            const LayoutManifest manifest = made(args[2].toLongLong());
            manifest.write(folder);
            files = manifest.files.size();
        } else if (mode == u"read" && args.size() == 3) {
            folder = args[2] + u'/';
            files = LayoutManifest::read(folder).files.size();
        } else {
            return usage();
        }
        const qint64 bytes =
            folder.isEmpty() ? 0 : QFileInfo(folder + LayoutManifest::FileName).size();
        std::printf("files=%lld bytes=%lld\n", qlonglong(files), qlonglong(bytes));
    } catch (const VelmarError &error) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(error.message()));
        return 1;
    }
    return 0;
}
