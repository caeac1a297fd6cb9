/*
 * Tests TVSForm's translation framework through TfmKinds, a form with one component of each kind
 * it translates. Each test runs in a fresh temporary folder that serves as both the program folder
 * and the current folder. Tests write language files under Language/ before building the form,
 * because construction (DoCreate) registers every component under a key and applies the selected
 * translation. The textsOf walk gathers shown texts independently of the framework, so
 * registration and translation can be checked against each other. Further tests cover the
 * base-language file, the font switch, the virtual keyboard's settings and layouts, window
 * parenting and modal showing.
 */
#include "controls/treeviewnow.h"
#include "platform/ProfileIni.h"
#include "platform/ProgramFolder.h"
#include "translate/ApplicationMainForm.h"
#include "translate/TranslationCodec.h"
#include "translate/VSCollectConstants.h"
#include "translate/VSForms.h"
#include "translate/unTranslateForm.h"
#include "widgets/AdvGlassButton.h"
#include "widgets/AdvGlowButton.h"
#include "widgets/DBGridEh.h"
#include "widgets/FileDialogs.h"
#include "widgets/ListView.h"
#include "widgets/PopupTouchKeyboard.h"
#include "widgets/RadioGroup.h"
#include "widgets/TouchKey.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWindow>

#include <climits>
#include <optional>

namespace {

// Creates a child with an object name; that name is the key the framework registers and looks up.
template <typename T, typename Parent>
T *named(Parent *parent, const QString &name)
{
    T *object = new T(parent);
    object->setObjectName(name);
    return object;
}

// A form that holds one component of every kind the framework translates.
class TfmKinds : public TVSForm
{
    Q_OBJECT

public:
    // Every component is created before DoCreate, because DoCreate is where registration and
    // translation happen; anything added later would be missed.
    explicit TfmKinds(bool doNotChangeFont = false, QWidget *parent = nullptr)
        : TVSForm(parent)
    {
        setObjectName(u"fmKinds"_qs);
        setWindowTitle(u"Видове"_qs);
        // Set before DoCreate so the font switch at creation can see it (see fontSwitch).
        SetDoNotChangeFont(doNotChangeFont);

        named<QLabel>(this, u"Label1"_qs)->setText(u"Надпис"_qs);
        // The caption equals the component's name, and registersEveryKind expects no entry for it.
        named<QLabel>(this, u"Label2"_qs)->setText(u"Label2"_qs);
        auto *grid = named<TDBGridEh>(this, u"DBGridEh1"_qs);
        grid->addColumn(u"name"_qs, u"Наименование"_qs, 100);
        // A column with an empty title registers nothing; only "DBGridEh1_column_name" appears.
        grid->addColumn(u"code"_qs, QString(), 40);
        auto *constants = named<TVSCollectConstants>(this, u"Constants1"_qs);
        constants->SetConstants({u"msg1~Запис"_qs, u"msg2~Изход"_qs});
        auto *radioGroup = named<TRadioGroup>(this, u"RadioGroup1"_qs);
        radioGroup->setTitle(u"Режим"_qs);
        radioGroup->setItems({u"Сървър"_qs, u"Клиент"_qs});
        auto *combo = named<QComboBox>(this, u"ComboBox1"_qs);
        combo->addItems({u"Едно"_qs, u"Две"_qs});
        // Without language files the index stays 1. After its items are translated it comes back
        // as 0, as translatesEveryKind expects.
        combo->setCurrentIndex(1);
        auto *fixedCombo = named<QComboBox>(this, u"ComboBox2"_qs);
        // A Tag of INT_MIN keeps this combo box's items out of registration, although translation
        // still replaces them when a key exists.
        fixedCombo->setProperty("Tag", INT_MIN);
        fixedCombo->addItems({u"A4"_qs});
        auto *tabs = named<QTabBar>(this, u"TabControl1"_qs);
        tabs->addTab(u"Общи"_qs);
        tabs->addTab(u"Печат"_qs);
        tabs->setCurrentIndex(1);
        named<QAction>(this, u"Action1"_qs)->setText(u"Запиши"_qs);
        named<TAdvGlowButton>(this, u"AdvGlowButton1"_qs)->setText(u"Светещ"_qs);
        auto *buttoned = named<QLineEdit>(this, u"ButtonedEdit1"_qs);
        // The trailing action is what gives this edit its button. One key then sets both its text
        // and its tooltip.
        buttoned->addAction(new QAction(buttoned), QLineEdit::TrailingPosition);
        buttoned->setText(u"Търси"_qs);
        auto *edit = named<QLineEdit>(this, u"Edit1"_qs);
        edit->setText(u"въведено"_qs);
        // The tooltip, not the text, becomes Edit1's registered caption; Edit2, which has no
        // tooltip, is not registered.
        edit->setToolTip(u"Подсказка"_qs);
        named<QLineEdit>(this, u"Edit2"_qs)->setText(u"без подсказка"_qs);
        named<QPushButton>(this, u"Button1"_qs)->setText(u"Добре"_qs);
        named<TAdvGlassButton>(this, u"AdvGlassButton1"_qs)->setText(u"Стъклен"_qs);
        named<QCheckBox>(this, u"CheckBox1"_qs)->setText(u"Отметка"_qs);
        auto *pages = named<QTabWidget>(this, u"PageControl1"_qs);
        // The page is created without a parent and reparented by addTab. It registers under its
        // own name with the tab's text as caption.
        pages->addTab(named<QWidget>(static_cast<QWidget *>(nullptr), u"TabSheet1"_qs), u"Страница"_qs);
        named<QToolButton>(this, u"ToolButton1"_qs)->setText(u"Инструмент"_qs);
        named<QGroupBox>(this, u"GroupBox1"_qs)->setTitle(u"Група"_qs);
        named<QRadioButton>(this, u"RadioButton1"_qs)->setText(u"Избор"_qs);
        auto *menu = named<QMenu>(this, u"PopupMenu1"_qs);
        // The item's parent is the menu, yet it is still registered as a component of the form.
        auto *item = named<QAction>(menu, u"MenuItem1"_qs);
        item->setText(u"Копирай"_qs);
        menu->addAction(item);
        auto *dialog = named<TSaveDialog>(this, u"SaveDialog1"_qs);
        // The filter registers under "SaveDialog1_Filter"; the dialog itself registers with an
        // empty caption.
        dialog->setFilter(u"Text|*.txt"_qs);
        auto *tree = named<QTreeWidget>(this, u"TreeView1"_qs);
        // Tree items are keyed by their text at every level, so the nested "Каси" gets
        // "TreeView1_Каси".
        auto *root = new QTreeWidgetItem(tree, {u"Продажби"_qs});
        new QTreeWidgetItem(root, {u"Каси"_qs});
        new QTreeWidgetItem(tree, {u"Склад"_qs});
        auto *treeCombo = named<TTreeCombo>(this, u"TreeCombo1"_qs);
        treeCombo->setText(u"Всички"_qs);
        treeCombo->setFilterText(u"Филтър"_qs);
        named<QPlainTextEdit>(this, u"Memo1"_qs)->setPlainText(u"Ред 1\nРед 2"_qs);
        auto *list = named<QListWidget>(this, u"ListBox1"_qs);
        // The repeated "Бира" registers once, and one key translates both items.
        list->addItems({u"Бира"_qs, u"Вино"_qs, u"Бира"_qs});
        auto *listView = named<TListView>(this, u"ListView1"_qs);
        listView->addGroup(3, u"Напитки"_qs);
        // A group with a negative id is neither registered nor translated. Id 0 with an empty
        // header is registered with an empty caption.
        listView->addGroup(-1, u"Скрита"_qs);
        listView->addGroup(0, QString());
        listView->addItem(u"Кафе"_qs, 3);
        named<QTextEdit>(this, u"RichEdit1"_qs)->setPlainText(u"богат текст"_qs);

        // Registers the components and applies any translation; FormCreate runs within it.
        DoCreate();
    }

protected:
    // Texts set here are registered as design captions, as the "CheckBox1" entry in
    // registersEveryKind shows.
    void FormCreate() override
    {
        // Texts set while the form is created count as designed.
        findChild<QCheckBox *>(u"CheckBox1"_qs)->setText(u"Отметка при създаване"_qs);
    }
};

using Items = QList<QPair<QString, QString>>;

// Keeps the registration order, pairing each name with its default caption.
Items itemsOf(const QList<TComponentInfo> &list)
{
    Items items;
    for (const TComponentInfo &info : list)
        items.append({info.Name, info.DefaultCaption});
    return items;
}

// Every text the form shows or gives out, gathered class by class on a walk of its own, so that
// it shares nothing with the kinds the framework registers and translates.
QStringList textsOf(const TVSForm &form)
{
    // Starts from the window title; empty strings are dropped at the end, so empty tooltips or
    // headers never count as texts.
    QStringList texts{form.windowTitle()};
    for (QObject *c : form.Components()) {
        if (auto *label = qobject_cast<QLabel *>(c))
            texts << label->text();
        if (auto *button = qobject_cast<QAbstractButton *>(c))
            texts << button->text();
        if (auto *group = qobject_cast<QGroupBox *>(c))
            texts << group->title();
        if (auto *radioGroup = qobject_cast<TRadioGroup *>(c))
            texts << radioGroup->items();
        // Both text and tooltip are gathered, since a translation can reach either.
        if (auto *edit = qobject_cast<QLineEdit *>(c))
            texts << edit->text() << edit->toolTip();
        if (auto *combo = qobject_cast<QComboBox *>(c)) {
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
        }
        if (auto *tabs = qobject_cast<QTabBar *>(c)) {
            for (int i = 0; i < tabs->count(); ++i)
                texts << tabs->tabText(i);
        }
        if (auto *pages = qobject_cast<QTabWidget *>(c)) {
            for (int i = 0; i < pages->count(); ++i)
                texts << pages->tabText(i);
        }
        if (auto *action = qobject_cast<QAction *>(c))
            texts << action->text();
        if (auto *grid = qobject_cast<TDBGridEh *>(c)) {
            for (int i = 0; i < grid->columnCount(); ++i)
                texts << grid->columnTitle(i);
        }
        if (auto *constants = qobject_cast<TVSCollectConstants *>(c)) {
            for (qsizetype i = 0; i < constants->Words().count(); ++i)
                texts << constants->Words().valueAt(i);
        }
        if (auto *dialog = qobject_cast<TOpenDialog *>(c))
            texts << dialog->title() << dialog->filter();
        if (auto *tree = qobject_cast<QTreeWidget *>(c)) {
            // The iterator visits nested items too, matching how tree items are registered.
            for (QTreeWidgetItemIterator it(tree); *it; ++it)
                texts << (*it)->text(0);
        }
        if (auto *treeCombo = qobject_cast<TTreeCombo *>(c))
            texts << treeCombo->text() << treeCombo->filterText();
        if (auto *memo = qobject_cast<QPlainTextEdit *>(c))
            texts << memo->toPlainText();
        if (auto *rich = qobject_cast<QTextEdit *>(c))
            texts << rich->toPlainText();
        if (auto *list = qobject_cast<QListWidget *>(c)) {
            for (int i = 0; i < list->count(); ++i)
                texts << list->item(i)->text();
        }
        if (auto *listView = qobject_cast<TListView *>(c)) {
            for (int i = 0; i < listView->itemCount(); ++i)
                texts << listView->itemCaption(i);
            for (int i = 0; i < listView->groupCount(); ++i)
                texts << listView->groupHeader(i);
        }
    }
    texts.removeAll(QString());
    return texts;
}

// A translation of its own for every registered key, which names the key it was stored under.
QString translationOf(const QString &key)
{
    // The prefix marks a text as translated and keeps its key readable: "Label1" gives
    // "en:Label1".
    return u"en:"_qs + key;
}

Items translationsOf(const QList<TComponentInfo> &registered)
{
    Items translations;
    for (const TComponentInfo &item : registered)
        translations.append({item.Name, translationOf(item.Name)});
    return translations;
}

// Copies a keyboard layout of the product (built into the test) into place, writable as any
// file the suite's setup leaves there.
bool copyLayout(const QString &name, const QString &target)
{
    // Copies from the resource system come out read-only, so the owner's write permission is set
    // as for any other file in the folder.
    return QFile::copy(u":/keyboard/"_qs + name, target)
           && QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace

class tst_VSForms : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void registersEveryKind();
    void keepsDesignTextsWithoutLanguageFiles();
    void translatesEveryKind();
    void everyRegisteredKeyReachesAText_data();
    void everyRegisteredKeyReachesAText();
    void onlyUnregisteredTextsStayUntranslated();
    void secondTranslationUsesTranslatedItemTexts();
    void readsBaseLanguageTexts();
    void fontSwitch_data();
    void fontSwitch();
    void keyboardDefaults();
    void keyboardSettingsAndLayout();
    void keyboardLayoutKeys();
    void keyboardLayoutShiftCaptions_data();
    void keyboardLayoutShiftCaptions();
    void ownWindowWhenMainFormExists();
    void modalShowKeepsTopMostWindowsBelow();

private:
    // The language root inside the test's temporary folder; it exists only once a test creates it.
    QString language() const { return m_dir->path() + u"/Language/"_qs; }
    void writeEnglish(const Items &pairs);

    // Optional, so init can make a new temporary folder for each test function and cleanup can
    // delete it.
    std::optional<QTemporaryDir> m_dir;
    QString m_savedCurrent;
    // Filled in the data function and read by every row of the test body.
    QList<TComponentInfo> m_registered; // the fixture's items, from its designed texts
};

void tst_VSForms::init()
{
    // Both the program folder and the current folder point at the new directory: keyboard layouts
    // are read from the first and settings from the second.
    m_dir.emplace();
    ProgramFolder::setOverride(m_dir->path());
    m_savedCurrent = QDir::currentPath();
    QDir::setCurrent(m_dir->path());
}

void tst_VSForms::cleanup()
{
    // The real current folder and program folder are restored before the temporary directory is
    // removed.
    QDir::setCurrent(m_savedCurrent);
    ProgramFolder::setOverride(QString());
    m_dir.reset();
}

void tst_VSForms::writeEnglish(const Items &pairs)
{
    // information.ini selects "en", and the form's texts live in "en/<class name>.ini" under
    // section "translate". Keys and values go through EncodeIniText so that texts such as the
    // memo's "\r\n" survive the file.
    QVERIFY(QDir().mkpath(language() + u"en"_qs));
    ProfileIni::write(language() + u"information.ini"_qs, u"language"_qs, u"selected"_qs, u"en"_qs);
    ProfileIni ini(language() + u"en/TfmKinds.ini"_qs);
    for (const auto &[key, value] : pairs)
        ini.writeString(u"translate"_qs, EncodeIniText(key), EncodeIniText(value));
    ini.save();
}

void tst_VSForms::registersEveryKind()
{
    TfmKinds form;
    const Items expected{
        {u"fmKinds"_qs, u"Видове"_qs},
        {u"Label1"_qs, u"Надпис"_qs},
        {u"DBGridEh1"_qs, QString()},
        {u"DBGridEh1_column_name"_qs, u"Наименование"_qs},
        {u"Constants1"_qs, QString()},
        {u"Constants1_msg1"_qs, u"Запис"_qs},
        {u"Constants1_msg2"_qs, u"Изход"_qs},
        {u"RadioGroup1"_qs, u"Режим"_qs},
        {u"RadioGroup1_Сървър"_qs, u"Сървър"_qs},
        {u"RadioGroup1_Клиент"_qs, u"Клиент"_qs},
        {u"ComboBox1"_qs, QString()},
        {u"ComboBox1_Item_Едно"_qs, u"Едно"_qs},
        {u"ComboBox1_Item_Две"_qs, u"Две"_qs},
        {u"ComboBox2"_qs, QString()},
        {u"TabControl1"_qs, QString()},
        {u"TabControl1_Tab_Общи"_qs, u"Общи"_qs},
        {u"TabControl1_Tab_Печат"_qs, u"Печат"_qs},
        {u"Action1"_qs, u"Запиши"_qs},
        {u"AdvGlowButton1"_qs, u"Светещ"_qs},
        {u"ButtonedEdit1"_qs, u"Търси"_qs},
        {u"Edit1"_qs, u"Подсказка"_qs},
        {u"Button1"_qs, u"Добре"_qs},
        {u"AdvGlassButton1"_qs, u"Стъклен"_qs},
        {u"CheckBox1"_qs, u"Отметка при създаване"_qs},
        {u"TabSheet1"_qs, u"Страница"_qs},
        {u"ToolButton1"_qs, u"Инструмент"_qs},
        {u"GroupBox1"_qs, u"Група"_qs},
        {u"RadioButton1"_qs, u"Избор"_qs},
        {u"MenuItem1"_qs, u"Копирай"_qs},
        {u"SaveDialog1"_qs, QString()},
        {u"SaveDialog1_Filter"_qs, u"Text|*.txt"_qs},
        {u"TreeView1"_qs, u"TreeView1"_qs},
        {u"TreeView1_Продажби"_qs, u"Продажби"_qs},
        {u"TreeView1_Каси"_qs, u"Каси"_qs},
        {u"TreeView1_Склад"_qs, u"Склад"_qs},
        {u"TreeCombo1"_qs, u"Всички"_qs},
        {u"TreeCombo1_Filter"_qs, u"Филтър"_qs},
        {u"Memo1"_qs, u"Ред 1\nРед 2"_qs},
        {u"ListBox1"_qs, u"ListBox1"_qs},
        {u"ListBox1_Бира"_qs, u"Бира"_qs},
        {u"ListBox1_Вино"_qs, u"Вино"_qs},
        {u"ListView1"_qs, u"ListView1"_qs},
        {u"ListView1_Кафе"_qs, u"Кафе"_qs},
        {u"ListView1_GR_3"_qs, u"Напитки"_qs},
        {u"ListView1_GR_0"_qs, QString()},
    };
    // Order is the form, then each component in creation order, with a container's item entries
    // right after its own heading entry. "TreeView1" and "ListBox1" register with their names as
    // captions.
    QCOMPARE(itemsOf(form.listComponents()), expected);
}

void tst_VSForms::keepsDesignTextsWithoutLanguageFiles()
{
    TfmKinds form;
    QCOMPARE(form.windowTitle(), u"Видове"_qs);
    QCOMPARE(form.findChild<QLabel *>(u"Label1"_qs)->text(), u"Надпис"_qs);
    QCOMPARE(form.findChild<QComboBox *>(u"ComboBox1"_qs)->currentIndex(), 1);
    QCOMPARE(form.findChild<QLineEdit *>(u"Edit1"_qs)->text(), u"въведено"_qs);
}

void tst_VSForms::translatesEveryKind()
{
    // The file must exist before the form is built, since translation happens during construction.
    writeEnglish({{u"fmKinds"_qs, u"Kinds"_qs},
                  {u"label1"_qs, u"Caption"_qs}, // keys match regardless of case
                  {u"DBGridEh1_column_name"_qs, u"Name"_qs},
                  {u"Constants1_msg1"_qs, u"Save"_qs},
                  {u"RadioGroup1"_qs, u"Mode"_qs},
                  {u"RadioGroup1_Клиент"_qs, u"Client"_qs},
                  {u"ComboBox1_Item_Едно"_qs, u"One"_qs},
                  {u"ComboBox1_Item_Две"_qs, u"Two"_qs},
                  {u"ComboBox2_Item_A4"_qs, u"Letter"_qs},
                  {u"TabControl1_Tab_Печат"_qs, u"Print"_qs},
                  {u"Action1"_qs, u"Save action"_qs},
                  {u"AdvGlowButton1"_qs, u"Glow"_qs},
                  {u"ButtonedEdit1"_qs, u"Find"_qs},
                  {u"Edit1"_qs, u"Hint"_qs},
                  {u"Button1"_qs, u"OK"_qs},
                  {u"AdvGlassButton1"_qs, u"Glass"_qs},
                  {u"CheckBox1"_qs, u"Check"_qs},
                  {u"TabSheet1"_qs, u"Page"_qs},
                  {u"ToolButton1"_qs, u"Tool"_qs},
                  {u"GroupBox1"_qs, u"Group"_qs},
                  {u"RadioButton1"_qs, u"Choice"_qs},
                  {u"MenuItem1"_qs, u"Copy"_qs},
                  {u"SaveDialog1"_qs, u"Save as"_qs},
                  {u"SaveDialog1_Filter"_qs, u"Text files|*.txt"_qs},
                  {u"TreeView1_Каси"_qs, u"Tills"_qs},
                  {u"TreeCombo1"_qs, u"All"_qs},
                  {u"TreeCombo1_Filter"_qs, u"Filter"_qs},
                  {u"Memo1"_qs, u"Line 1\r\nLine 2"_qs},
                  {u"ListBox1_Бира"_qs, u"Beer"_qs},
                  {u"ListView1_Кафе"_qs, u"Coffee"_qs},
                  {u"ListView1_GR_3"_qs, u"Drinks"_qs},
                  {u"ListView1_GR_0"_qs, u"Other"_qs},
                  {u"RichEdit1"_qs, u"never"_qs}});
    TfmKinds form;

    QCOMPARE(form.windowTitle(), u"Kinds"_qs);
    QCOMPARE(form.findChild<QLabel *>(u"Label1"_qs)->text(), u"Caption"_qs);
    QCOMPARE(form.findChild<TDBGridEh *>(u"DBGridEh1"_qs)->columnTitle(0), u"Name"_qs);
    const auto *constants = form.findChild<TVSCollectConstants *>(u"Constants1"_qs);
    QCOMPARE(constants->GetValue(u"msg1"_qs), u"Save"_qs);
    // "msg2" has no key in the file, so it keeps its design value.
    QCOMPARE(constants->GetValue(u"msg2"_qs), u"Изход"_qs);
    const auto *radioGroup = form.findChild<TRadioGroup *>(u"RadioGroup1"_qs);
    QCOMPARE(radioGroup->title(), u"Mode"_qs);
    // Radio group items are translated one by one; "Сървър", which has no key, stays.
    QCOMPARE(radioGroup->items(), (QStringList{u"Сървър"_qs, u"Client"_qs}));
    const auto *combo = form.findChild<QComboBox *>(u"ComboBox1"_qs);
    QCOMPARE(combo->itemText(0), u"One"_qs);
    QCOMPARE(combo->itemText(1), u"Two"_qs);
    // Replacing the items brings the selection back to the first entry; the tab bar below does the
    // same.
    QCOMPARE(combo->currentIndex(), 0);
    // Translation goes by the item texts whatever the tag; only registration skips them.
    QCOMPARE(form.findChild<QComboBox *>(u"ComboBox2"_qs)->itemText(0), u"Letter"_qs);
    const auto *tabs = form.findChild<QTabBar *>(u"TabControl1"_qs);
    QCOMPARE(tabs->tabText(1), u"Print"_qs);
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(form.findChild<QAction *>(u"Action1"_qs)->text(), u"Save action"_qs);
    QCOMPARE(form.findChild<QPushButton *>(u"AdvGlowButton1"_qs)->text(), u"Glow"_qs);
    const auto *buttoned = form.findChild<QLineEdit *>(u"ButtonedEdit1"_qs);
    QCOMPARE(buttoned->text(), u"Find"_qs);
    // One key sets both the text and the tooltip of a buttoned edit.
    QCOMPARE(buttoned->toolTip(), u"Find"_qs);
    const auto *edit = form.findChild<QLineEdit *>(u"Edit1"_qs);
    QCOMPARE(edit->text(), u"Hint"_qs);
    QCOMPARE(edit->toolTip(), u"Hint"_qs);
    QCOMPARE(form.findChild<QPushButton *>(u"Button1"_qs)->text(), u"OK"_qs);
    QCOMPARE(form.findChild<QPushButton *>(u"AdvGlassButton1"_qs)->text(), u"Glass"_qs);
    QCOMPARE(form.findChild<QCheckBox *>(u"CheckBox1"_qs)->text(), u"Check"_qs);
    QCOMPARE(form.findChild<QTabWidget *>(u"PageControl1"_qs)->tabText(0), u"Page"_qs);
    QCOMPARE(form.findChild<QToolButton *>(u"ToolButton1"_qs)->text(), u"Tool"_qs);
    QCOMPARE(form.findChild<QGroupBox *>(u"GroupBox1"_qs)->title(), u"Group"_qs);
    QCOMPARE(form.findChild<QRadioButton *>(u"RadioButton1"_qs)->text(), u"Choice"_qs);
    QCOMPARE(form.findChild<QAction *>(u"MenuItem1"_qs)->text(), u"Copy"_qs);
    const auto *dialog = form.findChild<TSaveDialog *>(u"SaveDialog1"_qs);
    QCOMPARE(dialog->title(), u"Save as"_qs);
    QCOMPARE(dialog->filter(), u"Text files|*.txt"_qs);
    const auto *tree = form.findChild<QTreeWidget *>(u"TreeView1"_qs);
    QCOMPARE(tree->topLevelItem(0)->child(0)->text(0), u"Tills"_qs);
    // "Склад" has no key and keeps its text.
    QCOMPARE(tree->topLevelItem(1)->text(0), u"Склад"_qs);
    const auto *treeCombo = form.findChild<TTreeCombo *>(u"TreeCombo1"_qs);
    QCOMPARE(treeCombo->text(), u"All"_qs);
    QCOMPARE(treeCombo->filterText(), u"Filter"_qs);
    // The "\r\n" stored in the file arrives in the memo as "\n".
    QCOMPARE(form.findChild<QPlainTextEdit *>(u"Memo1"_qs)->toPlainText(), u"Line 1\nLine 2"_qs);
    const auto *list = form.findChild<QListWidget *>(u"ListBox1"_qs);
    QCOMPARE(list->item(0)->text(), u"Beer"_qs);
    QCOMPARE(list->item(2)->text(), u"Beer"_qs); // the same text shares one key
    const auto *listView = form.findChild<TListView *>(u"ListView1"_qs);
    QCOMPARE(listView->itemCaption(0), u"Coffee"_qs);
    QCOMPARE(listView->groupHeader(0), u"Drinks"_qs);
    QCOMPARE(listView->groupHeader(2), u"Other"_qs);
    // Rich text areas are no kind the translation knows.
    QCOMPARE(form.findChild<QTextEdit *>(u"RichEdit1"_qs)->toPlainText(), u"богат текст"_qs);
}

void tst_VSForms::everyRegisteredKeyReachesAText_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("shown");

    // Registered where no language folder is found, so the keys come from the designed texts.
    {
        // This data function sets and clears the program folder itself, pointing it at a folder
        // without language files, so the keys come from the designed texts.
        QTemporaryDir empty;
        ProgramFolder::setOverride(empty.path());
        m_registered = TfmKinds().listComponents();
        ProgramFolder::setOverride(QString());
    }
    // A component that holds items registers its bare name too, as a heading for its items;
    // no text of it shows that key.
    const QStringList headings{u"DBGridEh1"_qs,   u"Constants1"_qs, u"ComboBox1"_qs,
                               u"ComboBox2"_qs,   u"TabControl1"_qs, u"TreeView1"_qs,
                               u"ListBox1"_qs,    u"ListView1"_qs};
    // One row per registered key; heading entries expect their translation to appear nowhere.
    for (const TComponentInfo &item : std::as_const(m_registered))
        QTest::newRow(item.Name.toUtf8().constData())
            << item.Name << !headings.contains(item.Name);
}

// What the editor offers under a key must reach the form: a kind registered but left out of the
// translation would keep its text whatever the file says.
void tst_VSForms::everyRegisteredKeyReachesAText()
{
    QFETCH(QString, key);
    QFETCH(bool, shown);

    // Every key gets a translation that names itself, so the text it reaches can be found among
    // the form's texts.
    writeEnglish(translationsOf(m_registered));
    TfmKinds form;
    const QStringList texts = textsOf(form);
    // On failure, the message lists all gathered texts so the stray or missing key can be seen.
    QVERIFY2(texts.contains(translationOf(key)) == shown,
             qPrintable(u"%1 %2 among: %3"_qs.arg(translationOf(key),
                                                   shown ? u"missing"_qs : u"found"_qs,
                                                   texts.join(u" | "_qs))));
}

// The reverse: with every registered key translated, a text keeps its design only when nothing
// registers it. A kind translated but never registered would show here too.
void tst_VSForms::onlyUnregisteredTextsStayUntranslated()
{
    // Registered before any language file exists in this test's folder, so the keys come from the
    // designed texts.
    const QList<TComponentInfo> registered = TfmKinds().listComponents();
    writeEnglish(translationsOf(registered));
    TfmKinds form;

    QStringList untranslated;
    for (const QString &text : textsOf(form)) {
        if (!text.startsWith(u"en:"_qs))
            untranslated.append(text);
    }
    // The caption that only repeats its label's name, the tagged combo box's item, the edit
    // without a hint, the group with a negative id, and the rich text area, which is no kind.
    QCOMPARE(untranslated, (QStringList{u"Label2"_qs, u"A4"_qs, u"без подсказка"_qs,
                                        u"Скрита"_qs, u"богат текст"_qs}));
}

void tst_VSForms::secondTranslationUsesTranslatedItemTexts()
{
    // Only the label and one list item are translated at creation.
    writeEnglish({{u"Label1"_qs, u"Caption"_qs}, {u"ListBox1_Бира"_qs, u"Beer"_qs}});
    TfmKinds form;
    // The editor translates a form again after a save: keys of items are built from texts that
    // are already translated, so those items stay; captions keyed by name still apply.
    ProfileIni::write(language() + u"en/TfmKinds.ini"_qs, u"translate"_qs, u"Label1"_qs,
                      u"Caption 2"_qs);
    // Runs translation again on the live form with its own language folder, after the file was
    // changed on disk.
    TTranslate::Translate_form(&form, form.LanguageFolder());
    QCOMPARE(form.findChild<QLabel *>(u"Label1"_qs)->text(), u"Caption 2"_qs);
    // The item's key is now built from "Beer", which the file lacks, so the item keeps its first
    // translation.
    QCOMPARE(form.findChild<QListWidget *>(u"ListBox1"_qs)->item(0)->text(), u"Beer"_qs);
}

void tst_VSForms::readsBaseLanguageTexts()
{
    // The base-language file sits directly under Language/, not in a language subfolder.
    QVERIFY(QDir().mkpath(language()));
    ProfileIni ini(language() + u"default.ini"_qs);
    ini.writeString(u"translate"_qs, u"Label1"_qs, u"Надпис по подразбиране"_qs);
    ini.save();

    TfmKinds form;
    const QList<TLangInfo> &words = form.TranslateInformation()->list_words;
    // One entry per registered component, in the same order: index 0 is the form and index 1 is
    // "Label1".
    QCOMPARE(words.size(), form.listComponents().size());
    QCOMPARE(words.at(1).name, u"Label1"_qs);
    // Both text and value come from default.ini. The form's own entry keeps its design text and
    // has an empty value.
    QCOMPARE(words.at(1).text, u"Надпис по подразбиране"_qs);
    QCOMPARE(words.at(1).value, u"Надпис по подразбиране"_qs);
    QCOMPARE(words.at(0).text, u"Видове"_qs);
    QCOMPARE(words.at(0).value, QString());
}

void tst_VSForms::fontSwitch_data()
{
    QTest::addColumn<bool>("doNotChangeFont");
    QTest::newRow("switched") << false;
    QTest::newRow("kept") << true;
}

void tst_VSForms::fontSwitch()
{
    QFETCH(bool, doNotChangeFont);
    TfmKinds form(doNotChangeFont);
    // The designed family is read from a fresh QTextEdit, so it is the application's default font.
    const QString designed = QTextEdit().font().family();
    // Unless switching is disabled, the listed widgets get Arial.
    const QString expected = doNotChangeFont ? designed : u"Arial"_qs;
    for (const QString &name : {u"Label1"_qs, u"Button1"_qs, u"Edit1"_qs, u"ComboBox1"_qs,
                                u"TreeCombo1"_qs, u"ListView1"_qs})
        QCOMPARE(form.findChild<QWidget *>(name)->font().family(), expected);
    // The rich text area and the tool button keep the default font in both rows.
    QCOMPARE(form.findChild<QTextEdit *>(u"RichEdit1"_qs)->font().family(), designed);
    QCOMPARE(form.findChild<QToolButton *>(u"ToolButton1"_qs)->font().family(), designed);
}

void tst_VSForms::keyboardDefaults()
{
    TfmKinds form;
    TPopupTouchKeyboard *keyboard = form.velmarVirtualKeyboard();
    QVERIFY(keyboard && !keyboard->isVisible());
    // With no settings.ini, the form's own defaults apply.
    QCOMPARE(form.keyboard_button_color(), 0xC0C0C0u);
    QCOMPARE(form.keyboard_button_down_color(), 0xFF8000u);
    QCOMPARE(keyboard->keyDistance(), 2);
    QVERIFY(!keyboard->showCaption());
    QVERIFY(!keyboard->autoFollowFocus());
    QVERIFY(!keyboard->autoHide());
    QCOMPARE(form.keyboardType(), ktVelmarsoft);
    QCOMPARE(keyboard->key(1)->color(), 0xC0C0C0u);
    // Key 60, which hides the keyboard, keeps its own colours even with the default button colour.
    QCOMPARE(keyboard->key(60)->color(), 0x0000FFu);
    QCOMPARE(keyboard->key(60)->textColor(), 0xFFFFFFu);
}

void tst_VSForms::keyboardSettingsAndLayout()
{
    // The settings come from the current folder, the layouts from the program's.
    const QString folder = u"Options/virtual keyboard/"_qs;
    QVERIFY(QDir().mkpath(m_dir->filePath(folder)));
    ProfileIni settings(m_dir->filePath(folder + u"settings.ini"_qs));
    // Values are written as text and read back as numbers and flags by the form.
    settings.writeString(u"settings"_qs, u"language"_qs, u"3"_qs);
    settings.writeString(u"settings"_qs, u"button_color"_qs, u"255"_qs);
    settings.writeString(u"settings"_qs, u"keyDistance"_qs, u"5"_qs);
    settings.writeString(u"settings"_qs, u"ShowCaption"_qs, u"1"_qs);
    settings.writeString(u"settings"_qs, u"autoOpen"_qs, u"1"_qs);
    settings.writeString(u"settings"_qs, u"KeyboardType"_qs, u"1"_qs);
    settings.save();
    // Layouts go into the same folder; they are found through the program folder, which here is
    // the same directory.
    for (const QString &file : {u"BG.cf"_qs, u"EN.cf"_qs})
        QVERIFY(copyLayout(file, m_dir->filePath(folder + file)));

    TfmKinds form;
    TPopupTouchKeyboard *keyboard = form.velmarVirtualKeyboard();
    QCOMPARE(form.keyboard_button_color(), 255u);
    QCOMPARE(keyboard->keyDistance(), 5);
    QVERIFY(keyboard->showCaption());
    QVERIFY(form.keyboard_auto_open());
    QCOMPARE(form.keyboardType(), ktWindows);
    QCOMPARE(keyboard->key(15)->caption(), u"q"_qs); // "EN.cf"
    QCOMPARE(keyboard->key(1)->color(), 255u);
    QCOMPARE(keyboard->key(60)->color(), 0x0000FFu);

    // The layout keys switch layouts; the last one hides the keyboard.
    emit keyboard->keyClicked(57);
    QCOMPARE(keyboard->key(15)->caption(), u"я"_qs); // "BG.cf", phonetic
    emit keyboard->keyClicked(58); // "BGF.cf" is missing here: captions stay, colours apply
    QCOMPARE(keyboard->key(15)->caption(), u"я"_qs);
    form.showVelmarKeyboard();
    QVERIFY(keyboard->isVisible());
    // Key 60 hides the keyboard.
    emit keyboard->keyClicked(60);
    QVERIFY(!keyboard->isVisible());
}

void tst_VSForms::keyboardLayoutKeys()
{
    const QString folder = u"Options/virtual keyboard/"_qs;
    QVERIFY(QDir().mkpath(m_dir->filePath(folder)));
    QVERIFY(copyLayout(u"BG.cf"_qs, m_dir->filePath(folder + u"BG.cf"_qs)));
    TfmKinds form;
    TPopupTouchKeyboard *keyboard = form.velmarVirtualKeyboard();
    // The layout and hide keys, 57 to 60, carry no key values, shift or AltGr values, or special
    // key, so pressing them types nothing.
    for (int i = 57; i <= 60; ++i) {
        QCOMPARE(keyboard->key(i)->keyValue(), 0);
        QCOMPARE(keyboard->key(i)->shiftKeyValue(), -1);
        QCOMPARE(keyboard->key(i)->altGrKeyValue(), -1);
        QCOMPARE(keyboard->key(i)->specialKey(), TSpecialKey::skNone);
        QVERIFY(keyboard->key(i)->altGrCaption().isEmpty());
    }
    // The layout key shows its own caption.
    QCOMPARE(keyboard->key(57)->caption(), u"БГ"_qs);
}

void tst_VSForms::keyboardLayoutShiftCaptions_data()
{
    QTest::addColumn<int>("layoutKey"); // 57 "BG.cf", 58 "BGF.cf", 59 "EN.cf"
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shiftCaption"); // the corner hint; empty: none
    QTest::addColumn<QString>("typedWithShift");

    QTest::newRow("bg-letter-has-none") << 57 << 0 << u"ч"_qs << QString() << u"Ч"_qs;
    QTest::newRow("bg-digit") << 57 << 3 << u"3"_qs << u"#"_qs << u"#"_qs;
    QTest::newRow("bgf-period") << 58 << 12 << u"."_qs << u"V"_qs << u"V"_qs;
    QTest::newRow("bgf-semicolon") << 58 << 26 << u";"_qs << u"§"_qs << u"§"_qs;
    QTest::newRow("bgf-comma") << 58 << 15 << u","_qs << u"ы"_qs << u"ы"_qs;
    QTest::newRow("bgf-letter-has-none") << 58 << 25 << u"ц"_qs << QString() << u"Ц"_qs;
    QTest::newRow("en-backquote") << 59 << 0 << u"`"_qs << u"~"_qs << u"~"_qs;
    QTest::newRow("en-bracket") << 59 << 25 << u"["_qs << u"{"_qs << u"{"_qs;
}

void tst_VSForms::keyboardLayoutShiftCaptions()
{
    QFETCH(int, layoutKey);
    QFETCH(int, index);
    QFETCH(QString, caption);
    QFETCH(QString, shiftCaption);
    QFETCH(QString, typedWithShift);

    const QString folder = u"Options/virtual keyboard/"_qs;
    QVERIFY(QDir().mkpath(m_dir->filePath(folder)));
    for (const QString &file : {u"BG.cf"_qs, u"BGF.cf"_qs, u"EN.cf"_qs}) {
        QVERIFY(copyLayout(file, m_dir->filePath(folder + file)));
    }
    TfmKinds form;
    TPopupTouchKeyboard *keyboard = form.velmarVirtualKeyboard();
    // Through another layout first, so that nothing of it may stay behind.
    emit keyboard->keyClicked(layoutKey == 59 ? 58 : 59);
    emit keyboard->keyClicked(layoutKey);
    TTouchKey *key = keyboard->key(index);
    QCOMPARE(key->caption(), caption);
    QCOMPARE(key->shiftCaption(), shiftCaption);
    // Sets the shift state and reads what the key would type, then clears the state.
    key->setKeyboardState({true, false, false});
    QCOMPARE(key->typedText(), typedWithShift);
    key->setKeyboardState({});

    // Screenshots are saved only when the variable names a folder, one file per data row.
    const QString screenshots = qEnvironmentVariable("VELMAR_SCREENSHOTS");
    if (!screenshots.isEmpty()) {
        form.showVelmarKeyboard();
        keyboard->grab().save(
            QDir(screenshots)
                .filePath(u"keyboard-%1.png"_qs.arg(QLatin1String(QTest::currentDataTag()))));
    }
}

void tst_VSForms::ownWindowWhenMainFormExists()
{
    QWidget parent;
    // winId forces a native window, so windowHandle is non-null.
    parent.winId();
    QVERIFY(parent.windowHandle());
    {
        TfmKinds before(false, &parent);
        before.winId();
        // With no main form set, a form with a parent is transient for the parent's window.
        QCOMPARE(before.windowHandle()->transientParent(), parent.windowHandle());
    }
    QWidget mainForm;
    // Once a main form is set, the same form gets its own window with no transient parent. The
    // setting is cleared at the end so later tests start without one.
    ApplicationMainForm::set(&mainForm);
    TfmKinds after(false, &parent);
    after.show();
    QVERIFY(after.windowHandle());
    QCOMPARE(after.windowHandle()->transientParent(), nullptr);
    ApplicationMainForm::set(nullptr);
}

void tst_VSForms::modalShowKeepsTopMostWindowsBelow()
{
    QWidget palette;
    palette.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    palette.show();

    TfmKinds form;
    bool flagWhileOpen = true;
    // Runs inside ShowModal's event loop: it records the palette's flag while the form is open,
    // then ends the form with result 7.
    QTimer::singleShot(0, &form, [&] {
        flagWhileOpen = palette.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        form.done(7);
    });
    QCOMPARE(form.ShowModal(), 7);
    // The stay-on-top flag is cleared while the modal form is open, then restored. The palette is
    // shown again, since changing window flags hides a widget.
    QVERIFY(!flagWhileOpen);
    QVERIFY(palette.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(palette.isVisible());
}

QTEST_MAIN(tst_VSForms)
#include "tst_vsforms.moc"
