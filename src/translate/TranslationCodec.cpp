#include "TranslationCodec.h"

#include "platform/ProfileIni.h"

namespace {
const QString NewRowMarker = QStringLiteral("vsnewrow");
const QString EqualsMarker = QStringLiteral("vsravno");

// Both markers start with "vs", which a text rarely holds.
bool mayHoldMarker(QStringView text)
{
    for (qsizetype at = text.indexOf(u'v'); at >= 0 && at + 1 < text.size();
         at = text.indexOf(u'v', at + 1)) {
        if (text[at + 1] == u's')
            return true;
    }
    return false;
}
} // namespace

QString EncodeIniText(const QString &text)
{
    // Most texts hold neither: one scan instead of three replacements.
    if (!text.contains(u'\r') && !text.contains(u'='))
        return text;
    QString encoded = text;
    encoded.replace(QStringLiteral("\r\n"), NewRowMarker);
    encoded.replace(u'\r', NewRowMarker);
    encoded.replace(u'=', EqualsMarker);
    return encoded;
}

QString DecodeIniText(const QString &text)
{
    if (!mayHoldMarker(text))
        return text;
    QString decoded = text;
    decoded.replace(NewRowMarker, QStringLiteral("\r\n"));
    decoded.replace(EqualsMarker, QStringLiteral("="));
    return decoded;
}

bool IsBlankText(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() > u' ')
            return false;
    }
    return true;
}

QString ReadTranslation(const ProfileIni &ini, const QString &section, const QString &key,
                        const QString &defaultValue)
{
    // A missing key yields the caller's text as it is: passing it through the encoding would
    // turn a lone CR into CR LF.
    const std::optional<QString> stored = ini.find(section, EncodeIniText(key));
    if (!stored)
        return defaultValue;
    const QString decoded = DecodeIniText(*stored);
    return IsBlankText(decoded) ? defaultValue : decoded;
}
