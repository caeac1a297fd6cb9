#pragma once

#include <QByteArray>
#include <QString>
#include <QtEndian>

// The binary export formats store numbers and UTF-16 texts least significant byte first.
namespace LittleEndian {

inline void putU8(QByteArray &out, quint8 value)
{
    out.append(char(value));
}

inline void putU16(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

inline void putU32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// Overwrites four bytes already written, for a position known only later.
inline void setU32(QByteArray &out, qsizetype at, quint32 value)
{
    qToLittleEndian(value, out.data() + at);
}

inline void putUtf16(QByteArray &out, QStringView text)
{
    for (const QChar c : text)
        putU16(out, c.unicode());
}

} // namespace LittleEndian
