#pragma once

#include <QString>
#include <QStringView>

class ProfileIni;

// How texts are stored in translation files: every file keeps its words in one section, and
// keys and values are encoded so that line breaks and "=" survive the line-oriented INI format.

// The one section of every translation file.
inline constexpr QStringView TranslateSection = u"translate";

// Line breaks and "=" are replaced by marker words and back.
QString EncodeIniText(const QString &text);
QString DecodeIniText(const QString &text);

// True when nothing but spaces and control characters is left after trimming both ends.
bool IsBlankText(QStringView text);

// One word of a translation file: the file's text with the item's text as fall-back, and the
// file's text alone (empty when the file has none).
struct TLangInfo
{
    QString name;
    QString text;
    QString value;
};

// The one read rule of translation files: the decoded translation, or `defaultValue` when the
// key is missing or holds only blanks, so a stored translation never makes a text blank.
QString ReadTranslation(const ProfileIni &ini, const QString &section, const QString &key,
                        const QString &defaultValue);
