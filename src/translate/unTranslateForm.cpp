#include "unTranslateForm.h"

#include "VSCollectConstants.h"
#include "platform/ProfileIni.h"
#include "platform/ProgramFolder.h"

#include <QDir>
#include <QFileInfo>

namespace {
const QString NewRowMarker = QStringLiteral("vsnewrow");
const QString EqualsMarker = QStringLiteral("vsravno");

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

QString TTranslate::LanguageFolder(const QString &LanguagePath)
{
    if (IsBlankText(LanguagePath))
        return ProgramFolder::path() + QStringLiteral("Language") + QDir::separator();
    return ProgramFolder::withTrailingSeparator(LanguagePath);
}

QString TTranslate::TranslationFile(const QString &LanguagePath, const QString &fileName)
{
    const QString folder = LanguageFolder(LanguagePath);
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

void TTranslate::Translate_CollectConstants(TVSCollectConstants *TranslateVSCollectConstants,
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

void TTranslate::TranslateExcelTemplateMessages(TVSCollectConstants *TranslateVSCollectConstants,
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
