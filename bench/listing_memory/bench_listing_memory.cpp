// Asks a live-update service for its listing (get_install_files_information) the way the
// installer does, and prints how that went and the process's peak resident memory, for
// bench/listing_memory.sh to set against the largest listing accepted.
//
//   bench_listing_memory URL
//
// Prints one line: "files=<files listed> peak_kib=<peak>" or "refused peak_kib=<peak>: <why>".

#include "../PeakMemory.h"
#include "liveupdate/HttpTransport.h"
#include "liveupdate/LiveUpdateClient.h"
#include "liveupdate/LiveUpdateSettings.h"
#include "platform/VelmarError.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

namespace {

qint64 fileCount(const dir_info &folder)
{
    qint64 count = qint64(folder.files->size());
    for (const dir_info &child : *folder.directories)
        count += fileCount(child);
    return count;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: bench_listing_memory URL\n");
        return 2;
    }
    LiveUpdateClient client(QUrl(args.at(1)), LiveUpdateSettings::DefaultNamespace,
                            std::make_shared<HttpTransport>());
    try {
        const dir_info root = client.get_install_files_information();
        std::printf("files=%lld peak_kib=%ld\n", static_cast<long long>(fileCount(root)),
                    peakResidentKiB());
    } catch (const VelmarError &error) {
        std::printf("refused peak_kib=%ld: %s\n", peakResidentKiB(), qPrintable(error.message()));
    }
    return 0;
}
