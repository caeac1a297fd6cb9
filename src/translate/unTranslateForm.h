#pragma once

#include <QString>
#include <QStringView>

class ProfileIni;
class TVSCollectConstants;
class TVSForm;

// Translation files store keys and values with line breaks and "=" replaced by marker words,
// so that both survive the line-oriented INI format.
QString EncodeIniText(const QString &text);
QString DecodeIniText(const QString &text);

// True when nothing but spaces and control characters is left after trimming both ends.
bool IsBlankText(QStringView text);

// The one read rule of translation files: the decoded translation, or `defaultValue` when the
// key is missing or holds only blanks, so a stored translation never makes a text blank.
QString ReadTranslation(const ProfileIni &ini, const QString &section, const QString &key,
                        const QString &defaultValue);

// Puts the selected user-interface language onto constant lists (and, with the base form, onto
// forms). The routines need no editor window.
class TTranslate
{
public:
    // The language folder: "Language" beside the program when `LanguagePath` is blank, else
    // `LanguagePath` with a trailing separator.
    static QString LanguageFolder(const QString &LanguagePath);
    // The selected language's file `fileName`, or an empty string when no language is
    // selected or the file does not exist.
    static QString TranslationFile(const QString &LanguagePath, const QString &fileName);

    // Puts the selected language's texts onto the form's registered items, from the file named
    // after the form's class. Silent: an error stops it, keeping what was translated before.
    static void Translate_form(TVSForm *form, const QString &LanguagePath);
    // Replaces, in place, every word of the list that has a translation in the selected
    // language's file (`TranslatedWordsFile`, or the list's name + ".ini"). Lets errors pass.
    static void Translate_CollectConstants(TVSCollectConstants *TranslateVSCollectConstants,
                                           const QString &LanguagePath,
                                           const QString &TranslatedWordsFile);
    // The same from one named file, for words whose key is present there.
    static void TranslateExcelTemplateMessages(TVSCollectConstants *TranslateVSCollectConstants,
                                               const QString &IniFileName);

    static constexpr QStringView TranslateSection = u"translate";
};
