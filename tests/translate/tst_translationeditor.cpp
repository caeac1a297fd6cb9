/*
 * Drives the translation editor TTranslate through its widgets against a temporary program folder.
 * init points ProgramFolder at a fresh temporary folder holding an empty Language folder. Each
 * test adds language folders with an information.ini caption and per-form .ini files, then opens
 * the editor on the sample form TfmSample or on a pair of TVSCollectConstants word lists. It then
 * checks the rows model, the grid, the files written and the dialogs. Modal dialogs are answered
 * by whenShown callbacks set up before the call that shows them, or by ModalWatch polling. cleanup
 * deletes every open editor and clears the folder override before the folder goes.
 */
#include "platform/ProfileIni.h"
#include "platform/ProgramFolder.h"
#include "support/WhenShown.h"
#include "support/ScreenReading.h"
#include "translate/GridFindDialog.h"
#include "translate/TranslationRows.h"
#include "translate/VSCollectConstants.h"
#include "translate/VSForms.h"
#include "translate/unTranslateForm.h"
#include "translate/unTranslateForm_addLanguage.h"
#include "translate/unTranslateForm_editRow.h"
#include "widgets/DBGridEh.h"
#include "widgets/FileDialogs.h"
#include "widgets/FormLook.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <optional>

namespace {

// A form with a few texts to translate.
class TfmSample : public TVSForm
{
    Q_OBJECT

public:
    // The editor's five rows in these tests come from the window title and the four labels whose
    // text differs from their object name.
    TfmSample()
    {
        setObjectName(u"fmSample"_qs);
        setWindowTitle(u"Продажби"_qs);
        const auto label = [this](const QString &name, const QString &text) {
            auto *l = new QLabel(text, this);
            l->setObjectName(name);
        };
        label(u"Label1"_qs, u"Печат"_qs);
        // Holds both CR LF and " = ", so saving it exercises the line-break and equals markers.
        label(u"Label2"_qs, u"Ред 1\r\nРед 2 = край"_qs);
        label(u"Label3"_qs, u"Label3"_qs); // never changed from its name: no row
        // The "%d" here is what the placeholder tests make a translation lose.
        label(u"Label4"_qs, u"Брой %d бр."_qs);
        label(u"Label5"_qs, u"Архив"_qs);
        DoCreate();
    }
};

// Finds a child by object name. Q_ASSERT is active only in debug builds, so elsewhere an unknown
// name gives nullptr to the caller.
template <typename T>
T *part(QWidget *window, const char *name)
{
    T *widget = window->findChild<T *>(QString::fromLatin1(name));
    Q_ASSERT(widget);
    return widget;
}

// Reads one column of editor->rows() as strings, in model order, so search results show in it.
QStringList column(TTranslate *editor, int column)
{
    QStringList texts;
    const QAbstractItemModel *rows = editor->rows();
    for (int i = 0; i < rows->rowCount(); ++i)
        texts.append(rows->index(i, column).data().toString());
    return texts;
}

// The languages are loaded 100 ms after an editor opens; the base language is always there.
void waitForFirstLoad(TTranslate *editor)
{
    // The source-language combo always gets the base language once loading ends, so a non-empty
    // combo means the first load is done. After 10 s it only warns, and the test then fails at its
    // own checks.
    auto *sources = part<QComboBox>(editor, "ComboBox1");
    if (!QTest::qWaitFor([sources] { return sources->count() > 0; }, 10000))
        qWarning("the editor did not load its languages");
}

TDBGridEh *grid(TTranslate *editor)
{
    return part<TDBGridEh>(editor, "DBGridEh1");
}

// The grid row whose source text is `first`, or -1.
int gridRow(TTranslate *editor, const QString &first)
{
    // Searches the grid's model, which can hold fewer rows than rows() when translated rows are
    // hidden, so the index it returns suits only the grid.
    const QAbstractItemModel *shown = grid(editor)->model();
    for (int i = 0; i < shown->rowCount(); ++i) {
        if (shown->index(i, TTranslationRowsModel::FirstTextColumn).data() == first)
            return i;
    }
    return -1;
}

// The cell editor the grid has open, or none.
QLineEdit *cellEditor(TTranslate *editor)
{
    // Counts a focused line edit only inside the grid's viewport, so a focused search field is not
    // taken for an open cell editor.
    auto *focused = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    return focused && grid(editor)->viewport()->isAncestorOf(focused) ? focused : nullptr;
}

// The label that counts the translated rows ("n / m").
QLabel *translatedCount(TTranslate *editor)
{
    // Found by its text's shape, such as "1 / 2192". The pattern is static and compiled once.
    static const QRegularExpression Count(u"^\\d+ / \\d+$"_qs);
    for (QLabel *label : editor->findChildren<QLabel *>()) {
        if (Count.match(label->text()).hasMatch())
            return label;
    }
    return nullptr;
}

// Records the text of every message box shown until it goes and answers it, and closes any
// other modal dialog, so that a test can tell whether a step stopped at a box.
class ModalWatch
{
public:
    // Polls every 5 ms, so it acts only while an event loop runs, as during a modal dialog's own
    // loop or a QTRY wait. A message box is recorded and accepted. Any other modal dialog is
    // recorded by class name and closed through its reject slot.
    ModalWatch()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget *window = QApplication::activeModalWidget();
            // A box not yet shown is skipped, and after it is answered it is no longer the active
            // modal widget, so each box is recorded once.
            if (!window || !window->isVisible())
                return;
            if (auto *box = qobject_cast<QMessageBox *>(window)) {
                boxes.append(box->text());
                box->accept();
            } else {
                dialogs.append(QString::fromLatin1(window->metaObject()->className()));
                QMetaObject::invokeMethod(window, "reject");
            }
        });
        m_timer.start();
    }

    QStringList boxes;
    QStringList dialogs;

private:
    QTimer m_timer;
};

} // namespace

class tst_TranslationEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void targetLanguageChoice_data();
    void targetLanguageChoice();
    void firstLoadShowsItsFailure();
    void rowsInSourceOrder();
    void noTargetRefusesTranslation();
    void saveRoundTrip();
    void search_data();
    void search();
    void editRowDialog();
    void editRowKeepsUnchangedText_data();
    void editRowKeepsUnchangedText();
    void editRowFromGrid();
    void editKeys_data();
    void editKeys();
    void hideTranslatedFollowsPostedRows_data();
    void hideTranslatedFollowsPostedRows();
    void translatedCountHasItsOwnPlace_data();
    void translatedCountHasItsOwnPlace();
    void placeholderWarningNeverBlocks_data();
    void placeholderWarningNeverBlocks();
    void findDialog_data();
    void findDialog();
    void addLanguageMessages_data();
    void addLanguageMessages();
    void addLanguageCreatesFolder();
    void constantListEditor();
    void hotKeyOpensEditor();
    void exportsWithChosenFormat();
    void outlivesTheEditedForm();
    void screenReaderReadsEveryControl_data();
    void screenReaderReadsEveryControl();
    void screenshots();

private:
    // The editor's own captions in English and Russian, as a language's TTranslate.ini.
    void translateEditor(const QString &folder);
    // Ends with a slash, so callers append folder and file names straight to it.
    QString language() const { return m_dir->path() + u"/Language/"_qs; }
    void addLanguage(const QString &folder, const QString &caption);
    // Opens an editor on a sample form and waits for its first load.
    TTranslate *openEditor(TfmSample &form);

    // Optional so that init can give each test a new folder and cleanup can remove it.
    std::optional<QTemporaryDir> m_dir;
};

void tst_TranslationEditor::initTestCase()
{
    install_font_substitutes();
}

void tst_TranslationEditor::init()
{
    m_dir.emplace();
    QDir().mkpath(language());
    // From here on the editor and its dialogs look for Language under the temporary folder.
    ProgramFolder::setOverride(m_dir->path());
}

void tst_TranslationEditor::cleanup()
{
    // Deleting an editor deletes its own top-level children too, so the list is taken first.
    QList<QPointer<TTranslate>> editors;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *editor = qobject_cast<TTranslate *>(window))
            editors.append(editor);
    }
    // The QPointer entries of editors that an earlier deletion already removed read as null, and
    // deleting null does nothing.
    qDeleteAll(editors);
    // Cleared before the folder is removed, so nothing keeps pointing at a deleted path.
    ProgramFolder::setOverride(QString());
    m_dir.reset();
}

// A folder counts as a language by the caption written to settings/language in its
// information.ini. The editor lists it under that caption.
void tst_TranslationEditor::addLanguage(const QString &folder, const QString &caption)
{
    QDir().mkpath(language() + folder);
    ProfileIni::write(language() + folder + u"/information.ini"_qs, u"settings"_qs,
                      u"language"_qs, caption);
}

TTranslate *tst_TranslationEditor::openEditor(TfmSample &form)
{
    // Execute returns the editor at once; its languages load later, so the wait follows.
    TTranslate *editor = TTranslate::Execute(&form, QString());
    waitForFirstLoad(editor);
    return editor;
}

void tst_TranslationEditor::targetLanguageChoice_data()
{
    // Rows: one foreign language is chosen on its own; "RU" picks the ru folder, so the selection
    // matches regardless of case; with two languages, a blank or unknown selection chooses none.
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QString>("selected"); // null: no root information.ini
    QTest::addColumn<QString>("target");

    QTest::newRow("base-only") << QStringList{} << QString() << QString();
    QTest::newRow("one-foreign-without-selection") << QStringList{u"en"_qs} << QString()
                                                   << u"English"_qs;
    QTest::newRow("two-selection-in-other-case") << QStringList{u"en"_qs, u"ru"_qs} << u"RU"_qs
                                                 << u"Русский"_qs;
    QTest::newRow("two-blank-selection") << QStringList{u"en"_qs, u"ru"_qs} << u""_qs
                                         << QString();
    QTest::newRow("two-unknown-selection") << QStringList{u"en"_qs, u"ru"_qs} << u"de"_qs
                                           << QString();
}

void tst_TranslationEditor::targetLanguageChoice()
{
    QFETCH(QStringList, folders);
    QFETCH(QString, selected);
    QFETCH(QString, target);

    for (const QString &folder : folders)
        addLanguage(folder, folder == u"en" ? u"English"_qs : u"Русский"_qs);
    // A folder without information.ini must not count: the language list holds the foreign folders
    // plus the base language only.
    QDir().mkpath(language() + u"not-a-language"_qs);
    if (!selected.isNull())
        ProfileIni::write(language() + u"information.ini"_qs, u"language"_qs, u"selected"_qs,
                          selected);

    TfmSample form;
    TTranslate *editor = openEditor(form);
    // list_Language starts with the base language, while the target combo lists only the foreign
    // ones.
    QCOMPARE(editor->list_Language().size(), folders.size() + 1);
    QCOMPARE(editor->list_Language().first().Caption, u"Български"_qs);
    auto *targets = part<QComboBox>(editor, "ComboBox2");
    QCOMPARE(targets->count(), folders.size());
    QCOMPARE(targets->currentText(), target);
    QCOMPARE(part<QComboBox>(editor, "ComboBox1")->currentText(), u"Български"_qs);
    // The title names the edited form's class with ".ini", the file its translations go to.
    QCOMPARE(editor->windowTitle(), u"Translate - TfmSample.ini"_qs);

    // Without a target the translations' column still has a heading, and with no language to
    // choose a line says how to add one.
    QCOMPARE(grid(editor)->columnTitle(TTranslationRowsModel::SecondTextColumn),
             target.isEmpty() ? u"Превод"_qs : target);
    QVERIFY(QTest::qWaitForWindowExposed(editor));
    auto *line = part<QLabel>(editor, "Label6");
    QCOMPARE(line->isVisible(), folders.isEmpty());
    const QString addLanguage = part<QPushButton>(editor, "AdvGlowButton3")->text();
    // The hint quotes the "add language" button's own text between „ and “, so it follows that
    // button's caption.
    QVERIFY2(line->text().contains(u"„"_qs + addLanguage + u"“"_qs), qPrintable(line->text()));
    // Both are the editor's own texts, to be translated as its other captions are.
    QStringList own;
    for (const TComponentInfo &item : editor->listComponents())
        own.append(item.Name + u'=' + item.DefaultCaption);
    QVERIFY(own.contains(u"Label6="_qs + line->text()));
    QVERIFY(own.contains(u"DBGridEh1_column_SecondText=Превод"_qs));
    // Screenshots are saved only when the environment variable names a folder, one per data tag.
    const QString screenshots = qEnvironmentVariable("VELMAR_SCREENSHOTS");
    if (!screenshots.isEmpty())
        editor->grab().save(QDir(screenshots).filePath(
            u"editor-%1.png"_qs.arg(QLatin1String(QTest::currentDataTag()))));
}

void tst_TranslationEditor::firstLoadShowsItsFailure()
{
    // Which language this computer has selected cannot be read: a folder stands in the place
    // of the file. The editor says so as it says a failure when a language is chosen, and
    // opens with its languages and no target chosen.
    addLanguage(u"en"_qs, u"English"_qs);
    addLanguage(u"ru"_qs, u"Русский"_qs);
    QDir().mkpath(language() + u"information.ini"_qs);

    ModalWatch watch;
    TfmSample form;
    TTranslate *editor = openEditor(form);
    // QTRY waits because the load runs after the editor opens; exactly one box must name the
    // unreadable path in native separators.
    QTRY_COMPARE(watch.boxes.size(), 1);
    QVERIFY2(watch.boxes.first().contains(
                 QDir::toNativeSeparators(language() + u"information.ini"_qs)),
             qPrintable(watch.boxes.first()));
    QCOMPARE(watch.dialogs, QStringList());
    QVERIFY(editor->isVisible());
    // Three sources are the base language and both foreign ones; -1 means no target is chosen.
    QCOMPARE(part<QComboBox>(editor, "ComboBox1")->count(), 3);
    auto *targets = part<QComboBox>(editor, "ComboBox2");
    QCOMPARE(targets->count(), 2);
    QCOMPARE(targets->currentIndex(), -1);
}

// Rows are sorted by source text under Bulgarian collation, not by label order, so "Архив" from
// Label5 comes first and the numbers 1 to 5 follow that sorted order.
void tst_TranslationEditor::rowsInSourceOrder()
{
    addLanguage(u"en"_qs, u"English"_qs);
    ProfileIni::write(language() + u"en/TfmSample.ini"_qs, u"translate"_qs, u"Label1"_qs,
                      u"Print"_qs);
    TfmSample form;
    TTranslate *editor = openEditor(form);

    QCOMPARE(column(editor, TTranslationRowsModel::FirstTextColumn),
             (QStringList{u"Архив"_qs, u"Брой %d бр."_qs, u"Печат"_qs, u"Продажби"_qs,
                          u"Ред 1\r\nРед 2 = край"_qs}));
    QCOMPARE(column(editor, TTranslationRowsModel::NumberColumn),
             (QStringList{u"1"_qs, u"2"_qs, u"3"_qs, u"4"_qs, u"5"_qs}));
    // Label1's "Print" from the file lands on "Печат", the third row after sorting.
    QCOMPARE(column(editor, TTranslationRowsModel::SecondTextColumn).at(2), u"Print"_qs);
    const QAbstractItemModel *rows = editor->rows();
    QCOMPARE(grid(editor)->columnTitle(TTranslationRowsModel::FirstTextColumn), u"Български"_qs);
    QCOMPARE(grid(editor)->columnTitle(TTranslationRowsModel::SecondTextColumn), u"English"_qs);
    QCOMPARE(grid(editor)->columnTitle(TTranslationRowsModel::NumberColumn), u"#"_qs);
    // Only the translation can be edited.
    QVERIFY(!(rows->flags(rows->index(0, TTranslationRowsModel::FirstTextColumn))
              & Qt::ItemIsEditable));
    QVERIFY(rows->flags(rows->index(0, TTranslationRowsModel::SecondTextColumn))
            & Qt::ItemIsEditable);
    // The count of translated rows beside the target language.
    bool counted = false;
    for (QLabel *label : editor->findChildren<QLabel *>())
        counted = counted || label->text() == u"1 / 5";
    QVERIFY(counted);
}

// No language folder exists, so there is no target language.
void tst_TranslationEditor::noTargetRefusesTranslation()
{
    TfmSample form;
    TTranslate *editor = openEditor(form);
    QString shown;
    whenShown<QMessageBox>([&](QMessageBox *box) {
        shown = box->text();
        box->accept();
    });
    const QModelIndex cell = editor->rows()->index(0, TTranslationRowsModel::SecondTextColumn);
    // setData refuses the edit and shows a box with the exact text compared below, and the cell
    // stays empty.
    QVERIFY(!editor->rows()->setData(cell, u"Print"_qs, Qt::EditRole));
    QCOMPARE(shown, u"*** (ПРЕВОД) Търсеният текст не е нaмерен ***"_qs);
    QCOMPARE(cell.data().toString(), QString());

    // Saving with no target writes nothing.
    QTest::mouseClick(part<QPushButton>(editor, "AdvGlowButton2"), Qt::LeftButton);
    // No file at all appears directly under Language after the save click.
    QCOMPARE(QDir(language()).entryList(QDir::Files), QStringList());
}

void tst_TranslationEditor::saveRoundTrip()
{
    addLanguage(u"en"_qs, u"English"_qs);
    // With en selected, saving also translates the open form.
    ProfileIni::write(language() + u"information.ini"_qs, u"language"_qs, u"selected"_qs,
                      u"en"_qs);
    TfmSample form;
    TTranslate *editor = openEditor(form);
    QAbstractItemModel *rows = editor->rows();
    // Looks rows up in rows(), the editor's model, by source text.
    const auto rowOf = [rows](const QString &first) {
        for (int i = 0; i < rows->rowCount(); ++i) {
            if (rows->index(i, TTranslationRowsModel::FirstTextColumn).data() == first)
                return i;
        }
        return -1;
    };
    const auto translate = [&](const QString &first, const QString &second) {
        QVERIFY(rows->setData(rows->index(rowOf(first), TTranslationRowsModel::SecondTextColumn),
                              second, Qt::EditRole));
    };
    translate(u"Ред 1\r\nРед 2 = край"_qs, u"Line 1\r\nLine 2 = end"_qs);
    translate(u"Печат"_qs, u"Print"_qs);
    // A translation that loses its "%d" is saved all the same.
    translate(u"Брой %d бр."_qs, u"Count"_qs);
    QTest::mouseClick(part<QPushButton>(editor, "AdvGlowButton2"), Qt::LeftButton);

    const ProfileIni saved(language() + u"en/TfmSample.ini"_qs);
    // CR LF became the newline marker and " = " became " vsravno ", blanks kept.
    QCOMPARE(saved.readString(u"translate"_qs, u"Label2"_qs),
             u"Line 1vsnewrowLine 2 vsravno end"_qs);
    QCOMPARE(saved.readString(u"translate"_qs, u"Label1"_qs), u"Print"_qs);
    QCOMPARE(saved.readString(u"translate"_qs, u"Label4"_qs), u"Count"_qs);
    // Untranslated rows are written too, empty.
    QVERIFY(saved.containsKey(u"translate"_qs, u"Label5"_qs));
    // The key exists with an empty value; the default "x" would come back only if the key were
    // absent.
    QCOMPARE(saved.readString(u"translate"_qs, u"Label5"_qs, u"x"_qs), QString());
    // The form shows the selected language right away, and a new editor reads it back.
    QCOMPARE(form.findChild<QLabel *>(u"Label2"_qs)->text(), u"Line 1\r\nLine 2 = end"_qs);
    // A second editor on the same form must read the saved translation back from the file.
    TTranslate *second = openEditor(form);
    QVERIFY(column(second, TTranslationRowsModel::SecondTextColumn)
                .contains(u"Line 1\r\nLine 2 = end"_qs));
}

// Rows show that search covers translations ("rin" finds "Print"), ignores case and the blanks
// around the search text, that exact mode needs the whole text, and that hiding translated rows
// leaves only rows with no translation.
void tst_TranslationEditor::search_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<bool>("exact");
    QTest::addColumn<bool>("hideTranslated");
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("everything") << QString() << false << false
                                << QStringList{u"Архив"_qs, u"Брой %d бр."_qs, u"Печат"_qs,
                                               u"Продажби"_qs, u"Ред 1\r\nРед 2 = край"_qs};
    QTest::newRow("partial-in-translation") << u"rin"_qs << false << false
                                            << QStringList{u"Печат"_qs};
    QTest::newRow("partial-cyrillic-case") << u"  РЕД "_qs << false << false
                                           << QStringList{u"Ред 1\r\nРед 2 = край"_qs};
    QTest::newRow("exact-upper-case") << u" ПЕЧАТ "_qs << true << false
                                      << QStringList{u"Печат"_qs};
    QTest::newRow("exact-needs-whole-text") << u"ПЕЧА"_qs << true << false << QStringList{};
    QTest::newRow("hide-translated") << QString() << false << true
                                     << QStringList{u"Брой %d бр."_qs, u"Продажби"_qs,
                                                    u"Ред 1\r\nРед 2 = край"_qs};
}

void tst_TranslationEditor::search()
{
    QFETCH(QString, search);
    QFETCH(bool, exact);
    QFETCH(bool, hideTranslated);
    QFETCH(QStringList, shown);

    addLanguage(u"en"_qs, u"English"_qs);
    ProfileIni ini(language() + u"en/TfmSample.ini"_qs);
    ini.writeString(u"translate"_qs, u"Label1"_qs, u"Print"_qs);
    ini.writeString(u"translate"_qs, u"Label5"_qs, u"Archive"_qs);
    // Quoted blanks are read as no translation, so "Брой %d бр." stays when translated rows are
    // hidden.
    ini.writeString(u"translate"_qs, u"Label4"_qs, u"\"   \""_qs); // blanks: untranslated
    ini.save();
    TfmSample form;
    TTranslate *editor = openEditor(form);

    part<QLineEdit>(editor, "Edit1")->setText(search);
    part<QRadioButton>(editor, exact ? "rbSearchExact" : "rbSearchPartial")->setChecked(true);
    auto *hide = part<QCheckBox>(editor, "CheckBox1");
    if (hideTranslated)
        QTest::mouseClick(hide, Qt::LeftButton);
    // The shown rows are read after Button1 is clicked.
    QTest::mouseClick(part<QPushButton>(editor, "Button1"), Qt::LeftButton);
    QCOMPARE(column(editor, TTranslationRowsModel::FirstTextColumn), shown);
}

void tst_TranslationEditor::editRowDialog()
{
    QString text = u"Line 1\r\nLine 2"_qs;
    whenShown([](QWidget *dialog) {
        auto *memo = dialog->findChild<QPlainTextEdit *>(u"Memo2"_qs);
        // The memo shows CR LF as a bare LF, and on saving each LF goes back to CR LF, as the
        // comparison after execute shows.
        QCOMPARE(memo->toPlainText(), u"Line 1\nLine 2"_qs);
        QVERIFY(dialog->findChild<QPlainTextEdit *>(u"Memo1"_qs)->isReadOnly());
        memo->setPlainText(u"Ред 1\nРед 2\nРед 3"_qs);
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"AdvGlowButton1"_qs), Qt::LeftButton);
    });
    // execute edits `text` in place and returns once the dialog closes.
    TfmTranslateForm_editRow::execute(u"Оригинал"_qs, text);
    QCOMPARE(text, u"Ред 1\r\nРед 2\r\nРед 3"_qs);

    // Accepted unchanged, the text comes back the same; cancelled, it stays.
    whenShown([](QWidget *dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"AdvGlowButton1"_qs), Qt::LeftButton);
    });
    TfmTranslateForm_editRow::execute(u"Оригинал"_qs, text);
    QCOMPARE(text, u"Ред 1\r\nРед 2\r\nРед 3"_qs);
    whenShown([](QWidget *dialog) {
        dialog->findChild<QPlainTextEdit *>(u"Memo2"_qs)->setPlainText(u"x"_qs);
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    TfmTranslateForm_editRow::execute(u"Оригинал"_qs, text);
    QCOMPARE(text, u"Ред 1\r\nРед 2\r\nРед 3"_qs);
    // Enter presses the focused button, though it is no default one.
    whenShown([](QWidget *dialog) {
        dialog->findChild<QPlainTextEdit *>(u"Memo2"_qs)->setPlainText(u"y"_qs);
        auto *save = dialog->findChild<QPushButton *>(u"AdvGlowButton1"_qs);
        save->setFocus();
        QTest::keyClick(save, Qt::Key_Return);
    });
    TfmTranslateForm_editRow::execute(u"Оригинал"_qs, text);
    QCOMPARE(text, u"y"_qs);
}

void tst_TranslationEditor::editRowKeepsUnchangedText_data()
{
    QTest::addColumn<QString>("text");
    // Each row uses a different line break, and each must come back unchanged, not turned into CR
    // LF as edited text is in editRowDialog.
    QTest::newRow("lone-cr") << u"Ред 1\rРед 2"_qs;
    QTest::newRow("lone-lf") << u"Ред 1\nРед 2"_qs;
    QTest::newRow("cr-lf") << u"Ред 1\r\nРед 2"_qs;
    QTest::newRow("trailing-cr") << u"Ред\r"_qs;
}

// Accepting the dialog without touching the text changes nothing, whatever its line breaks.
void tst_TranslationEditor::editRowKeepsUnchangedText()
{
    QFETCH(QString, text);
    QString translation = text;
    whenShown([](QWidget *dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"AdvGlowButton1"_qs), Qt::LeftButton);
    });
    TfmTranslateForm_editRow::execute(u"Оригинал"_qs, translation);
    QCOMPARE(translation, text);
}

void tst_TranslationEditor::editRowFromGrid()
{
    addLanguage(u"en"_qs, u"English"_qs);
    TfmSample form;
    TTranslate *editor = openEditor(form);
    // The third row in source order is "Печат".
    grid(editor)->setCurrentIndex(grid(editor)->model()->index(2, 1));
    whenShown([](QWidget *dialog) {
        QCOMPARE(dialog->findChild<QPlainTextEdit *>(u"Memo1"_qs)->toPlainText(), u"Печат"_qs);
        dialog->findChild<QPlainTextEdit *>(u"Memo2"_qs)->setPlainText(u"Print"_qs);
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"AdvGlowButton1"_qs), Qt::LeftButton);
    });
    // AdvGlowButton4 opens the edit-row dialog on the current row; the saved text goes into that
    // row's translation.
    QTest::mouseClick(part<QPushButton>(editor, "AdvGlowButton4"), Qt::LeftButton);
    QCOMPARE(column(editor, TTranslationRowsModel::SecondTextColumn).at(2), u"Print"_qs);
}

void tst_TranslationEditor::editKeys_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("dialog");
    QTest::newRow("f2-edits-in-place") << int(Qt::NoModifier) << false;
    QTest::newRow("shift-f2-opens-edit-row") << int(Qt::ShiftModifier) << true;
}

// F2 on the grid edits the current row's translation in its cell; the edit-row dialog has a
// key of its own.
void tst_TranslationEditor::editKeys()
{
    QFETCH(int, modifiers);
    QFETCH(bool, dialog);
    addLanguage(u"en"_qs, u"English"_qs);
    TfmSample form;
    TTranslate *editor = openEditor(form);
    // The window must be active for key clicks to reach the focused grid.
    QVERIFY(QTest::qWaitForWindowActive(editor));
    TDBGridEh *rowsGrid = grid(editor);
    const int row = gridRow(editor, u"Печат"_qs);
    rowsGrid->setCurrentIndex(
        rowsGrid->model()->index(row, TTranslationRowsModel::FirstTextColumn));
    rowsGrid->setFocus();

    QString dialogSource;
    if (dialog) {
        whenShown([&](QWidget *shown) {
            dialogSource = shown->findChild<QPlainTextEdit *>(u"Memo1"_qs)->toPlainText();
        });
    }
    // The same key serves both cases; only the modifier decides between cell and dialog.
    QTest::keyClick(rowsGrid, Qt::Key_F2, Qt::KeyboardModifiers(modifiers));
    if (dialog) {
        QCOMPARE(dialogSource, u"Печат"_qs);
        // With Shift the dialog showed the row's source text and no cell editor opened.
        QVERIFY(!cellEditor(editor));
        return;
    }
    QLineEdit *cell = cellEditor(editor);
    QVERIFY(cell);
    // The cell editor opens on the translation column although the current index was on the source
    // column.
    QCOMPARE(rowsGrid->currentIndex().row(), row);
    QCOMPARE(rowsGrid->currentIndex().column(), int(TTranslationRowsModel::SecondTextColumn));
    QTest::keyClicks(cell, u"Print"_qs);
    QTest::keyClick(cell, Qt::Key_Return);
    // QTRY allows the committed value to reach the model after the key event.
    QTRY_COMPARE(rowsGrid->model()->index(row, TTranslationRowsModel::SecondTextColumn).data(),
                 QVariant(u"Print"_qs));
}

void tst_TranslationEditor::hideTranslatedFollowsPostedRows_data()
{
    QTest::addColumn<bool>("viaDialog");
    QTest::newRow("in-place") << false;
    QTest::newRow("edit-row-dialog") << true;
}

// With "hide translated" on, a row leaves the view once its translation is posted, and the
// next row becomes the current one.
void tst_TranslationEditor::hideTranslatedFollowsPostedRows()
{
    QFETCH(bool, viaDialog);
    addLanguage(u"en"_qs, u"English"_qs);
    TfmSample form;
    TTranslate *editor = openEditor(form);
    QVERIFY(QTest::qWaitForWindowActive(editor));
    QTest::mouseClick(part<QCheckBox>(editor, "CheckBox1"), Qt::LeftButton);
    TDBGridEh *rowsGrid = grid(editor);
    // Right after hiding is turned on, all five rows stay, since none has a translation yet.
    QCOMPARE(rowsGrid->model()->rowCount(), 5);
    const QModelIndex cell =
        rowsGrid->model()->index(gridRow(editor, u"Брой %d бр."_qs),
                                 TTranslationRowsModel::SecondTextColumn);
    rowsGrid->setCurrentIndex(cell);

    if (viaDialog) {
        whenShown([](QWidget *dialog) {
            dialog->findChild<QPlainTextEdit *>(u"Memo2"_qs)->setPlainText(u"Count %d"_qs);
            QTest::mouseClick(dialog->findChild<QPushButton *>(u"AdvGlowButton1"_qs),
                              Qt::LeftButton);
        });
        QTest::mouseClick(part<QPushButton>(editor, "AdvGlowButton4"), Qt::LeftButton);
    } else {
        rowsGrid->setFocus();
        rowsGrid->edit(cell);
        QLineEdit *typed = cellEditor(editor);
        QVERIFY(typed);
        QTest::keyClicks(typed, u"Count %d"_qs);
        // Still in the view while the cell is being typed into.
        QTest::qWait(30);
        QCOMPARE(rowsGrid->model()->rowCount(), 5);
        QTest::keyClick(typed, Qt::Key_Return);
    }
    // Once the translation is posted the row leaves the view, leaving four.
    QTRY_COMPARE(rowsGrid->model()->rowCount(), 4);
    QCOMPARE(gridRow(editor, u"Брой %d бр."_qs), -1);
    const QModelIndex current = rowsGrid->currentIndex();
    // The row after it in sort order, "Печат", becomes current, still on the translation column.
    QCOMPARE(current.siblingAtColumn(TTranslationRowsModel::FirstTextColumn).data(),
             QVariant(u"Печат"_qs));
    QCOMPARE(current.column(), int(TTranslationRowsModel::SecondTextColumn));
}

void tst_TranslationEditor::translateEditor(const QString &folder)
{
    // Any folder other than "en" gets the Russian caption and texts.
    const bool english = folder == u"en";
    addLanguage(folder, english ? u"English"_qs : u"Русский"_qs);
    ProfileIni ini(language() + folder + u"/TTranslate.ini"_qs);
    const QList<QPair<QString, QStringList>> captions = {
        {u"AdvGlowButton1"_qs, {u"Exit"_qs, u"Выход"_qs}},
        {u"AdvGlowButton2"_qs, {u"Save"_qs, u"Сохранить"_qs}},
        {u"AdvGlowButton3"_qs, {u"Add language"_qs, u"Добавить язык"_qs}},
        {u"AdvGlowButton4"_qs, {u"Edit ..."_qs, u"Редактировать ..."_qs}},
        {u"CheckBox1"_qs, {u"Hide translated words"_qs, u"Скрыть переведённые слова"_qs}},
        {u"Label1"_qs, {u"Translate from"_qs, u"Язык, с которого переводится"_qs}},
        {u"Label2"_qs, {u"Translate into"_qs, u"Язык, на который переводится"_qs}},
        {u"Label3"_qs, {u"Search by phrase:"_qs, u"Поиск по фразе:"_qs}},
        {u"Label4"_qs, {u"Translated:"_qs, u"Переведено:"_qs}},
        {u"Label5"_qs, {u"Translations whose %s, %d, %S or & differ from the original's:"_qs,
                        u"Переводы, в которых %s, %d, %S или & не как в оригинале:"_qs}},
        {u"Button1"_qs, {u"refresh"_qs, u"обновить"_qs}},
        {u"rbSearchPartial"_qs, {u"Partial match"_qs, u"Частичное совпадение"_qs}},
        {u"rbSearchExact"_qs, {u"Exact match"_qs, u"Точное совпадение"_qs}},
    };
    // Index 0 of each pair is English and index 1 Russian; the keys are the editor's object names.
    for (const auto &[key, texts] : captions)
        ini.writeString(u"translate"_qs, key, texts.at(english ? 0 : 1));
    ini.save();
}

void tst_TranslationEditor::translatedCountHasItsOwnPlace_data()
{
    // The empty folder name is written as the selection, which leaves the editor in the base
    // language.
    QTest::addColumn<QString>("folder"); // empty: the base language
    QTest::newRow("bulgarian") << QString();
    QTest::newRow("english") << u"en"_qs;
    QTest::newRow("russian") << u"ru"_qs;
}

// The count of translated rows collides with no other control, four-digit counts included,
// whatever the language of the editor's own texts.
void tst_TranslationEditor::translatedCountHasItsOwnPlace()
{
    QFETCH(QString, folder);
    translateEditor(u"en"_qs);
    translateEditor(u"ru"_qs);
    ProfileIni::write(language() + u"information.ini"_qs, u"language"_qs, u"selected"_qs,
                      folder);
    QStringList words;
    // 2192 words numbered with four zero-padded digits, "Дума 0000" to "Дума 2191", so the count
    // reads "1 / 2192" with four digits on the right.
    for (int i = 0; i < 2192; ++i)
        words.append(u"Дума %1"_qs.arg(i, 4, 10, QLatin1Char('0')));
    TVSCollectConstants origin;
    origin.SetWords(words);
    TVSCollectConstants translated;
    translated.SetName(u"fGlobalConstant"_qs);
    translated.SetWords(origin.Words());
    // The overload for word lists takes the source list and the named list whose .ini holds the
    // translations.
    TTranslate *editor = TTranslate::Execute(&origin, &translated, QString());
    waitForFirstLoad(editor);
    auto *targets = part<QComboBox>(editor, "ComboBox2");
    // Without a selected target the first one is picked by hand; setCurrentIndex alone does not
    // emit activated, so the signal is emitted too.
    if (targets->currentIndex() < 0) {
        targets->setCurrentIndex(0);
        emit targets->activated(0);
    }
    QVERIFY(QTest::qWaitForWindowExposed(editor));

    // A translation that gained a "&" brings up the line that counts such rows.
    QVERIFY(editor->rows()->setData(
        editor->rows()->index(0, TTranslationRowsModel::SecondTextColumn), u"A & B"_qs));
    QLabel *count = translatedCount(editor);
    QVERIFY(count);
    QCOMPARE(count->text(), u"1 / 2192"_qs);
    auto *differ = part<QLabel>(editor, "Label5");
    QVERIFY(differ->isVisible());
    // Each label must be at least as wide as its size hint, so its text is not cut, and must
    // overlap no other visible control.
    for (QLabel *label : {count, differ}) {
        QTRY_VERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
        const QRect place(label->mapTo(editor, QPoint(0, 0)), label->size());
        for (QWidget *other : editor->findChildren<QWidget *>()) {
            // Skipped are the label itself, its ancestors and children, and non-label widgets that
            // never take focus, such as plain frames.
            if (other == label || !other->isVisible() || other->isAncestorOf(label)
                || label->isAncestorOf(other)
                || (!qobject_cast<QLabel *>(other) && other->focusPolicy() == Qt::NoFocus))
                continue;
            const QRect otherPlace(other->mapTo(editor, QPoint(0, 0)), other->size());
            QVERIFY2(!place.intersects(otherPlace),
                     qPrintable(label->text() + u" / "_qs + other->objectName()));
        }
    }
    const QString screenshots = qEnvironmentVariable("VELMAR_SCREENSHOTS");
    if (!screenshots.isEmpty()) {
        editor->grab().save(QDir(screenshots).filePath(
            u"editor-count-%1.png"_qs.arg(folder.isEmpty() ? u"bg"_qs : folder)));
    }
}

void tst_TranslationEditor::placeholderWarningNeverBlocks_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("dialogs");
    QTest::newRow("save") << u"AdvGlowButton2"_qs << QStringList();
    QTest::newRow("exit") << u"AdvGlowButton1"_qs << QStringList();
    // Add language opens its own dialog, which ModalWatch closes and records by class name.
    QTest::newRow("add-language") << u"AdvGlowButton3"_qs
                                  << QStringList{u"TfmTranslateForm_addLanguage"_qs};
}

// A translation that lost a "%d" is saved without a box in the way; its cell is marked and
// the line under the grid counts the rows that differ.
void tst_TranslationEditor::placeholderWarningNeverBlocks()
{
    QFETCH(QString, button);
    QFETCH(QStringList, dialogs);
    addLanguage(u"en"_qs, u"English"_qs);
    TfmSample form;
    TTranslate *editor = openEditor(form);
    // QPointer because Exit may close or delete the editor during the click.
    QPointer<TTranslate> alive(editor);
    TDBGridEh *rowsGrid = grid(editor);
    const QModelIndex lost = rowsGrid->model()->index(gridRow(editor, u"Брой %d бр."_qs),
                                                      TTranslationRowsModel::SecondTextColumn);
    const QModelIndex kept = rowsGrid->model()->index(gridRow(editor, u"Печат"_qs),
                                                      TTranslationRowsModel::SecondTextColumn);
    QVERIFY(rowsGrid->model()->setData(lost, u"Count"_qs));
    QVERIFY(rowsGrid->model()->setData(kept, u"Print"_qs));

    // Calls the grid's cell-parameter handler as painting would; a valid background means the cell
    // is marked.
    const auto marked = [rowsGrid](const QModelIndex &cell) {
        TGridCellParams params;
        rowsGrid->cellParamsHandler()(cell, false, params);
        return params.background.isValid();
    };
    QVERIFY(marked(lost));
    QVERIFY(!marked(kept));
    auto *line = part<QLabel>(editor, "Label5");
    QVERIFY(line->isVisible());
    QStringList lineTexts;
    for (QLabel *label : line->parentWidget()->findChildren<QLabel *>())
        lineTexts.append(label->text());
    // Among the labels next to Label5, one must read "1", the count of rows that differ.
    QVERIFY2(lineTexts.contains(u"1"_qs), qPrintable(lineTexts.join(u'|')));

    ModalWatch watch;
    QTest::mouseClick(part<QPushButton>(editor, qPrintable(button)), Qt::LeftButton);
    QCOMPARE(watch.boxes, QStringList());
    QCOMPARE(watch.dialogs, dialogs);
    // Each of the three buttons leaves Label4 saved as "Count", so Exit and Add language also
    // write the translations.
    QCOMPARE(ProfileIni::read(language() + u"en/TfmSample.ini"_qs, u"translate"_qs, u"Label4"_qs),
             u"Count"_qs);
    // Checked only if the editor is still shown after the click.
    if (alive && alive->isVisible()) {
        // Read back from the file, the row is still marked.
        const QModelIndex reloaded = rowsGrid->model()->index(
            gridRow(editor, u"Брой %d бр."_qs), TTranslationRowsModel::SecondTextColumn);
        QVERIFY(marked(reloaded));
        const QString screenshots = qEnvironmentVariable("VELMAR_SCREENSHOTS");
        if (!screenshots.isEmpty() && button == u"AdvGlowButton2")
            editor->grab().save(QDir(screenshots).filePath(u"editor-placeholders.png"_qs));
    }
}

void tst_TranslationEditor::findDialog_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QStringList>("texts"); // title, "find next", "not found"
    QTest::newRow("bulgarian") << QString()
                               << QStringList{u"Търсене"_qs, u"Търси следващ"_qs,
                                              u"Текстът не е намерен."_qs};
    QTest::newRow("english") << u"en"_qs
                             << QStringList{u"Find"_qs, u"Find next"_qs,
                                            u"The text was not found."_qs};
}

// Ctrl+F on the editor's grid opens the suite's find dialog: a base form in the suite's font,
// Bulgarian as designed, translated from its own file like any other form.
void tst_TranslationEditor::findDialog()
{
    QFETCH(QString, selected);
    QFETCH(QStringList, texts);
    addLanguage(u"en"_qs, u"English"_qs);
    ProfileIni::write(language() + u"information.ini"_qs, u"language"_qs, u"selected"_qs,
                      selected);
    // The find dialog is translated from its own TGridFindDialog.ini; a combo item's key is
    // "ComboBox1_Item_" followed by its Bulgarian text.
    ProfileIni ini(language() + u"en/TGridFindDialog.ini"_qs);
    ini.writeString(u"translate"_qs, u"fmGridFindDialog"_qs, u"Find"_qs);
    ini.writeString(u"translate"_qs, u"Button1"_qs, u"Find next"_qs);
    ini.writeString(u"translate"_qs, u"Label3"_qs, u"The text was not found."_qs);
    ini.writeString(u"translate"_qs, u"ComboBox1_Item_Всички колони"_qs, u"All columns"_qs);
    const QList<QPair<QString, QString>> captions = {
        {u"Label1"_qs, u"Text to find:"_qs}, {u"Label2"_qs, u"Look in:"_qs},
        {u"CheckBox1"_qs, u"Match case"_qs}, {u"CheckBox2"_qs, u"Whole cell"_qs},
        {u"GroupBox1"_qs, u"Direction"_qs},  {u"RadioButton1"_qs, u"Down"_qs},
        {u"RadioButton2"_qs, u"Up"_qs},      {u"Button2"_qs, u"Close"_qs}};
    for (const auto &[key, text] : captions)
        ini.writeString(u"translate"_qs, key, text);
    ini.save();
    TfmSample form;
    TTranslate *editor = openEditor(form);
    QVERIFY(QTest::qWaitForWindowActive(editor));
    TDBGridEh *rowsGrid = grid(editor);
    rowsGrid->setCurrentIndex(rowsGrid->model()->index(0, TTranslationRowsModel::FirstTextColumn));
    rowsGrid->setFocus();
    QTest::keyClick(rowsGrid, Qt::Key_F, Qt::ControlModifier);
    auto *dialog = qobject_cast<TGridFindDialog *>(rowsGrid->findDialog());
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // The find dialog is not modal, so the grid stays usable while it is open.
    QVERIFY(!dialog->isModal());

    QCOMPARE(dialog->windowTitle(), texts.at(0));
    auto *findNext = part<QPushButton>(dialog, "Button1");
    auto *notFound = part<QLabel>(dialog, "Label3");
    QCOMPARE(findNext->text(), texts.at(1));
    QCOMPARE(notFound->text(), texts.at(2));
    QCOMPARE(findNext->font().family(), u"Arial"_qs);
    QCOMPARE(part<QLabel>(dialog, "Label1")->font().family(), u"Arial"_qs);
    QStringList keys;
    for (const TComponentInfo &item : dialog->listComponents())
        keys.append(item.Name);
    QVERIFY2(keys.contains(u"Label1"_qs) && keys.contains(u"CheckBox1"_qs)
                 && keys.contains(u"GroupBox1"_qs),
             qPrintable(keys.join(u' ')));
    // Its components are its own, not the editor's.
    for (const TComponentInfo &item : editor->listComponents())
        QVERIFY2(!item.Name.startsWith(u"ComboBox1_Item_"_qs), qPrintable(item.Name));

    auto *columns = part<QComboBox>(dialog, "ComboBox1");
    QCOMPARE(columns->itemText(0), selected.isEmpty() ? u"Всички колони"_qs : u"All columns"_qs);
    // Four entries: all columns, "#", the source column and the target column, which carries the
    // language caption.
    QCOMPARE(columns->count(), 4); // all, "#", the source and the target column
    QCOMPARE(columns->itemText(3), u"English"_qs);
    // Find next stays disabled until there is something to find.
    QVERIFY(!findNext->isEnabled());
    QTest::keyClicks(part<QLineEdit>(dialog, "Edit1"), u"%d"_qs);
    QTest::mouseClick(findNext, Qt::LeftButton);
    // The first click moves the current cell to "Брой %d бр.", the only text holding "%d".
    QCOMPARE(rowsGrid->currentIndex().data(), QVariant(u"Брой %d бр."_qs));
    QVERIFY(notFound->isHidden());
    // A second click finds no further match: the current cell stays where it was and the "not
    // found" line shows.
    QTest::mouseClick(findNext, Qt::LeftButton);
    QCOMPARE(rowsGrid->currentIndex().data(), QVariant(u"Брой %d бр."_qs));
    QVERIFY(!notFound->isHidden());
    // Changing the search text hides the "not found" line again.
    QTest::keyClicks(part<QLineEdit>(dialog, "Edit1"), u" "_qs);
    QVERIFY(notFound->isHidden());

    const QString screenshots = qEnvironmentVariable("VELMAR_SCREENSHOTS");
    if (!screenshots.isEmpty()) {
        QTest::mouseClick(findNext, Qt::LeftButton);
        dialog->grab().save(QDir(screenshots).filePath(
            u"find-dialog-%1.png"_qs.arg(selected.isEmpty() ? u"bg"_qs : selected)));
    }
}

void tst_TranslationEditor::addLanguageMessages_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("message");
    // A title of blanks only counts as empty, and " " does the same for the folder.
    QTest::newRow("blank-title") << u"   "_qs << u"de"_qs << u"Въведете заглавие"_qs;
    QTest::newRow("blank-folder") << u"Deutsch"_qs << u" "_qs << u"Въведете папка"_qs;
    QTest::newRow("existing-folder") << u"English"_qs << u"en"_qs
                                     << u"Папката, която сте въвели вече съществува"_qs;
    // "../de" would leave the Language folder, and the dialog answers it with the disk-write
    // message.
    QTest::newRow("climbs-out") << u"Deutsch"_qs << u"../de"_qs
                                << u"Грешка при записване на новата папка на диска"_qs;
}

void tst_TranslationEditor::addLanguageMessages()
{
    QFETCH(QString, title);
    QFETCH(QString, folder);
    QFETCH(QString, message);
    addLanguage(u"en"_qs, u"English"_qs);
    // The listing taken before lets the test prove that nothing was created next to Language
    // either.
    const QStringList before = QDir(m_dir->path()).entryList();

    QString shown;
    whenShown([&](QWidget *dialog) {
        dialog->findChild<QLineEdit *>(u"Edit1"_qs)->setText(title);
        dialog->findChild<QLineEdit *>(u"Edit2"_qs)->setText(folder);
        // The box over the dialog, not the dialog itself, which is modal too.
        whenShown<QMessageBox>([&](QMessageBox *box) {
            shown = box->text();
            box->accept();
        });
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"AdvGlowButton1"_qs), Qt::LeftButton);
        // After the box the dialog stays open with its button usable, so a bad entry can be
        // corrected.
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->findChild<QPushButton *>(u"AdvGlowButton1"_qs)->isEnabled());
        // AdvGlowButton2 closes the dialog so that Execute returns.
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"AdvGlowButton2"_qs), Qt::LeftButton);
    });
    TfmTranslateForm_addLanguage::Execute();
    QCOMPARE(shown, message);
    QCOMPARE(QDir(language()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{u"en"_qs});
    QCOMPARE(QDir(m_dir->path()).entryList(), before);
}

void tst_TranslationEditor::addLanguageCreatesFolder()
{
    QDir(language()).removeRecursively(); // the "Language" folder is made first
    whenShown([](QWidget *dialog) {
        dialog->findChild<QLineEdit *>(u"Edit1"_qs)->setText(u"Deutsch = neu"_qs);
        dialog->findChild<QLineEdit *>(u"Edit2"_qs)->setText(u" de"_qs);
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"AdvGlowButton1"_qs), Qt::LeftButton);
    });
    TfmTranslateForm_addLanguage::Execute();
    // The name is used as typed, blanks included; the title is written plainly.
    QCOMPARE(ProfileIni::read(language() + u" de/information.ini"_qs, u"settings"_qs,
                              u"language"_qs),
             u"Deutsch = neu"_qs);
}

void tst_TranslationEditor::constantListEditor()
{
    addLanguage(u"en"_qs, u"English"_qs);
    // A word list's translation key is the list's name, "_" and the word.
    ProfileIni::write(language() + u"en/fGlobalConstant.ini"_qs, u"translate"_qs,
                      u"fGlobalConstant_Печат"_qs, u"Print"_qs);
    TVSCollectConstants origin;
    // A word of blanks only gets no row, so two rows remain.
    origin.SetWords(QStringList{u"Печат"_qs, u"Изход"_qs, u"  "_qs});
    TVSCollectConstants translated;
    translated.SetName(u"fGlobalConstant"_qs);
    translated.SetWords(origin.Words());

    TTranslate *editor = TTranslate::Execute(&origin, &translated, QString());
    waitForFirstLoad(editor);
    QCOMPARE(editor->windowTitle(), u"Translate - fGlobalConstant.ini"_qs);
    // Rows are sorted by collation, so "Изход" comes before "Печат".
    QCOMPARE(column(editor, TTranslationRowsModel::FirstTextColumn),
             (QStringList{u"Изход"_qs, u"Печат"_qs}));
    QCOMPARE(column(editor, TTranslationRowsModel::SecondTextColumn),
             (QStringList{QString(), u"Print"_qs}));
}

void tst_TranslationEditor::hotKeyOpensEditor()
{
    TfmSample form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // Ctrl+Shift+F1 on a shown, active form opens an editor on it.
    QTest::keyClick(&form, Qt::Key_F1, Qt::ControlModifier | Qt::ShiftModifier);
    TTranslate *editor = nullptr;
    for (QWidget *window : QApplication::topLevelWidgets())
        editor = editor ? editor : qobject_cast<TTranslate *>(window);
    QVERIFY(editor);
    QVERIFY(editor->isVisible());
    // Ctrl+Shift+F2 opens nothing on a form without message lists.
    QTest::keyClick(&form, Qt::Key_F2, Qt::ControlModifier | Qt::ShiftModifier);
    int editors = 0;
    for (QWidget *window : QApplication::topLevelWidgets())
        editors += qobject_cast<TTranslate *>(window) != nullptr;
    QCOMPARE(editors, 1);
}

void tst_TranslationEditor::exportsWithChosenFormat()
{
    addLanguage(u"en"_qs, u"English"_qs);
    TfmSample form;
    TTranslate *editor = openEditor(form);
    // "Export ..." offers the five formats; the CSV one with a bare name gets ".csv".
    whenShown([&](QWidget *dialog) {
        auto *files = qobject_cast<QFileDialog *>(dialog);
        QVERIFY(files);
        QCOMPARE(files->nameFilters().size(), 5);
        // The file dialog proposes "File1" as the name.
        QCOMPARE(files->selectedFiles().value(0).section(u'/', -1), u"File1"_qs);
        // The second filter is the CSV one; the bare name "words" then gains ".csv".
        files->selectNameFilter(files->nameFilters().at(1));
        files->selectFile(m_dir->filePath(u"words"_qs));
        QMetaObject::invokeMethod(files, "accept");
    });
    grid(editor)->selectAll(); // the whole grid; otherwise the selected part is exported
    QVERIFY(grid(editor)->isEverythingSelected());
    // The signal is emitted directly, as the grid's export action would.
    emit grid(editor)->exportRequested();
    QFile csv(m_dir->filePath(u"words.csv"_qs));
    QVERIFY2(csv.open(QIODevice::ReadOnly), qPrintable(QDir(m_dir->path()).entryList().join(u' ')));
    const QString text = QString::fromUtf8(csv.readAll());
    QVERIFY2(text.contains(u"Продажби"_qs), qPrintable(text));
}

// A message box closes while the editor opened on it stays: saving still writes the file.
void tst_TranslationEditor::outlivesTheEditedForm()
{
    addLanguage(u"en"_qs, u"English"_qs);
    auto form = std::make_unique<TfmSample>();
    TTranslate *editor = openEditor(*form);
    // The form is destroyed before any edit; the editor keeps its five rows and still saves.
    form.reset();
    QAbstractItemModel *rows = editor->rows();
    QVERIFY(rows->setData(rows->index(0, TTranslationRowsModel::SecondTextColumn), u"Archive"_qs,
                          Qt::EditRole));
    QTest::mouseClick(part<QPushButton>(editor, "AdvGlowButton2"), Qt::LeftButton);
    QCOMPARE(ProfileIni::read(language() + u"en/TfmSample.ini"_qs, u"translate"_qs, u"Label5"_qs),
             u"Archive"_qs);
    QCOMPARE(column(editor, TTranslationRowsModel::FirstTextColumn).size(), 5);
}

void tst_TranslationEditor::screenReaderReadsEveryControl_data()
{
    QTest::addColumn<QString>("form");
    for (const char *form : {"editor", "edit-row", "add-language", "find"})
        QTest::newRow(form) << QString::fromLatin1(form);
}

// Every control of the editor and its dialogs says what it is to a screen reader: the fields
// and the language lists are named by the labels above them (on Windows a list is read by its
// label, elsewhere by the language it shows).
void tst_TranslationEditor::screenReaderReadsEveryControl()
{
    QFETCH(QString, form);
    addLanguage(u"en"_qs, u"English"_qs);
    QStringList problems;
    // Collects the problems and then presses Escape, so that the dialog closes and the blocking
    // call returns.
    const auto read = [&problems](QWidget *window) {
        problems = ScreenReading::unreadable(window);
        QTest::keyClick(window, Qt::Key_Escape);
    };
    if (form == u"edit-row") {
        whenShown(read);
        QString text = u"Ред"_qs;
        TfmTranslateForm_editRow::execute(u"Оригинал"_qs, text);
    } else if (form == u"add-language") {
        whenShown(read);
        TfmTranslateForm_addLanguage::Execute();
    } else {
        TfmSample sample;
        TTranslate *editor = openEditor(sample);
        if (form == u"editor") {
            // The editor is checked as it opens; the find row opens the grid's find dialog with
            // Ctrl+F first.
            problems = ScreenReading::unreadable(editor);
        } else {
            QVERIFY(QTest::qWaitForWindowActive(editor));
            TDBGridEh *rowsGrid = grid(editor);
            rowsGrid->setFocus();
            QTest::keyClick(rowsGrid, Qt::Key_F, Qt::ControlModifier);
            QVERIFY(rowsGrid->findDialog());
            QVERIFY(QTest::qWaitForWindowExposed(rowsGrid->findDialog()));
            problems = ScreenReading::unreadable(rowsGrid->findDialog());
        }
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
}

void tst_TranslationEditor::screenshots()
{
    const QString folder = qEnvironmentVariable("VELMAR_SCREENSHOTS");
    // Only screenshots are taken here, so without a folder there is nothing to check.
    if (folder.isEmpty())
        QSKIP("VELMAR_SCREENSHOTS names no folder");
    addLanguage(u"en"_qs, u"English"_qs);
    ProfileIni ini(language() + u"en/TfmSample.ini"_qs);
    ini.writeString(u"translate"_qs, u"Label1"_qs, u"Print"_qs);
    // Stored in encoded form, so the editor shows the line break and "=" in the translation.
    ini.writeString(u"translate"_qs, u"Label2"_qs, u"Line 1vsnewrowLine 2 vsravno end"_qs);
    ini.save();
    TfmSample form;
    TTranslate *editor = openEditor(form);
    QVERIFY(QTest::qWaitForWindowExposed(editor));
    editor->grab().save(QDir(folder).filePath(u"editor.png"_qs));
    QTest::mouseClick(part<QCheckBox>(editor, "CheckBox1"), Qt::LeftButton);
    editor->grab().save(QDir(folder).filePath(u"editor-filtered.png"_qs));

    whenShown([&](QWidget *dialog) {
        dialog->grab().save(QDir(folder).filePath(u"editor-editrow.png"_qs));
    });
    QString text = u"Line 1\r\nLine 2 = end"_qs;
    TfmTranslateForm_editRow::execute(u"Ред 1\r\nРед 2 = край"_qs, text);
    whenShown([&](QWidget *dialog) {
        dialog->grab().save(QDir(folder).filePath(u"editor-addlanguage.png"_qs));
    });
    TfmTranslateForm_addLanguage::Execute();
}

QTEST_MAIN(tst_TranslationEditor)
#include "tst_translationeditor.moc"
