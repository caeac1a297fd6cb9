// Downloads one file from a live-update service the way the installer does: a fresh client per
// chunk, get_stream in chunks until an empty one, the bytes written to a file as they arrive.
// Prints the time taken and the process's peak resident memory.
//
//   bench_liveupdate_download URL FILE_NAME [CHUNK] [OUTPUT]

#include "../PeakMemory.h"
#include "liveupdate/liveUpdate.h"
#include "platform/VelmarError.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: bench_liveupdate_download URL FILE_NAME [CHUNK] [OUTPUT]\n");
        return 2;
    }
    const QString url = args.at(1);
    const QString fileName = args.at(2);
    const qint64 chunk = args.value(3, QStringLiteral("50000000")).toLongLong();
    QFile output(args.value(4, QStringLiteral("/dev/null")));
    if (!output.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(output.fileName()));
        return 2;
    }

    QElapsedTimer clock;
    clock.start();
    qint64 total = 0;
    int requests = 0;
    try {
        for (;;) {
            const qint64 got = get_live_update_service(false, url)
                                   ->get_stream_into(fileName, total, chunk, output);
            ++requests;
            total += got;
            if (got == 0)
                break;
        }
    } catch (const VelmarError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    std::printf("bytes=%lld requests=%d seconds=%.3f peak_rss_kib=%ld\n",
                static_cast<long long>(total), requests, seconds, peakResidentKiB());
    return 0;
}
