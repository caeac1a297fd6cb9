/*
 * Rebuilds a language list from a folder. Entry zero is always the base language at the folder
 * itself. Then one entry is appended per subfolder whose information.ini gives a non-blank caption
 * under settings/language.
 */
#include "TranslationLanguages.h"

#include "TranslationCodec.h"
#include "platform/ProfileIni.h"

#include <QDir>
#include <QFileInfo>

namespace TranslationLanguages {

void scan(const QString &folder, const QString &fileName, QList<TLanguageInfo> &languages)
{
    languages = {{QString(), folder, QStringLiteral("Български"), QString(), nullptr}};
    const QStringList entries = QDir(folder).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted);
    for (const QString &name : entries) {
        // Plain concatenation: the folder must already end with a separator, as with "lang/" and
        // "en" giving "lang/en".
        const QString fullPath = folder + name;
        const QString information =
            fullPath + QDir::separator() + QStringLiteral("information.ini");
        if (!QFileInfo(information).isFile())
            continue;
        const QString caption =
            ProfileIni::read(information, QStringLiteral("settings"), QStringLiteral("language"));
        if (IsBlankText(caption))
            continue;
        languages.append(
            {name, fullPath, caption, fullPath + QDir::separator() + fileName, nullptr});
    }
}

} // namespace TranslationLanguages
