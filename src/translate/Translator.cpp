#include "Translator.h"

#include "FormComponents.h"
#include "TranslationCodec.h"
#include "VSCollectConstants.h"
#include "VSForms.h"
#include "platform/ProfileIni.h"
#include "platform/ProgramFolder.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The translation-file key of each word of a list, "<list name>_<word>", built in one buffer:
// the translation manager looks up over two thousand words, and a fresh string for each one
// showed in its loading time.
class WordKeys
{
public:
    explicit WordKeys(const TVSCollectConstants *list)
        : m_words(list->Words())
        , m_key(list->Name() + u'_')
        , m_prefix(m_key.size())
    {
    }
    // Valid until the next call.
    const QString &operator()(qsizetype i)
    {
        m_key.truncate(m_prefix);
        m_key += m_words.keyAt(i);
        return m_key;
    }

private:
    const TStringDictionary &m_words;
    QString m_key;
    qsizetype m_prefix;
};

// The selected language's file `fileName`, or an empty string when no language is selected or
// the file does not exist.
QString TranslationFile(const QString &LanguagePath, const QString &fileName)
{
    const QString folder = TTranslator::LanguageFolder(LanguagePath);
    const QString information = folder + QStringLiteral("information.ini");
    if (!QFileInfo(information).isFile())
        return QString();
    const QString selected =
        ProfileIni::read(information, QStringLiteral("language"), QStringLiteral("selected"));
    if (IsBlankText(selected))
        return QString();
    const QString file = folder + selected + QDir::separator() + fileName;
    return QFileInfo(file).isFile() ? file : QString();
}

} // namespace

QString TTranslator::LanguageFolder(const QString &LanguagePath)
{
    if (IsBlankText(LanguagePath))
        return ProgramFolder::path() + QStringLiteral("Language") + QDir::separator();
    return ProgramFolder::withTrailingSeparator(LanguagePath);
}

void TTranslator::Translate_form(TVSForm *form, const QString &LanguagePath)
{
    try {
        const QString file =
            TranslationFile(LanguagePath, form->ClassName() + QStringLiteral(".ini"));
        if (file.isEmpty())
            return;
        const ProfileIni ini(file);
        const QString section = TranslateSection.toString();
        // Every read falls back to the text at hand.
        const FormComponents::Translation translated = [&](const QString &key,
                                                           const QString &current) {
            return ReadTranslation(ini, section, key, current);
        };
        const QHash<QString, QObject *> components = FormComponents::byName(form);
        // Item keys match no component, so each component is translated once, under its name.
        for (const TComponentInfo &entry : form->listComponents()) {
            if (entry.Name == form->objectName()) {
                form->setWindowTitle(translated(entry.Name, form->windowTitle()));
                continue;
            }
            if (QObject *component = components.value(entry.Name.toCaseFolded()))
                FormComponents::translate(component, translated);
        }
    } catch (...) {
        // Translating a form never fails loudly: what was translated stays.
    }
}

void TTranslator::Translate_CollectConstants(TVSCollectConstants *TranslateVSCollectConstants,
                                             const QString &LanguagePath,
                                             const QString &TranslatedWordsFile)
{
    TVSCollectConstants *list = TranslateVSCollectConstants;
    const QString fileName = IsBlankText(TranslatedWordsFile)
                                 ? list->Name() + QStringLiteral(".ini")
                                 : TranslatedWordsFile;
    const QString file = TranslationFile(LanguagePath, fileName);
    if (file.isEmpty())
        return;

    const ProfileIni ini(file);
    const QString section = TranslateSection.toString();
    TStringDictionary &words = list->Words();
    WordKeys key(list);
    for (qsizetype i = 0; i < words.count(); ++i)
        words.setValueAt(i, ReadTranslation(ini, section, key(i), words.valueAt(i)));
}

void TTranslator::TranslateExcelTemplateMessages(TVSCollectConstants *TranslateVSCollectConstants,
                                                 const QString &IniFileName)
{
    if (IsBlankText(IniFileName) || !QFileInfo(IniFileName).isFile())
        return;

    TVSCollectConstants *list = TranslateVSCollectConstants;
    const ProfileIni ini(IniFileName);
    const QString section = TranslateSection.toString();
    TStringDictionary &words = list->Words();
    WordKeys wordKey(list);
    for (qsizetype i = 0; i < words.count(); ++i) {
        const QString &key = wordKey(i);
        if (ini.containsKey(section, key))
            words.setValueAt(i, ReadTranslation(ini, section, key, words.valueAt(i)));
    }
}
