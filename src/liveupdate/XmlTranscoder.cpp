#include "XmlTranscoder.h"

#include "platform/VelmarError.h"

#include <QRegularExpression>
#include <QStringConverter>
#include <QtEndian>

namespace {

// The longest declaration that is made to say UTF-8; a longer one is left as it is, and fails
// the reader.
constexpr qsizetype MaxDeclaration = 1024;

} // namespace

XmlTranscoder::XmlTranscoder(QString what)
    : m_what(std::move(what))
{
}

QByteArrayView XmlTranscoder::feed(QByteArrayView bytes)
{
    if (m_encoding == Encoding::Unchanged)
        return bytes;
    if (m_encoding != Encoding::Unknown)
        return convert(bytes);
    // The first four bytes tell the encoding; they seldom come in pieces.
    if (!m_held.isEmpty() || bytes.size() < 4) {
        m_held.append(bytes);
        if (m_held.size() < 4)
            return {};
        m_out = std::exchange(m_held, {});
        bytes = m_out;
    }
    const auto encoding = QStringConverter::encodingForData(bytes, u'<');
    if (encoding == QStringConverter::Utf16LE || encoding == QStringConverter::Utf16BE) {
        m_encoding = Encoding::Utf16;
    } else if (encoding == QStringConverter::Utf32LE || encoding == QStringConverter::Utf32BE) {
        m_encoding = Encoding::Utf32;
    } else {
        m_encoding = Encoding::Unchanged;
        return bytes;
    }
    m_littleEndian = encoding == QStringConverter::Utf16LE || encoding == QStringConverter::Utf32LE;
    return convert(bytes);
}

QByteArrayView XmlTranscoder::finish()
{
    if (m_encoding == Encoding::Unknown) {
        // Too short to tell: whatever it is, it is no document.
        m_encoding = Encoding::Unchanged;
        m_out = std::exchange(m_held, {});
        return m_out;
    }
    if (m_encoding == Encoding::Unchanged)
        return {};
    if (!m_held.isEmpty())
        invalid();
    m_out.clear();
    return declared(true);
}

QByteArray XmlTranscoder::toUtf8(const QByteArray &document, const QString &what)
{
    XmlTranscoder transcoder(what);
    const QByteArrayView converted = transcoder.feed(document);
    // Shorter than an encoding can be told by, or left unchanged.
    if (transcoder.m_encoding == Encoding::Unknown || transcoder.m_encoding == Encoding::Unchanged)
        return document;
    QByteArray text = converted.toByteArray();
    text += transcoder.finish();
    return text;
}

// Reads whole characters of `bytes`, after those held, and keeps the rest for the next call.
QByteArrayView XmlTranscoder::convert(QByteArrayView bytes)
{
    m_held.append(bytes);
    const bool wide = m_encoding == Encoding::Utf32;
    const auto unit = [&](qsizetype at) -> char32_t {
        const char *p = m_held.constData() + at;
        if (wide)
            return m_littleEndian ? qFromLittleEndian<quint32>(p) : qFromBigEndian<quint32>(p);
        return m_littleEndian ? qFromLittleEndian<quint16>(p) : qFromBigEndian<quint16>(p);
    };
    const qsizetype size = wide ? 4 : 2;
    m_text.resize(0);
    qsizetype at = 0;
    while (m_held.size() - at >= size) {
        char32_t c = unit(at);
        at += size;
        if (!wide && QChar::isHighSurrogate(c)) {
            if (m_held.size() - at < size) {
                at -= size; // its pair is still to come
                break;
            }
            const char32_t low = unit(at);
            at += size;
            if (!QChar::isLowSurrogate(low))
                invalid();
            c = QChar::surrogateToUcs4(char16_t(c), char16_t(low));
        } else if (QChar::isSurrogate(c) || c > QChar::LastValidCodePoint) {
            invalid();
        }
        if (!std::exchange(m_begun, true) && c == QChar::ByteOrderMark)
            continue;
        m_text.append(QChar::fromUcs4(c));
    }
    m_held.remove(0, at);
    m_out = m_text.toUtf8();
    return declared(false);
}

// The converted text as it may go on: an XML declaration at its start says UTF-8 instead of
// the encoding it was written in, or readers would decode the UTF-8 as that. Until the
// declaration is whole nothing goes on, unless this is the `last` of the document.
QByteArrayView XmlTranscoder::declared(bool last)
{
    if (!m_head)
        return m_out;
    m_pending += m_out;
    const QByteArrayView start("<?xml");
    const qsizetype compared = std::min(m_pending.size(), start.size());
    if (QByteArrayView(m_pending).first(compared) == start.first(compared)) {
        const qsizetype end = m_pending.indexOf("?>");
        if (end < 0 && !last && m_pending.size() <= MaxDeclaration)
            return {};
        if (end >= 0) {
            static const QRegularExpression encoding(
                QStringLiteral(R"(^(<\?xml\s[^?]*?\bencoding\s*=\s*)(["'])[^"']*\2)"));
            QString declaration = QString::fromUtf8(m_pending.first(end));
            declaration.replace(encoding, QStringLiteral(R"(\1\2UTF-8\2)"));
            m_pending.replace(0, end, declaration.toUtf8());
        }
    }
    m_head = false;
    m_out = std::exchange(m_pending, {});
    return m_out;
}

void XmlTranscoder::invalid() const
{
    throw VelmarError(QStringLiteral("%1 is not valid %2 text.")
                          .arg(m_what, m_encoding == Encoding::Utf32 ? QStringLiteral("UTF-32")
                                                                     : QStringLiteral("UTF-16")));
}
