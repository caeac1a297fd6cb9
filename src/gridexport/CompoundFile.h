#pragma once

#include <QByteArray>
#include <QString>

// A compound file (the OLE2 structured storage of Office 97 documents, version 3 with
// 512-byte sectors) holding one stream under the root storage.
//
// Streams shorter than 4096 bytes belong in the mini stream; this writer keeps every stream
// in regular sectors and so takes only streams of at least that size (the caller pads).
QByteArray compoundFile(const QString &streamName, const QByteArray &stream);

// The size under which a stream would have to go to the mini stream.
inline constexpr qsizetype CompoundFileMiniStreamCutoff = 4096;
