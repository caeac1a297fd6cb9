#include "platform/ProfileIni.h"
#include "platform/ProgramFolder.h"
#include "support/WhenShown.h"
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
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {

// A form with a few texts to translate.
class TfmSample : public TVSForm
{
    Q_OBJECT

public:
    TfmSample()
    {
        setObjectName(u"fmSample"_qs);
        setWindowTitle(u"Продажби"_qs);
        const auto label = [this](const QString &name, const QString &text) {
            auto *l = new QLabel(text, this);
            l->setObjectName(name);
        };
        label(u"Label1"_qs, u"Печат"_qs);
        label(u"Label2"_qs, u"Ред 1\r\nРед 2 = край"_qs);
        label(u"Label3"_qs, u"Label3"_qs); // never changed from its name: no row
        label(u"Label4"_qs, u"Брой %d бр."_qs);
        label(u"Label5"_qs, u"Архив"_qs);
        DoCreate();
    }
};

template <typename T>
T *part(QWidget *window, const char *name)
{
    T *widget = window->findChild<T *>(QString::fromLatin1(name));
    Q_ASSERT(widget);
    return widget;
}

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
    auto *sources = part<QComboBox>(editor, "ComboBox1");
    if (!QTest::qWaitFor([sources] { return sources->count() > 0; }, 10000))
        qWarning("the editor did not load its languages");
}

TDBGridEh *grid(TTranslate *editor)
{
    return part<TDBGridEh>(editor, "DBGridEh1");
}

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
    void rowsInSourceOrder();
    void noTargetRefusesTranslation();
    void saveRoundTrip();
    void search_data();
    void search();
    void editRowDialog();
    void editRowFromGrid();
    void addLanguageMessages_data();
    void addLanguageMessages();
    void addLanguageCreatesFolder();
    void constantListEditor();
    void hotKeyOpensEditor();
    void exportsWithChosenFormat();
    void outlivesTheEditedForm();
    void screenshots();

private:
    QString language() const { return m_dir->path() + u"/Language/"_qs; }
    void addLanguage(const QString &folder, const QString &caption);
    // Opens an editor on a sample form and waits for its first load.
    TTranslate *openEditor(TfmSample &form);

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
    qDeleteAll(editors);
    ProgramFolder::setOverride(QString());
    m_dir.reset();
}

void tst_TranslationEditor::addLanguage(const QString &folder, const QString &caption)
{
    QDir().mkpath(language() + folder);
    ProfileIni::write(language() + folder + u"/information.ini"_qs, u"settings"_qs,
                      u"language"_qs, caption);
}

TTranslate *tst_TranslationEditor::openEditor(TfmSample &form)
{
    TTranslate *editor = TTranslate::Execute(&form, QString());
    waitForFirstLoad(editor);
    return editor;
}

void tst_TranslationEditor::targetLanguageChoice_data()
{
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
    QDir().mkpath(language() + u"not-a-language"_qs);
    if (!selected.isNull())
        ProfileIni::write(language() + u"information.ini"_qs, u"language"_qs, u"selected"_qs,
                          selected);

    TfmSample form;
    TTranslate *editor = openEditor(form);
    QCOMPARE(editor->list_Language().size(), folders.size() + 1);
    QCOMPARE(editor->list_Language().first().Caption, u"Български"_qs);
    auto *targets = part<QComboBox>(editor, "ComboBox2");
    QCOMPARE(targets->count(), folders.size());
    QCOMPARE(targets->currentText(), target);
    QCOMPARE(part<QComboBox>(editor, "ComboBox1")->currentText(), u"Български"_qs);
    QCOMPARE(editor->windowTitle(), u"Translate - TfmSample.ini"_qs);
}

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

void tst_TranslationEditor::noTargetRefusesTranslation()
{
    TfmSample form;
    TTranslate *editor = openEditor(form);
    QString shown;
    whenShown([&](QWidget *box) {
        shown = static_cast<QMessageBox *>(box)->text();
        static_cast<QMessageBox *>(box)->accept();
    });
    const QModelIndex cell = editor->rows()->index(0, TTranslationRowsModel::SecondTextColumn);
    QVERIFY(!editor->rows()->setData(cell, u"Print"_qs, Qt::EditRole));
    QCOMPARE(shown, u"*** (ПРЕВОД) Търсеният текст не е нaмерен ***"_qs);
    QCOMPARE(cell.data().toString(), QString());

    // Saving with no target writes nothing.
    QTest::mouseClick(part<QPushButton>(editor, "AdvGlowButton2"), Qt::LeftButton);
    QCOMPARE(QDir(language()).entryList(QDir::Files), QStringList());
}

void tst_TranslationEditor::saveRoundTrip()
{
    addLanguage(u"en"_qs, u"English"_qs);
    ProfileIni::write(language() + u"information.ini"_qs, u"language"_qs, u"selected"_qs,
                      u"en"_qs);
    TfmSample form;
    TTranslate *editor = openEditor(form);
    QAbstractItemModel *rows = editor->rows();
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
    // A translation that loses its "%d" is saved all the same, after a warning.
    translate(u"Брой %d бр."_qs, u"Count"_qs);
    QString warning;
    whenShown([&](QWidget *box) {
        warning = static_cast<QMessageBox *>(box)->text();
        static_cast<QMessageBox *>(box)->accept();
    });
    QTest::mouseClick(part<QPushButton>(editor, "AdvGlowButton2"), Qt::LeftButton);
    QVERIFY2(warning.contains(u"Брой %d бр."_qs), qPrintable(warning));

    const ProfileIni saved(language() + u"en/TfmSample.ini"_qs);
    QCOMPARE(saved.readString(u"translate"_qs, u"Label2"_qs),
             u"Line 1vsnewrowLine 2 vsravno end"_qs);
    QCOMPARE(saved.readString(u"translate"_qs, u"Label1"_qs), u"Print"_qs);
    QCOMPARE(saved.readString(u"translate"_qs, u"Label4"_qs), u"Count"_qs);
    // Untranslated rows are written too, empty.
    QVERIFY(saved.containsKey(u"translate"_qs, u"Label5"_qs));
    QCOMPARE(saved.readString(u"translate"_qs, u"Label5"_qs, u"x"_qs), QString());
    // The form shows the selected language right away, and a new editor reads it back.
    QCOMPARE(form.findChild<QLabel *>(u"Label2"_qs)->text(), u"Line 1\r\nLine 2 = end"_qs);
    TTranslate *second = openEditor(form);
    QVERIFY(column(second, TTranslationRowsModel::SecondTextColumn)
                .contains(u"Line 1\r\nLine 2 = end"_qs));
}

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
    ini.writeString(u"translate"_qs, u"Label4"_qs, u"\"   \""_qs); // blanks: untranslated
    ini.save();
    TfmSample form;
    TTranslate *editor = openEditor(form);

    part<QLineEdit>(editor, "Edit1")->setText(search);
    part<QRadioButton>(editor, exact ? "rbSearchExact" : "rbSearchPartial")->setChecked(true);
    auto *hide = part<QCheckBox>(editor, "CheckBox1");
    if (hideTranslated)
        QTest::mouseClick(hide, Qt::LeftButton);
    QTest::mouseClick(part<QPushButton>(editor, "Button1"), Qt::LeftButton);
    QCOMPARE(column(editor, TTranslationRowsModel::FirstTextColumn), shown);
}

void tst_TranslationEditor::editRowDialog()
{
    QString text = u"Line 1\r\nLine 2"_qs;
    whenShown([](QWidget *dialog) {
        auto *memo = dialog->findChild<QPlainTextEdit *>(u"Memo2"_qs);
        QCOMPARE(memo->toPlainText(), u"Line 1\nLine 2"_qs);
        QVERIFY(dialog->findChild<QPlainTextEdit *>(u"Memo1"_qs)->isReadOnly());
        memo->setPlainText(u"Ред 1\nРед 2\nРед 3"_qs);
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"AdvGlowButton1"_qs), Qt::LeftButton);
    });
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
    QTest::mouseClick(part<QPushButton>(editor, "AdvGlowButton4"), Qt::LeftButton);
    QCOMPARE(column(editor, TTranslationRowsModel::SecondTextColumn).at(2), u"Print"_qs);
}

void tst_TranslationEditor::addLanguageMessages_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("message");
    QTest::newRow("blank-title") << u"   "_qs << u"de"_qs << u"Въведете заглавие"_qs;
    QTest::newRow("blank-folder") << u"Deutsch"_qs << u" "_qs << u"Въведете папка"_qs;
    QTest::newRow("existing-folder") << u"English"_qs << u"en"_qs
                                     << u"Папката, която сте въвели вече съществува"_qs;
    QTest::newRow("climbs-out") << u"Deutsch"_qs << u"../de"_qs
                                << u"Грешка при записване на новата папка на диска"_qs;
}

void tst_TranslationEditor::addLanguageMessages()
{
    QFETCH(QString, title);
    QFETCH(QString, folder);
    QFETCH(QString, message);
    addLanguage(u"en"_qs, u"English"_qs);
    const QStringList before = QDir(m_dir->path()).entryList();

    QString shown;
    whenShown([&](QWidget *dialog) {
        dialog->findChild<QLineEdit *>(u"Edit1"_qs)->setText(title);
        dialog->findChild<QLineEdit *>(u"Edit2"_qs)->setText(folder);
        whenShown([&](QWidget *box) {
            shown = static_cast<QMessageBox *>(box)->text();
            static_cast<QMessageBox *>(box)->accept();
        });
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"AdvGlowButton1"_qs), Qt::LeftButton);
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->findChild<QPushButton *>(u"AdvGlowButton1"_qs)->isEnabled());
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
    ProfileIni::write(language() + u"en/fGlobalConstant.ini"_qs, u"translate"_qs,
                      u"fGlobalConstant_Печат"_qs, u"Print"_qs);
    TVSCollectConstants origin;
    origin.SetWords(QStringList{u"Печат"_qs, u"Изход"_qs, u"  "_qs});
    TVSCollectConstants translated;
    translated.SetName(u"fGlobalConstant"_qs);
    translated.SetWords(origin.Words());

    TTranslate *editor = TTranslate::Execute(&origin, &translated, QString());
    waitForFirstLoad(editor);
    QCOMPARE(editor->windowTitle(), u"Translate - fGlobalConstant.ini"_qs);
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
        QCOMPARE(files->selectedFiles().value(0).section(u'/', -1), u"File1"_qs);
        files->selectNameFilter(files->nameFilters().at(1));
        files->selectFile(m_dir->filePath(u"words"_qs));
        QMetaObject::invokeMethod(files, "accept");
    });
    grid(editor)->selectAll(); // the whole grid; otherwise the selected part is exported
    QVERIFY(grid(editor)->isEverythingSelected());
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
    form.reset();
    QAbstractItemModel *rows = editor->rows();
    QVERIFY(rows->setData(rows->index(0, TTranslationRowsModel::SecondTextColumn), u"Archive"_qs,
                          Qt::EditRole));
    QTest::mouseClick(part<QPushButton>(editor, "AdvGlowButton2"), Qt::LeftButton);
    QCOMPARE(ProfileIni::read(language() + u"en/TfmSample.ini"_qs, u"translate"_qs, u"Label5"_qs),
             u"Archive"_qs);
    QCOMPARE(column(editor, TTranslationRowsModel::FirstTextColumn).size(), 5);
}

void tst_TranslationEditor::screenshots()
{
    const QString folder = qEnvironmentVariable("VELMAR_SCREENSHOTS");
    if (folder.isEmpty())
        QSKIP("VELMAR_SCREENSHOTS names no folder");
    addLanguage(u"en"_qs, u"English"_qs);
    ProfileIni ini(language() + u"en/TfmSample.ini"_qs);
    ini.writeString(u"translate"_qs, u"Label1"_qs, u"Print"_qs);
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
