/*
 * Tests the process-wide TMultiLingualManager against a language folder set up once in a temporary
 * program folder. The folder holds "en" as the selected language and an fGlobalConstant.ini whose
 * keys are "fGlobalConstant_" plus a catalogue text. TranslateText maps a text to its translation
 * and GetOriginalText maps back. Both hand back their input before the tables load, and whenever a
 * text is unknown or its translation is blank. Loading happens when TLoadingTranslateSystem runs,
 * and later slots read the resulting tables.
 */
#include "platform/ProfileIni.h"
#include "platform/ProgramFolder.h"
#include "platform/VelmarError.h"
#include "translate/TranslationCodec.h"
#include "translate/unTranslateForm.h"
#include "translate/unTranslate_core.h"
#include "translate/TranslationRows.h"

#include <QApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <tuple>

// The manager is one per process and is loaded once, so the slots run in this order: before
// loading, the loading itself on its thread, then the look-ups on the loaded tables.
class tst_unTranslate_core : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void publicConstructorFails();
    void beforeLoadingTextsComeBack();
    void loaderThreadLoadsAndDeletesItself();
    void translateText_data();
    void translateText();
    void getOriginalText_data();
    void getOriginalText();
    void secondInitAddsNothing();
    void openTranslateFormOnGlobalWords();

private:
    // A plain member, alive for the whole test case, because the language files are written once
    // and read by every slot.
    QTemporaryDir m_dir;
};

void tst_unTranslate_core::initTestCase()
{
    // The override is set before the files are written, so the manager later reads this folder.
    ProgramFolder::setOverride(m_dir.path());
    const QString language = m_dir.path() + u"/Language/"_qs;
    QVERIFY(QDir().mkpath(language + u"en"_qs));
    ProfileIni::write(language + u"information.ini"_qs, u"language"_qs, u"selected"_qs, u"en"_qs);

    ProfileIni ini(language + u"en/fGlobalConstant.ini"_qs);
    const auto translate = [&ini](const QString &text, const QString &translation) {
        ini.writeString(u"translate"_qs, EncodeIniText(u"fGlobalConstant_"_qs + text),
                        EncodeIniText(translation));
    };
    translate(u"Печат"_qs, u"Print"_qs);
    // "Печат" is both an original text and the translation of "Принтер", which the reverse look-up
    // rows rely on.
    translate(u"Принтер"_qs, u"Печат"_qs);
    translate(u"ВЪПРОС"_qs, u"   "_qs);
    translate(u"Не е зададен валиден лист за текстове!"_qs, u"No valid list of texts is set!"_qs);
    // A lone carriage return in the translation comes back as CR LF, as the line-break-marker row
    // expects.
    translate(u"Справка за консумация по дни"_qs, u"Daily\rconsumption"_qs);
    ini.save();
}

void tst_unTranslate_core::cleanupTestCase()
{
    ProgramFolder::setOverride(QString());
}

void tst_unTranslate_core::publicConstructorFails()
{
    try {
        // std::ignore only discards the pointer. The constructor is expected to throw before any
        // instance exists.
        std::ignore = new TMultiLingualManager;
        QFAIL("the public constructor made an instance");
    } catch (const VelmarError &error) {
        QCOMPARE(error.message(), u"Don't call Create constructor directly!\r"
                                  u"Use \"TMultiLingualManager.GetInstance\" method instead."_qs);
    }
    // GetInstance must hand out the same object on every call.
    QCOMPARE(TMultiLingualManager::GetInstance(), TMultiLingualManager::GetInstance());
}

void tst_unTranslate_core::beforeLoadingTextsComeBack()
{
    QCOMPARE(TMultiLingualManager::TranslateText(u"Печат"_qs), u"Печат"_qs);
    QCOMPARE(TMultiLingualManager::GetOriginalText(u"Print"_qs), u"Print"_qs);
}

void tst_unTranslate_core::loaderThreadLoadsAndDeletesItself()
{
    // The test never deletes the loader. The spy waits up to ten seconds for it to destroy itself
    // once loading ends.
    auto *loader = new TLoadingTranslateSystem;
    QSignalSpy destroyed(loader, &QObject::destroyed);
    QVERIFY(destroyed.wait(10000));
}

void tst_unTranslate_core::translateText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("translated") << u"Печат"_qs << u"Print"_qs;
    // A translation of only spaces is treated as missing and leaves the original text.
    QTest::newRow("blank-translation") << u"ВЪПРОС"_qs << u"ВЪПРОС"_qs;
    QTest::newRow("untranslated-catalogue-text") << u"Принтер по подразбиране в WINDOWS"_qs
                                                 << u"Принтер по подразбиране в WINDOWS"_qs;
    QTest::newRow("not-in-catalogue") << u"Няма го в каталога"_qs << u"Няма го в каталога"_qs;
    // The look-up is case-sensitive, so lowercase "печат" finds no translation.
    QTest::newRow("other-letter-case") << u"печат"_qs << u"печат"_qs;
    QTest::newRow("catalogue-own-error") << u"Не е зададен валиден лист за текстове!"_qs
                                         << u"No valid list of texts is set!"_qs;
    QTest::newRow("line-break-marker") << u"Справка за консумация по дни"_qs
                                       << u"Daily\r\nconsumption"_qs;
}

void tst_unTranslate_core::translateText()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(TMultiLingualManager::TranslateText(text), expected);
}

void tst_unTranslate_core::getOriginalText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("translation") << u"Print"_qs << u"Печат"_qs;
    // "Печат" is itself the translation of "Принтер" here.
    QTest::newRow("another-word-translates-to-it") << u"Печат"_qs << u"Принтер"_qs;
    // A Bulgarian text that is not the translation of anything comes back unchanged from the
    // reverse look-up.
    QTest::newRow("bulgarian-with-translation") << u"Не е зададен валиден лист за текстове!"_qs
                                                << u"Не е зададен валиден лист за текстове!"_qs;
    QTest::newRow("unknown") << u"Unknown"_qs << u"Unknown"_qs;
}

void tst_unTranslate_core::getOriginalText()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(TMultiLingualManager::GetOriginalText(text), expected);
}

void tst_unTranslate_core::secondInitAddsNothing()
{
    // A second Init must throw while leaving the loaded tables as they were.
    QVERIFY_THROWS_EXCEPTION(VelmarError, TMultiLingualManager::Init());
    QCOMPARE(TMultiLingualManager::TranslateText(u"Печат"_qs), u"Print"_qs);
    // The lock was released on the failure.
    QCOMPARE(TMultiLingualManager::GetOriginalText(u"Print"_qs), u"Печат"_qs);
}

void tst_unTranslate_core::openTranslateFormOnGlobalWords()
{
    TMultiLingualManager::OpenTranslateForm();
    TTranslate *editor = nullptr;
    for (QWidget *window : QApplication::topLevelWidgets())
        editor = editor ? editor : qobject_cast<TTranslate *>(window);
    QVERIFY(editor);
    QCOMPARE(editor->windowTitle(), u"Translate - fGlobalConstant.ini"_qs);
    // The catalogue texts are the rows once the languages have loaded.
    QTRY_VERIFY(editor->rows()->rowCount() > 2000);
    QCOMPARE(TMultiLingualManager::TranslateText(u"Печат"_qs), u"Print"_qs);
    // The test deletes the editor itself, so no window outlives the test case.
    delete editor;
}

// Unlike the other suites, this one needs a full widget application because the translate form is
// a window.
QTEST_MAIN(tst_unTranslate_core)
#include "tst_untranslate_core.moc"
