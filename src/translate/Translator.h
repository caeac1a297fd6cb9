#pragma once

#include <QString>

class TVSCollectConstants;
class TVSForm;

// Puts the selected language onto live objects: the registered texts of a base form and the
// words of a constant list. The routines need no window; the translation editor TTranslate
// derives from this class so that they are called as its class routines
// (TTranslate::Translate_form), the way the whole framework names them.
class TTranslator
{
public:
    // The language folder: "Language" beside the program when `LanguagePath` is blank, else
    // `LanguagePath` with a trailing separator.
    static QString LanguageFolder(const QString &LanguagePath);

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

protected:
    TTranslator() = default;
    ~TTranslator() = default;
};
