#include "CompoundFile.h"

#include "LittleEndian.h"

using namespace LittleEndian;

namespace {

constexpr qsizetype SectorSize = 512;
constexpr quint32 FreeSector = 0xFFFFFFFF;
constexpr quint32 EndOfChain = 0xFFFFFFFE;
constexpr quint32 FatSector = 0xFFFFFFFD;
constexpr quint32 DifatSector = 0xFFFFFFFC;
constexpr quint32 NoStream = 0xFFFFFFFF;
constexpr qsizetype IdsPerSector = SectorSize / 4;
// The header lists the first 109 FAT sectors; DIFAT sectors list the rest, 127 each, with the
// last entry pointing to the next DIFAT sector.
constexpr qsizetype HeaderDifatEntries = 109;
constexpr qsizetype DifatEntriesPerSector = IdsPerSector - 1;

enum ObjectType : quint8 { Unused = 0, Stream = 2, Root = 5 };
constexpr quint8 Black = 1;

// One 128-byte directory entry.
void putEntry(QByteArray &out, const QString &name, ObjectType type, quint32 child, quint32 start,
              quint32 size)
{
    const qsizetype at = out.size();
    putUtf16(out, name);
    out.append(64 - (out.size() - at), '\0');
    putU16(out, name.isEmpty() ? 0 : quint16((name.size() + 1) * 2));
    putU8(out, type);
    putU8(out, type == Unused ? 0 : Black);
    putU32(out, NoStream); // left sibling
    putU32(out, NoStream); // right sibling
    putU32(out, child);
    out.append(16 + 4 + 8 + 8, '\0'); // class id, state bits, creation and modification times
    putU32(out, start);
    putU32(out, size);
    putU32(out, 0); // high half of the size: always 0 in version 3
}

} // namespace

QByteArray compoundFile(const QString &streamName, const QByteArray &stream)
{
    Q_ASSERT(stream.size() >= CompoundFileMiniStreamCutoff);
    Q_ASSERT(streamName.size() < 32);

    // Sector layout: the stream, one directory sector, the FAT, the DIFAT.
    const qsizetype streamSectors = (stream.size() + SectorSize - 1) / SectorSize;
    const qsizetype directorySector = streamSectors;
    qsizetype fatSectors = 0;
    qsizetype difatSectors = 0;
    for (;;) {
        const qsizetype total = streamSectors + 1 + fatSectors + difatSectors;
        const qsizetype fat = (total + IdsPerSector - 1) / IdsPerSector;
        const qsizetype difat =
            fat > HeaderDifatEntries
                ? (fat - HeaderDifatEntries + DifatEntriesPerSector - 1) / DifatEntriesPerSector
                : 0;
        if (fat == fatSectors && difat == difatSectors)
            break;
        fatSectors = fat;
        difatSectors = difat;
    }
    const qsizetype firstFat = directorySector + 1;
    const qsizetype firstDifat = firstFat + fatSectors;

    QByteArray file;
    file.reserve(SectorSize * (1 + streamSectors + 1 + fatSectors + difatSectors));

    // Header.
    file.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    file.append(16, '\0'); // class id
    putU16(file, 0x003E);  // minor version
    putU16(file, 0x0003);  // major version: 512-byte sectors
    putU16(file, 0xFFFE);  // byte order mark: little-endian
    putU16(file, 9);       // sector size 2^9
    putU16(file, 6);       // mini sector size 2^6
    file.append(6, '\0');
    putU32(file, 0); // directory sectors: not counted in version 3
    putU32(file, quint32(fatSectors));
    putU32(file, quint32(directorySector));
    putU32(file, 0); // transaction signature
    putU32(file, quint32(CompoundFileMiniStreamCutoff));
    putU32(file, EndOfChain); // no mini FAT
    putU32(file, 0);
    putU32(file, difatSectors ? quint32(firstDifat) : EndOfChain);
    putU32(file, quint32(difatSectors));
    for (qsizetype i = 0; i < HeaderDifatEntries; ++i)
        putU32(file, i < fatSectors ? quint32(firstFat + i) : FreeSector);

    // The stream, padded to whole sectors.
    file += stream;
    file.append(streamSectors * SectorSize - stream.size(), '\0');

    putEntry(file, QStringLiteral("Root Entry"), Root, 1, EndOfChain, 0);
    putEntry(file, streamName, Stream, NoStream, 0, quint32(stream.size()));
    putEntry(file, QString(), Unused, NoStream, 0, 0);
    putEntry(file, QString(), Unused, NoStream, 0, 0);

    // FAT: the stream's chain, then the directory's, then the sectors of the FAT and DIFAT.
    for (qsizetype i = 0; i < fatSectors * IdsPerSector; ++i) {
        quint32 next = FreeSector;
        if (i + 1 < streamSectors)
            next = quint32(i + 1);
        else if (i < streamSectors || i == directorySector)
            next = EndOfChain;
        else if (i < firstDifat)
            next = FatSector;
        else if (i < firstDifat + difatSectors)
            next = DifatSector;
        putU32(file, next);
    }

    for (qsizetype d = 0; d < difatSectors; ++d) {
        for (qsizetype e = 0; e < DifatEntriesPerSector; ++e) {
            const qsizetype fat = HeaderDifatEntries + d * DifatEntriesPerSector + e;
            putU32(file, fat < fatSectors ? quint32(firstFat + fat) : FreeSector);
        }
        putU32(file, d + 1 < difatSectors ? quint32(firstDifat + d + 1) : EndOfChain);
    }
    return file;
}
