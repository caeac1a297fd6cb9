/*
 * Tests the translator's look-ups against INI files written into a fresh temporary folder, which
 * init makes the program folder for each test function and cleanup releases again. The helpers
 * write the selected language into Language/information.ini, write encoded key/value pairs into a
 * "translate" section, and build word lists owned by a QObject on the stack. Each test runs the
 * translator on such a list and then reads the list back. A word changes only when the file holds
 * its key, made of the list name, an underscore and the word, with a translation that is not
 * blank. Otherwise the word keeps its original text.
 */
#include "platform/ProfileIni.h"
#include "platform/ProgramFolder.h"
#include "translate/TranslationCodec.h"
#include "translate/Translator.h"
#include "translate/VSCollectConstants.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using Pairs = QList<QPair<QString, QString>>;

// Each test function gets its own temporary program folder, so files written by one test never
// reach the next.
class tst_Translator : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void languageFolder_data();
    void languageFolder();
    void translateCollectConstants_data();
    void translateCollectConstants();
    void translateFromNamedFile();
    void everyWordOfALongList();
    void excelTemplateMessages();

private:
    // The folder "Language" beside the (redirected) program file.
    QString languageRoot() const { return m_dir->path() + u"/Language/"_qs; }
    void select(const QString &language);
    void writeTranslations(const QString &file, const Pairs &pairs);
    static TVSCollectConstants *makeList(QObject *owner, const QString &name,
                                         const QStringList &texts);

    // Optional so that init can emplace a new temporary folder before every test function and
    // cleanup can delete it with reset().
    std::optional<QTemporaryDir> m_dir;
};

void tst_Translator::init()
{
    // init runs before every test function, so each one starts from an empty folder with a unique
    // path.
    m_dir.emplace();
    // Only the "en" language folder exists, so selecting "de" exercises the missing-folder case.
    QVERIFY(QDir().mkpath(languageRoot() + u"en"_qs));
    // From here on the translator resolves the program folder, and with it Language/, inside the
    // temporary folder.
    ProgramFolder::setOverride(m_dir->path());
}

void tst_Translator::cleanup()
{
    // The override is cleared before the folder is deleted, so no later code resolves paths into a
    // removed directory.
    ProgramFolder::setOverride(QString());
    m_dir.reset();
}

void tst_Translator::select(const QString &language)
{
    // The selection is stored under section "language" and key "selected". translateFromNamedFile
    // writes the same entry with other capitals and still expects it to be found.
    ProfileIni::write(languageRoot() + u"information.ini"_qs, u"language"_qs, u"selected"_qs,
                      language);
}

// save() at the end writes the whole batch to the file that the translator later opens.
void tst_Translator::writeTranslations(const QString &file, const Pairs &pairs)
{
    ProfileIni ini(file);
    for (const auto &[key, value] : pairs)
        ini.writeString(u"translate"_qs, EncodeIniText(key), EncodeIniText(value));
    ini.save();
}

TVSCollectConstants *tst_Translator::makeList(QObject *owner, const QString &name,
                                              const QStringList &texts)
{
    // owner becomes the list's parent, so the list is freed together with the owning stack object
    // at the end of each test.
    auto *list = new TVSCollectConstants(owner);
    list->SetName(name);
    list->SetWords(texts);
    return list;
}

void tst_Translator::languageFolder_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    const QString program = ProgramFolder::withTrailingSeparator(
        QDir::toNativeSeparators(QCoreApplication::applicationDirPath()));
    // A path of only whitespace counts as blank and falls back to the application folder plus
    // "Language" and a separator. A given path keeps its form and only gains a separator when it
    // lacks one.
    QTest::newRow("blank") << u" \t"_qs << program + u"Language"_qs + QDir::separator();
    QTest::newRow("with-separator") << u"/data/lang/"_qs << u"/data/lang/"_qs;
    QTest::newRow("without-separator") << u"/data/lang"_qs << u"/data/lang"_qs + QDir::separator();
}

void tst_Translator::languageFolder()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    // init set an override, but the expected values were built from the real application folder,
    // so the override is cleared here.
    ProgramFolder::setOverride(QString());
    QCOMPARE(TTranslator::LanguageFolder(path), expected);
}

void tst_Translator::translateCollectConstants_data()
{
    QTest::addColumn<QString>("selected"); // empty: no information.ini at all
    QTest::addColumn<bool>("withFile");
    QTest::addColumn<QStringList>("expected");

    const QStringList bulgarian{u"Печат"_qs, u"Изход"_qs, u"Ред 1\rРед 2"_qs};
    const QStringList english{u"Print"_qs, u"Изход"_qs, u"Line 1\r\nLine 2"_qs};
    QTest::newRow("translated") << u"en"_qs << true << english;
    // A null string skips select() entirely. The blank row below passes "  ", which is not null,
    // so it does write a selection.
    QTest::newRow("no-information-ini") << QString() << true << bulgarian;
    QTest::newRow("blank-selection") << u"  "_qs << true << bulgarian;
    // The "en" folder exists but holds no fList.ini.
    QTest::newRow("no-translation-file") << u"en"_qs << false << bulgarian;
    // The translation file exists under "en", but the selection points at "de", which has no
    // folder.
    QTest::newRow("selected-folder-missing") << u"de"_qs << true << bulgarian;
}

void tst_Translator::translateCollectConstants()
{
    QFETCH(QString, selected);
    QFETCH(bool, withFile);
    QFETCH(QStringList, expected);

    if (!selected.isNull())
        select(selected);
    if (withFile) {
        // The file carries the list's name, and every key but the last starts with "fList_". The
        // middle value is blank and the unprefixed "Печат" must be ignored, so "Изход" stays as it
        // is in every row.
        writeTranslations(languageRoot() + u"en/fList.ini"_qs,
                          {{u"fList_Печат"_qs, u"Print"_qs},
                           {u"fList_Изход"_qs, u"   "_qs},
                           {u"fList_Ред 1\rРед 2"_qs, u"Line 1\rLine 2"_qs},
                           {u"Печат"_qs, u"wrong key"_qs}});
    }

    QObject owner;
    TVSCollectConstants *list =
        makeList(&owner, u"fList"_qs, {u"Печат"_qs, u"Изход"_qs, u"Ред 1\rРед 2"_qs});
    // With an empty folder and file name, the translator takes the language folder from the
    // program folder and the file name from the list, as the rows show.
    TTranslator::Translate_CollectConstants(list, QString(), QString());

    QStringList values;
    for (qsizetype i = 0; i < list->Words().count(); ++i) {
        values.append(list->Words().valueAt(i));
        // Only values may change: the keys must remain the original words, in the order they were
        // added.
        QCOMPARE(list->Words().keyAt(i),
                 (QStringList{u"Печат"_qs, u"Изход"_qs, u"Ред 1\rРед 2"_qs}.at(i)));
    }
    QCOMPARE(values, expected);
}

void tst_Translator::translateFromNamedFile()
{
    // An explicit language path and file name: the list's own name picks only the keys.
    const QString folder = m_dir->filePath(u"elsewhere"_qs);
    QVERIFY(QDir().mkpath(folder + u"/ru"_qs));
    ProfileIni::write(folder + u"/information.ini"_qs, u"Language"_qs, u"Selected"_qs, u"ru"_qs);
    // words.ini holds the translation that is expected. fList.ini, named after the list, holds a
    // decoy that must not be read when a file name is given.
    writeTranslations(folder + u"/ru/words.ini"_qs, {{u"fList_Печат"_qs, u"Печать"_qs}});
    writeTranslations(folder + u"/ru/fList.ini"_qs, {{u"fList_Печат"_qs, u"wrong file"_qs}});

    QObject owner;
    TVSCollectConstants *list = makeList(&owner, u"fList"_qs, {u"Печат"_qs});
    // The folder is passed without a trailing separator and the selection is read from its own
    // information.ini.
    TTranslator::Translate_CollectConstants(list, folder, u"words.ini"_qs);
    QCOMPARE(list->GetValue(u"Печат"_qs), u"Печать"_qs);
}

// Each word is looked up under its own key, whatever the length of the word before it.
void tst_Translator::everyWordOfALongList()
{
    select(u"en"_qs);
    QStringList texts;
    Pairs translations;
    for (const QString &text :
         {u"Дълъг текст за превод"_qs, u"Къс"_qs, u"К"_qs, u"Средна дума"_qs, u"Кратко"_qs}) {
        texts.append(text);
        translations.append({u"fList_"_qs + text, u"en: "_qs + text});
    }
    // A word that only starts another one's key: found only by its own.
    texts.append(u"Дълъг"_qs);
    writeTranslations(languageRoot() + u"en/fList.ini"_qs, translations);

    QObject owner;
    TVSCollectConstants *list = makeList(&owner, u"fList"_qs, texts);
    TTranslator::Translate_CollectConstants(list, QString(), QString());
    for (const auto &[key, value] : std::as_const(translations))
        QCOMPARE(list->GetValue(key.sliced(6)), value);
    // No key exists for "Дълъг" itself, although "fList_Дълъг текст за превод" begins with it, so
    // the word stays untranslated.
    QCOMPARE(list->GetValue(u"Дълъг"_qs), u"Дълъг"_qs);
}

void tst_Translator::excelTemplateMessages()
{
    // The Excel messages are read from a plain file path. No language folder or selection is
    // involved.
    const QString file = m_dir->filePath(u"excel.ini"_qs);
    writeTranslations(
        file, {{u"fExcel_ПАРТИДЕН №"_qs, u"BATCH No"_qs}, {u"fExcel_Бензинов"_qs, u"   "_qs}});

    QObject owner;
    TVSCollectConstants *list =
        makeList(&owner, u"fExcel"_qs, {u"ПАРТИДЕН №"_qs, u"Бензинов"_qs, u"Хечбек"_qs});
    // One key is translated, one has a blank value and one has no entry, so only the first word
    // changes.
    TTranslator::TranslateExcelTemplateMessages(list, file);
    QCOMPARE(list->GetValue(u"ПАРТИДЕН №"_qs), u"BATCH No"_qs);
    QCOMPARE(list->GetValue(u"Бензинов"_qs), u"Бензинов"_qs);
    QCOMPARE(list->GetValue(u"Хечбек"_qs), u"Хечбек"_qs);

    // A blank or missing file name changes nothing and raises nothing.
    TTranslator::TranslateExcelTemplateMessages(list, u" "_qs);
    TTranslator::TranslateExcelTemplateMessages(list, m_dir->filePath(u"none.ini"_qs));
    // The translation made by the first call survives both no-op calls.
    QCOMPARE(list->GetValue(u"ПАРТИДЕН №"_qs), u"BATCH No"_qs);
}

// Runs the test object under a core application without a GUI.
QTEST_GUILESS_MAIN(tst_Translator)
#include "tst_translator.moc"
