#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Hands a document on in UTF-8 as its bytes arrive. A document in UTF-16 or UTF-32, told by its
// byte order mark or by how its first "<" is written, is converted, and its declaration made to
// say UTF-8; any other passes as it came. The readers of replies look for markup and base64 in
// the bytes themselves, which only an encoding that writes ASCII as ASCII allows.
class XmlTranscoder
{
public:
    explicit XmlTranscoder(QString what);

    // The UTF-8 of the next bytes of the document: `bytes` themselves when nothing is
    // converted, else a buffer that the next call reuses. The first few bytes are held until
    // the encoding is known, and a declaration until it is whole. Raises VelmarError for bytes
    // that are no text in the document's encoding.
    QByteArrayView feed(QByteArrayView bytes);
    // What was held back; raises VelmarError when the document ended inside a character.
    QByteArrayView finish();

    // A whole document in UTF-8: `document` itself when it needs no converting.
    static QByteArray toUtf8(const QByteArray &document, const QString &what);

private:
    enum class Encoding { Unknown, Unchanged, Utf16, Utf32 };

    QByteArrayView convert(QByteArrayView bytes);
    QByteArrayView declared(bool last);
    [[noreturn]] void invalid() const;

    QString m_what;
    Encoding m_encoding = Encoding::Unknown;
    bool m_littleEndian = false;
    QByteArray m_held;    // bytes not converted yet: the start, or part of a character
    QString m_text;       // what the bytes converted say
    QByteArray m_out;     // the UTF-8 handed on
    QByteArray m_pending; // converted, waiting for the declaration to be whole
    bool m_begun = false; // past the byte order mark
    bool m_head = true;   // the declaration, if any, is still to be made to say UTF-8
};
