#pragma once

#include <QList>
#include <QString>

#include <memory>

class TTranslateInformation;

// One language the translation editor knows: the base language (position 0, blank folder)
// or a folder under the language folder whose information.ini names it.
struct TLanguageInfo
{
    QString Folder;
    QString fullPath;
    QString Caption;
    QString iniFilePath; // the edited object's translation file; blank for the base language
    std::shared_ptr<TTranslateInformation> TranslateInformation;
};

namespace TranslationLanguages {

// The languages of the language folder `folder` (with a trailing separator) for the
// translation file `fileName`: the base language first, then every folder in it whose
// information.ini names a language in its "settings" section, in the order the folder lists
// them. An information.ini that cannot be read raises VelmarError; `languages` then holds those
// found before it.
void scan(const QString &folder, const QString &fileName, QList<TLanguageInfo> &languages);

} // namespace TranslationLanguages
