#include "unTranslateForm.h"

#include "VSCollectConstants.h"
#include "platform/ProfileIni.h"
#include "platform/ProgramFolder.h"

#include <QDir>
#include <QFileInfo>

namespace {
const QString NewRowMarker = QStringLiteral("vsnewrow");
const QString EqualsMarker = QStringLiteral("vsravno");

QString wordKey(const TVSCollectConstants *list, qsizetype i)
{
    return list->Name() + u'_' + list->Words().keyAt(i);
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
    if (!text.contains(u"vs"))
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
    for (qsizetype i = 0; i < words.count(); ++i)
        words.setValueAt(i, ReadTranslation(ini, section, wordKey(list, i), words.valueAt(i)));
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
    for (qsizetype i = 0; i < words.count(); ++i) {
        const QString key = wordKey(list, i);
        if (ini.containsKey(section, key))
            words.setValueAt(i, ReadTranslation(ini, section, key, words.valueAt(i)));
    }
}
