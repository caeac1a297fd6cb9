#include "InstallTestSupport.h"
#include "SuiteTree.h"
#include "TestProxy.h"
#include "installer/files/InstallRecord.h"
#include "installer/report/InstallEnding.h"
#include "installer/report/InstallLog.h"
#include "installer/report/InstallerTexts.h"
#include "installer/run/InstallProgram.h"
#include "installer/shared/InstallDefaults.h"
#include "installer/window/AccessibleNames.h"
#include "installer/window/main_velmar_install.h"
#include "liveupdate/ServerProcess.h"
#include "msgbox/MsgBUnit.h"
#include "msgbox/VsMessageBoxLine.h"
#include "platform/ExitStatus.h"
#include "platform/FolderLock.h"
#include "platform/ProfileIni.h"
#include "platform/ProgramFolder.h"
#include "platform/SystemInfo.h"
#include "support/ScreenReading.h"
#include "support/WhenShown.h"
#include "widgets/FormLook.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include <array>
#include <optional>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using InstallTestSupport::loggedSteps;

namespace {

template <typename T>
T *part(QWidget *form, const char *name)
{
    T *widget = form->findChild<T *>(QString::fromLatin1(name));
    Q_ASSERT(widget);
    return widget;
}

// The steps an install log holds, each without the time it starts with.
// A caption as it reads: the "&" of its access key shows as an underline.
QString shown(const QString &caption)
{
    return QString(caption).remove(u'&');
}

// Alt and a letter, which may be no Latin one, as a keyboard of its language gives it.
void altKey(QWidget *widget, QChar letter)
{
    QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(letter.toUpper().unicode()), QString(letter),
                        Qt::AltModifier);
}

// Saves a picture of the window under `name` when VELMAR_SCREENSHOTS names a folder.
void screenshot(QWidget *window, const QString &name)
{
    const QString folder = qEnvironmentVariable("VELMAR_SCREENSHOTS");
    if (!folder.isEmpty())
        window->grab().save(QDir(folder).filePath(name));
}

// Picks an item of a combo box as the person does.
void choose(TForm2 &form, const char *box, int index)
{
    auto *combo = part<QComboBox>(&form, box);
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

QTreeWidgetItem *nodeWithId(TForm2 &form, int id)
{
    for (QTreeWidgetItemIterator it(part<QTreeWidget>(&form, "TreeView1")); *it; ++it) {
        if ((*it)->data(0, Qt::UserRole).toInt() == id)
            return *it;
    }
    return nullptr;
}

// Clicks a node's state picture (or, with `onText`, its caption).
void clickNode(TForm2 &form, int id, Qt::MouseButton button = Qt::LeftButton,
               bool onText = false)
{
    auto *tree = part<QTreeWidget>(&form, "TreeView1");
    const QRect cell = tree->visualItemRect(nodeWithId(form, id));
    const QPoint at(cell.left() + (onText ? 40 : 8), cell.center().y());
    QTest::mousePress(tree->viewport(), button, {}, at);
    QTest::mouseRelease(tree->viewport(), button, {}, at);
}

// The ids of the nodes checked in the tree, in the tree's order, from the nodes' own states.
QList<int> checkedNodes(TForm2 &form)
{
    QList<int> checked;
    for (QTreeWidgetItemIterator it(part<QTreeWidget>(&form, "TreeView1")); *it; ++it) {
        if ((*it)->data(0, Qt::UserRole + 1).toInt() == 2)
            checked << (*it)->data(0, Qt::UserRole).toInt();
    }
    return checked;
}

// Every text the person reads on both pages, by where it is shown ("Label1", "ComboBox1[0]",
// "TreeView1/12" by node id, "caption"). The pictures, and the two lines that stay empty until
// an installation runs, have none.
QMap<QString, QString> shownTexts(TForm2 &form)
{
    QMap<QString, QString> texts;
    texts.insert(u"caption"_qs, form.windowTitle());
    auto *pages = part<QTabWidget>(&form, "PageControl1");
    QWidget *before = pages->currentWidget();
    for (int page = 0; page < pages->count(); ++page) {
        pages->setCurrentIndex(page);
        for (QWidget *widget : pages->widget(page)->findChildren<QWidget *>()) {
            const QString name = widget->objectName();
            if (!widget->isVisible() || name == u"Label11" || name == u"Label12")
                continue;
            if (auto *label = qobject_cast<QLabel *>(widget); label && label->pixmap().isNull())
                texts.insert(name, label->text());
            else if (auto *button = qobject_cast<QPushButton *>(widget))
                texts.insert(name, button->text());
            else if (auto *text = qobject_cast<QTextEdit *>(widget))
                texts.insert(name, text->toPlainText());
            else if (auto *combo = qobject_cast<QComboBox *>(widget)) {
                // The language box's three empty items are empty by design.
                const int items = name == u"ComboBoxEx1" ? 3 : combo->count();
                for (int i = 0; i < items; ++i)
                    texts.insert(u"%1[%2]"_qs.arg(name).arg(i), combo->itemText(i));
            } else if (auto *tree = qobject_cast<QTreeWidget *>(widget)) {
                for (QTreeWidgetItemIterator it(tree); *it; ++it) {
                    texts.insert(u"%1/%2"_qs.arg(name).arg((*it)->data(0, Qt::UserRole).toInt()),
                                 (*it)->text(0));
                }
            }
        }
    }
    pages->setCurrentWidget(before);
    return texts;
}

// Notes the text of every modal box shown while it lives, and closes the box, so that a box
// nobody expected shows in a comparison instead of blocking the test. With an `answer`, every
// box ends with that result instead, as its button gives it.
class BoxWatch
{
public:
    explicit BoxWatch(QString screenshot = QString(), std::optional<int> answer = std::nullopt)
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this, screenshot, answer] {
            QWidget *box = QApplication::activeModalWidget();
            if (!box || !box->isVisible())
                return;
            const auto *text = box->findChild<QTextEdit *>(u"RichEdit1"_qs);
            texts << (text ? text->toPlainText()
                           : QString::fromLatin1(box->metaObject()->className()));
            const auto *heading = box->findChild<QLabel *>(u"Label1"_qs);
            headings << (heading ? heading->text() : QString());
            const QString folder = qEnvironmentVariable("VELMAR_SCREENSHOTS");
            if (!folder.isEmpty() && !screenshot.isEmpty())
                box->grab().save(QDir(folder).filePath(screenshot));
            if (auto *dialog = qobject_cast<QDialog *>(box); dialog && answer)
                dialog->done(*answer);
            else
                QMetaObject::invokeMethod(box, "reject");
        });
        m_timer.start();
    }

    QStringList texts;
    QStringList headings;

private:
    QTimer m_timer;
};

} // namespace

class tst_MainVelmarInstall : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void captions_data();
    void captions();
    void languageKeepsInstallationKind();
    void everyShownTextIsTranslated_data();
    void everyShownTextIsTranslated();
    void messagesAreInTheLanguageChosen_data();
    void messagesAreInTheLanguageChosen();
    void shortcutTree_data();
    void shortcutTree();
    void rootExpanderOpensAndCloses();
    void selectedStatePictureKeepsItsColours();
    void tabGoesRoundTheSettingsPage_data();
    void tabGoesRoundTheSettingsPage();
    void linkTakesTheKeyboard();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void accessKeysReachTheFields_data();
    void accessKeysReachTheFields();
    void accessKeysAreUniqueOnEachPage();
    void screenReaderReadsEveryControl_data();
    void screenReaderReadsEveryControl();
    void screenReaderReadsTheShortcutsTicked();
    void boxesFollowTheLanguage_data();
    void boxesFollowTheLanguage();
    void centredOnItsScreen();
    void fitsItsScreen_data();
    void fitsItsScreen();
    void fitsThisScreen();
    void defaultShortcuts();
    void formOffersTheSharedDefaults();
    void eachShortcutNodeHasItsOwnShortcut();
    void shortcutsRoundTripThroughTheTree_data();
    void shortcutsRoundTripThroughTheTree();
    void defaultDatabasePathSwitch();
    void clientFieldsChecked_data();
    void clientFieldsChecked();
    void progressProtocol();
    void installation_data();
    void installation();
    void handsOverToReinstaller();
    void serviceUnreachable();
    void proxyLoginIsAskedFor_data();
    void proxyLoginIsAskedFor();
    void untrustedTreeIsToldOnce_data();
    void untrustedTreeIsToldOnce();
    void folderCannotBeCreated();
    void updateIsAsked_data();
    void updateIsAsked();
    void aFolderWithAnInstallation_data();
    void aFolderWithAnInstallation();
    void unreadableRecordIsTold();
    void endOfRunIsTold_data();
    void endOfRunIsTold();
    void stalledDownloadIsExplained();
    void cancelDuringDownload();
    void closeDuringDownload();
    void closeAsksAsCancelDoes_data();
    void closeAsksAsCancelDoes();
    void closeWhileShowingProgress();
    void screenshots();

private:
    // Points the installer at `url` through the settings beside the (redirected) program.
    void useService(const QUrl &url);
    // Presses "install" and waits until the form has closed itself.
    void installAndWait(TForm2 &form);
    // Shows the form and starts an installation into "target" whose one file never arrives.
    // Into `folder`, by default "target" in the test's folder.
    void startStalledRun(TForm2 &form, FaultServer &server, const QString &folder = QString());
    // What the window and its worker tell in `language`, without the names they carry: the
    // client's two empty fields, a folder that cannot be made, the file line of a download,
    // the question on cancelling it and the report on closing the window during it.
    void toldMessages(int language, QStringList &told);

    std::optional<QTemporaryDir> m_dir;
};

void tst_MainVelmarInstall::initTestCase()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Windows")));
    install_font_substitutes();
}

void tst_MainVelmarInstall::init()
{
    m_dir.emplace();
    QDir(m_dir->path()).mkpath(u"program"_qs);
    ProgramFolder::setOverride(m_dir->filePath(u"program"_qs));
}

void tst_MainVelmarInstall::cleanup()
{
    ProgramFolder::setOverride(QString());
    m_dir.reset();
}

void tst_MainVelmarInstall::useService(const QUrl &url)
{
    ProfileIni ini(m_dir->filePath(u"program/velmar_install.ini"_qs));
    ini.writeString(u"liveupdate"_qs, u"url"_qs, url.toString());
    ini.writeString(u"liveupdate"_qs, u"timeout"_qs, u"5"_qs);
    QDir().mkpath(m_dir->filePath(u"system"_qs));
    ini.writeString(u"installer"_qs, u"system_folder"_qs, m_dir->filePath(u"system"_qs));
    ini.save();
}

void tst_MainVelmarInstall::installAndWait(TForm2 &form)
{
    QTest::mouseClick(part<QPushButton>(&form, "Button2"), Qt::LeftButton);
    // The window closes, or, after a failure that can be mended there, shows its first page
    // again with the run gone.
    QTRY_VERIFY_WITH_TIMEOUT(
        !form.isVisible()
            || (!form.InstallProgram()
                && part<QTabWidget>(&form, "PageControl1")->currentIndex() == 0),
        60000);
}

// A listing with one file whose first chunk never completes.
static void stallFirstChunk(FaultServer &server)
{
    using namespace InstallTestSupport;
    FaultServer::Reply chunk = chunkReply("ABC");
    chunk.behaviour = FaultServer::Behaviour::StallAfter;
    chunk.count = chunk.bytes.size() / 2;
    server.setReplies({listingReply(remoteFolder(u"root"_qs, {remoteFile(u"big.bin"_qs, 100000000)})),
                       chunk});
}

void tst_MainVelmarInstall::startStalledRun(TForm2 &form, FaultServer &server,
                                            const QString &folder)
{
    stallFirstChunk(server);
    useService(server.url());
    form.show();
    part<QLineEdit>(&form, "Edit1")->setText(folder.isEmpty() ? m_dir->filePath(u"target"_qs)
                                                              : folder);
    QTest::mouseClick(part<QPushButton>(&form, "Button2"), Qt::LeftButton);
}

// The worker of a stalled run once the chunk that never completes has been asked for; none when
// it was not asked for in time.
static QPointer<TInstallProgram> stalledWorker(TForm2 &form, FaultServer &server)
{
    if (!QTest::qWaitFor([&] { return server.requests().size() == 2; }, 10000))
        return nullptr;
    return form.InstallProgram();
}

void tst_MainVelmarInstall::captions_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("button2");
    QTest::addColumn<QString>("label1");
    QTest::addColumn<QString>("node9");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("richEdit");

    QTest::newRow("bulgarian") << 0 << u"Инсталирай"_qs
                               << u"Изберете папка в която да се инсталира програмата"_qs
                               << u"Счетоводство"_qs << u"Сървър"_qs
                               << u"Сървер - създава база данни \r \rКлиент не се създава база "
                                  u"данни. Посочва се път до сървъра. "_qs;
    QTest::newRow("english") << 1 << u"install"_qs << u"the program will be installd in folder: "_qs
                             << u"\u0410ccounting"_qs << u"Server"_qs
                             << u"Server - creates a database \r \rClient does not create a "
                                u"database. A path to the server is specified. "_qs;
    QTest::newRow("russian") << 2 << u"Yстанавливать"_qs
                             << u"Программа уснановит Velmar в следующую папку:"_qs
                             << u"Бухгалтерия"_qs << u"Сервер"_qs
                             << u"Сервер - создает база данных \r \rКлиент - не создает база "
                                u"данных. Указать путь к базе данных. "_qs;
    QTest::newRow("empty-item-is-bulgarian") << 4 << u"Инсталирай"_qs
                                             << u"Изберете папка в която да се инсталира програмата"_qs
                                             << u"Счетоводство"_qs << u"Сървър"_qs
                                             << u"Сървер - създава база данни \r \rКлиент не се "
                                                u"създава база данни. Посочва се път до сървъра. "_qs;
}

void tst_MainVelmarInstall::captions()
{
    QFETCH(int, index);
    QFETCH(QString, button2);
    QFETCH(QString, label1);
    QFETCH(QString, node9);
    QFETCH(QString, server);
    QFETCH(QString, richEdit);

    TForm2 form;
    auto *language = part<QComboBox>(&form, "ComboBoxEx1");
    QCOMPARE(language->count(), 6);
    language->setCurrentIndex(index);
    emit language->activated(index);

    QCOMPARE(shown(part<QPushButton>(&form, "Button2")->text()), button2);
    QCOMPARE(shown(part<QLabel>(&form, "Label1")->text()), label1);
    QCOMPARE(nodeWithId(form, 9)->text(0), node9);
    QCOMPARE(part<QComboBox>(&form, "ComboBox1")->itemText(0), server);
    // The plain text of a rich edit shows CR as a paragraph break.
    QCOMPARE(part<QTextEdit>(&form, "RichEdit2")->toPlainText(),
             QString(richEdit).replace(u'\r', u'\n'));
    // Never translated.
    QCOMPARE(shown(part<QLabel>(&form, "Label4")->text()), u"Версия на Firebird"_qs);
    QCOMPARE(form.windowTitle().endsWith(u" 23.01161047"_qs), true);
}

void tst_MainVelmarInstall::languageKeepsInstallationKind()
{
    TForm2 form;
    form.show();
    auto *kind = part<QComboBox>(&form, "ComboBox1");
    kind->setCurrentIndex(1);
    emit kind->activated(1);
    QVERIFY(part<QLineEdit>(&form, "Edit2")->isVisible());
    auto *language = part<QComboBox>(&form, "ComboBoxEx1");
    language->setCurrentIndex(1);
    emit language->activated(1);
    QCOMPARE(kind->currentIndex(), 1);
    QCOMPARE(kind->currentText(), u"Client"_qs);
}

void tst_MainVelmarInstall::everyShownTextIsTranslated_data()
{
    QTest::addColumn<QList<int>>("languages"); // chosen in turn
    QTest::addColumn<QStringList>("same"); // what shows as in Bulgarian; empty: all of it

    // Never translated: the Firebird version, the design text of the file line, which the
    // worker replaces, the buttons of the pickers and the languages' own names.
    const QStringList untranslated = {u"Label4"_qs, u"Label6"_qs, u"Button3"_qs, u"Button6"_qs,
                                      u"ComboBox2[0]"_qs, u"ComboBoxEx1[0]"_qs,
                                      u"ComboBoxEx1[1]"_qs, u"ComboBoxEx1[2]"_qs};
    QTest::newRow("bulgarian") << QList<int>{0} << QStringList();
    QTest::newRow("english") << QList<int>{1} << untranslated;
    // The Russian set keeps the Bulgarian word of the cancel button; a few words are the same
    // in both languages.
    QTest::newRow("russian") << QList<int>{2}
                             << untranslated + QStringList{u"Button5"_qs, u"ComboBox1[1]"_qs,
                                                           u"TreeView1/4"_qs, u"TreeView1/10"_qs};
    QTest::newRow("back-to-bulgarian") << QList<int>{2, 1, 0} << QStringList();
}

void tst_MainVelmarInstall::everyShownTextIsTranslated()
{
    QFETCH(QList<int>, languages);
    QFETCH(QStringList, same);

    // Every field shown: the client's too.
    TForm2 bulgarianForm;
    choose(bulgarianForm, "ComboBox1", 1);
    bulgarianForm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bulgarianForm));
    const QMap<QString, QString> bulgarian = shownTexts(bulgarianForm);
    bulgarianForm.close();

    TForm2 form;
    choose(form, "ComboBox1", 1);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    for (int language : languages)
        choose(form, "ComboBoxEx1", language);
    const QMap<QString, QString> texts = shownTexts(form);
    const QString tag = QLatin1String(QTest::currentDataTag());
    screenshot(&form, u"form2-texts-settings-%1.png"_qs.arg(tag));
    part<QTabWidget>(&form, "PageControl1")->setCurrentIndex(1);
    screenshot(&form, u"form2-texts-install-%1.png"_qs.arg(tag));

    // The same things are shown, each with a text of its own.
    QCOMPARE(texts.keys(), bulgarian.keys());
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        QVERIFY2(!shown(it.value()).trimmed().isEmpty(), qPrintable(it.key()));
    // The language's own words everywhere but where it has the same.
    if (same.isEmpty()) {
        QCOMPARE(texts, bulgarian);
        return;
    }
    QStringList asInBulgarian;
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        if (it.value() == bulgarian.value(it.key()))
            asInBulgarian << it.key();
    }
    same.sort();
    QCOMPARE(asInBulgarian.join(u", "_qs), same.join(u", "_qs));
}

void tst_MainVelmarInstall::messagesAreInTheLanguageChosen_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("bulgarian") << 0;
    QTest::newRow("english") << 1;
    QTest::newRow("russian") << 2;
}

void tst_MainVelmarInstall::messagesAreInTheLanguageChosen()
{
    QFETCH(int, language);

    QStringList told;
    toldMessages(language, told);
    if (QTest::currentTestFailed())
        return;
    // Words, not only the names put in them.
    const QRegularExpression word(u"\\w\\w"_qs, QRegularExpression::UseUnicodePropertiesOption);
    for (const QString &message : told)
        QVERIFY2(message.contains(word), qPrintable(told.join(u'|')));
    if (language == 0)
        return;
    QStringList bulgarian;
    toldMessages(0, bulgarian);
    if (QTest::currentTestFailed())
        return;
    for (qsizetype i = 0; i < told.size(); ++i)
        QVERIFY2(told[i] != bulgarian.value(i), qPrintable(told[i]));
}

void tst_MainVelmarInstall::toldMessages(int language, QStringList &told)
{
    using namespace InstallTestSupport;
    const QString run = m_dir->filePath(u"run-%1"_qs.arg(language));
    TForm2 form;
    form.show();
    choose(form, "ComboBoxEx1", language);
    auto *folder = part<QLineEdit>(&form, "Edit1");
    auto *install = part<QPushButton>(&form, "Button2");
    // An error box opens with a line of its own and a blank one; what it was asked to tell
    // follows.
    const auto message = [](const QString &box) { return box.section(u'\n', 2); };

    // A client's two fields, left empty in turn.
    {
        choose(form, "ComboBox1", 1);
        BoxWatch boxes;
        part<QLineEdit>(&form, "Edit3")->setText(u" "_qs);
        QTest::mouseClick(install, Qt::LeftButton);
        part<QLineEdit>(&form, "Edit2")->setText(u"10.0.0.5"_qs);
        QTest::mouseClick(install, Qt::LeftButton);
        QCOMPARE(boxes.texts.size(), 2);
        told << boxes.texts;
        choose(form, "ComboBox1", 0);
    }
    // A folder that cannot be made, said before its name.
    {
        useService(closedPort());
        const QString blocker = run + u"/file.txt"_qs;
        QVERIFY(writeFile(blocker, "a file where the folder should go"));
        const QString unmade = QDir::toNativeSeparators(blocker + u"/Velmar 6/"_qs);
        folder->setText(unmade);
        BoxWatch boxes;
        QTest::mouseClick(install, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!form.InstallProgram() && !boxes.texts.isEmpty(), 10000);
        QCOMPARE(boxes.texts.size(), 1);
        told << message(boxes.texts.value(0)).section(unmade, 0, 0);
    }
    // A download: its file line, the question on cancelling it (answered no), and the report
    // when the window is closed during it.
    {
        FaultServer server;
        startStalledRun(form, server, run + u"/target"_qs);
        auto *file = part<QLabel>(&form, "Label6");
        QTRY_VERIFY_WITH_TIMEOUT(file->text().endsWith(u" big.bin"_qs), 10000);
        told << file->text().chopped(8);
        {
            BoxWatch boxes;
            QTest::mouseClick(part<QPushButton>(&form, "Button5"), Qt::LeftButton);
            QCOMPARE(boxes.texts.size(), 1);
            told << boxes.texts.value(0);
        }
        BoxWatch boxes(QString(), mrYes);
        form.close();
        QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), 10000);
        QCOMPARE(boxes.texts.size(), 2);
        QCOMPARE(boxes.texts.value(0), told.last());
        told << message(boxes.texts.value(1)).remove(folder->text());
    }
}

void tst_MainVelmarInstall::shortcutTree_data()
{
    QTest::addColumn<QList<int>>("clicks"); // node ids; negative: right-click; 100+: on text;
                                            // 200+: Space on it; 300+: double click on text
    QTest::addColumn<QList<int>>("checked"); // node ids checked afterwards, root included

    QTest::newRow("as-created") << QList<int>{} << QList<int>{0, 1, 2, 5};
    QTest::newRow("check-one") << QList<int>{12} << QList<int>{0, 1, 2, 12, 5};
    QTest::newRow("uncheck-all-children-unchecks-root")
        << QList<int>{1, 2, 5} << QList<int>{};
    QTest::newRow("root-unchecks-all") << QList<int>{0} << QList<int>{};
    QTest::newRow("root-twice-checks-all")
        << QList<int>{0, 0} << QList<int>{0, 1, 2, 12, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13};
    QTest::newRow("checking-a-child-checks-root") << QList<int>{0, 13} << QList<int>{0, 13};
    QTest::newRow("right-click-only-selects") << QList<int>{-12} << QList<int>{0, 1, 2, 5};
    QTest::newRow("click-on-text-toggles") << QList<int>{112} << QList<int>{0, 1, 2, 12, 5};
    QTest::newRow("space-toggles-the-current-node")
        << QList<int>{212} << QList<int>{0, 1, 2, 12, 5};
    QTest::newRow("space-on-root-unchecks-all") << QList<int>{200} << QList<int>{};
    QTest::newRow("space-twice-on-a-child") << QList<int>{202, 202} << QList<int>{0, 1, 2, 5};
    QTest::newRow("double-click-is-two-clicks") << QList<int>{305} << QList<int>{0, 1, 2, 5};
}

void tst_MainVelmarInstall::shortcutTree()
{
    QFETCH(QList<int>, clicks);
    QFETCH(QList<int>, checked);

    TForm2 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *tree = part<QTreeWidget>(&form, "TreeView1");
    for (int click : clicks) {
        if (click >= 300) {
            // Through the window system, which gives both presses and then the double click.
            const QRect cell = tree->visualItemRect(nodeWithId(form, click - 300));
            const QPoint at(cell.left() + 40, cell.center().y());
            QTest::mouseDClick(form.windowHandle(), Qt::LeftButton, {},
                               tree->viewport()->mapTo(&form, at));
        } else if (click >= 200) {
            tree->setCurrentItem(nodeWithId(form, click - 200));
            QTest::keyClick(tree, Qt::Key_Space);
        } else if (click < 0)
            clickNode(form, -click, Qt::RightButton);
        else if (click >= 100)
            clickNode(form, click - 100, Qt::LeftButton, true);
        else
            clickNode(form, click);
    }
    QCOMPARE(checkedNodes(form), checked);
    if (!clicks.isEmpty()) {
        const int last = std::abs(clicks.last()) % 100;
        QCOMPARE(tree->currentItem(), nodeWithId(form, last));
    }
    // A double click on a caption does not close the node's branch either.
    QVERIFY(nodeWithId(form, 0)->isExpanded());
}

void tst_MainVelmarInstall::rootExpanderOpensAndCloses()
{
    TForm2 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *tree = part<QTreeWidget>(&form, "TreeView1");
    QTreeWidgetItem *root = nodeWithId(form, 0);
    QVERIFY(root->isExpanded());
    const QRect cell = tree->visualItemRect(root);
    const QPoint expander(cell.left() - tree->indentation() / 2, cell.center().y());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, expander);
    QVERIFY(!root->isExpanded());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, expander);
    QVERIFY(root->isExpanded());
    // Opening and closing checks nothing.
    QCOMPARE(form.get_active_shortcuts().bits(), quint16(0x0023));
}

void tst_MainVelmarInstall::selectedStatePictureKeepsItsColours()
{
    TForm2 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *tree = part<QTreeWidget>(&form, "TreeView1");
    tree->setCurrentItem(nodeWithId(form, 12)); // "Хотел", unchecked, now selected
    QCOMPARE(tree->currentItem(), nodeWithId(form, 12));
    QVERIFY(nodeWithId(form, 12)->isSelected());

    // The empty box's inside is drawn in its own colour, not blended with the highlight.
    const QImage box(u":/installer/images/state_unchecked.png"_qs);
    const QRgb inside = box.pixel(box.width() / 2, box.height() / 2);
    const QImage shown = tree->viewport()->grab().toImage();
    const QRect cell = tree->visualItemRect(nodeWithId(form, 12));
    bool found = false;
    for (int x = cell.left(); x < cell.left() + tree->iconSize().width() + 8 && !found; ++x)
        found = shown.pixel(x, cell.center().y()) == inside;
    if (!qEnvironmentVariableIsEmpty("VELMAR_SCREENSHOTS")) {
        form.grab().save(QDir(qEnvironmentVariable("VELMAR_SCREENSHOTS"))
                             .filePath(u"form2-tree-selected.png"_qs));
    }
    QVERIFY2(found, "the selected row's state picture is tinted");
}

void tst_MainVelmarInstall::tabGoesRoundTheSettingsPage_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("order"); // focus after each Tab, from the folder field

    QTest::newRow("server") << 0 << QStringList{u"Button3"_qs,   u"ComboBoxEx1"_qs, u"ComboBox1"_qs,
                                                u"ComboBox2"_qs, u"TreeView1"_qs,   u"Button1"_qs,
                                                u"Button2"_qs,   u"Edit1"_qs};
    QTest::newRow("client") << 1 << QStringList{u"Button3"_qs,   u"ComboBoxEx1"_qs, u"ComboBox1"_qs,
                                                u"ComboBox2"_qs, u"Edit2"_qs,       u"Label10"_qs,
                                                u"Edit3"_qs,     u"Button6"_qs,     u"TreeView1"_qs,
                                                u"Button1"_qs,   u"Button2"_qs,     u"Edit1"_qs};
}

void tst_MainVelmarInstall::tabGoesRoundTheSettingsPage()
{
    QFETCH(int, kind);
    QFETCH(QStringList, order);

    TForm2 form;
    auto *kindBox = part<QComboBox>(&form, "ComboBox1");
    kindBox->setCurrentIndex(kind);
    emit kindBox->activated(kind);
    form.show();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    part<QLineEdit>(&form, "Edit1")->setFocus();
    QStringList reached;
    for (qsizetype i = 0; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                : u"(none)"_qs);
    }
    QCOMPARE(reached, order);
}

void tst_MainVelmarInstall::linkTakesTheKeyboard()
{
    TForm2 form;
    choose(form, "ComboBox1", 1);
    form.show();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto *link = part<QLabel>(&form, "Label10");
    auto *path = part<QLineEdit>(&form, "Edit3");
    const QString x86 = u"C:\\Program Files (x86)\\Velmar Soft\\Velmar 6\\DataBases\\Login.gdb"_qs;
    const QString plain = u"C:\\Program Files\\Velmar Soft\\Velmar 6\\DataBases\\Login.gdb"_qs;
    path->setText(u"D:\\data\\login.gdb"_qs);

    // Reached by Tab from the server field, its focus shown as the link's underline.
    QVERIFY(!link->font().underline());
    part<QLineEdit>(&form, "Edit2")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), link);
    QVERIFY(link->font().underline());
    // Space and Enter switch the path as a click does, and so does its access key.
    QTest::keyClick(link, Qt::Key_Space);
    QCOMPARE(path->text(), x86);
    QTest::keyClick(link, Qt::Key_Return);
    QCOMPARE(path->text(), plain);
    path->setFocus();
    altKey(&form, u'з');
    QCOMPARE(path->text(), x86);
    QCOMPARE(QApplication::focusWidget(), link);
    QTest::keyClick(link, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), path);
    QVERIFY(!link->font().underline());
}

void tst_MainVelmarInstall::enterPressesTheFocusedButton_data()
{
    QTest::addColumn<QString>("focused");
    QTest::addColumn<QString>("effect");

    // The client's server field is empty, so "install" names it in a box.
    QTest::newRow("install") << u"Button2"_qs << u"box"_qs;
    QTest::newRow("cancel") << u"Button1"_qs << u"closed"_qs;
    QTest::newRow("folder-picker") << u"Button3"_qs << u"QFileDialog"_qs;
    QTest::newRow("file-picker") << u"Button6"_qs << u"QFileDialog"_qs;
    // The window has no default button: Enter in a field starts nothing.
    QTest::newRow("folder-field") << u"Edit1"_qs << u"nothing"_qs;
    QTest::newRow("shortcut-tree") << u"TreeView1"_qs << u"nothing"_qs;
}

void tst_MainVelmarInstall::enterPressesTheFocusedButton()
{
    QFETCH(QString, focused);
    QFETCH(QString, effect);

    TForm2 form;
    choose(form, "ComboBox1", 1);
    form.show();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto *target = part<QWidget>(&form, focused.toLatin1().constData());
    target->setFocus(Qt::TabFocusReason);
    BoxWatch boxes;
    QTest::keyClick(target, Qt::Key_Return);

    if (effect == u"box")
        QCOMPARE(boxes.texts, QStringList{installer_texts(lBulgara).msg_enter_server});
    else if (effect == u"QFileDialog")
        QCOMPARE(boxes.texts, QStringList{effect});
    else
        QCOMPARE(boxes.texts, QStringList());
    QCOMPARE(form.isVisible(), effect != u"closed");
    QVERIFY(!form.InstallProgram());
}

void tst_MainVelmarInstall::accessKeysReachTheFields_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("field");

    const std::initializer_list<std::tuple<int, const char16_t *, const char *>> keys = {
        {0, u"п", "Edit1"}, {0, u"е", "ComboBoxEx1"}, {0, u"в", "ComboBox1"},
        {0, u"f", "ComboBox2"}, {0, u"с", "Edit2"}, {0, u"б", "Edit3"},
        {1, u"o", "Edit1"}, {1, u"l", "ComboBoxEx1"}, {1, u"t", "ComboBox1"},
        {1, u"f", "ComboBox2"}, {1, u"s", "Edit2"}, {1, u"d", "Edit3"},
        {2, u"п", "Edit1"}, {2, u"я", "ComboBoxEx1"}, {2, u"т", "ComboBox1"},
        {2, u"f", "ComboBox2"}, {2, u"с", "Edit2"}, {2, u"б", "Edit3"}};
    for (const auto &[language, letter, field] : keys) {
        QTest::addRow("%s-%s", std::array{"bg", "en", "ru"}[language], field)
            << language << QString::fromUtf16(letter) << QString::fromLatin1(field);
    }
}

void tst_MainVelmarInstall::accessKeysReachTheFields()
{
    QFETCH(int, language);
    QFETCH(QString, letter);
    QFETCH(QString, field);

    TForm2 form;
    choose(form, "ComboBoxEx1", language);
    choose(form, "ComboBox1", 1);
    form.show();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    part<QWidget>(&form, "TreeView1")->setFocus();
    altKey(&form, letter.front());
    QCOMPARE(QApplication::focusWidget()->objectName(), field);
}

void tst_MainVelmarInstall::accessKeysAreUniqueOnEachPage()
{
    for (int language : {0, 1, 2}) {
        TForm2 form;
        choose(form, "ComboBoxEx1", language);
        choose(form, "ComboBox1", 1);
        // Every labelled field and every button with a word has its own letter on its page.
        for (const char *name : {"tb_settings", "tb_install"}) {
            auto *page = part<QWidget>(&form, name);
            QStringList keys;
            for (QWidget *widget : page->findChildren<QWidget *>()) {
                QString text;
                if (auto *label = qobject_cast<QLabel *>(widget); label && label->buddy())
                    text = label->text();
                else if (auto *button = qobject_cast<QPushButton *>(widget))
                    text = button->text();
                const auto letter = [](QChar c) { return c.isLetter(); };
                if (!widget->isVisibleTo(page) || std::none_of(text.cbegin(), text.cend(), letter))
                    continue;
                const QString key = QKeySequence::mnemonic(text).toString();
                QVERIFY2(!key.isEmpty(), qPrintable(widget->objectName() + u": "_qs + text));
                QVERIFY2(!keys.contains(key), qPrintable(widget->objectName() + u": "_qs + key));
                keys << key;
            }
            QVERIFY(!keys.isEmpty());
        }
    }
}

void tst_MainVelmarInstall::screenReaderReadsEveryControl_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("page");
    for (const auto &[language, code] : {std::pair{0, "bg"}, {1, "en"}, {2, "ru"}}) {
        for (const char *page : {"tb_settings", "tb_install"})
            QTest::addRow("%s-%s", code, page) << language << QString::fromLatin1(page);
    }
}

void tst_MainVelmarInstall::screenReaderReadsEveryControl()
{
    QFETCH(int, language);
    QFETCH(QString, page);
    TForm2 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    choose(form, "ComboBoxEx1", language);
    choose(form, "ComboBox1", 1); // the client's fields shown too
    auto *pages = part<QTabWidget>(&form, "PageControl1");
    auto *shownPage = pages->findChild<QWidget *>(page);
    pages->setCurrentWidget(shownPage);
    const TInstallerTexts &texts = installer_texts(TLanguage(language));
    const TAccessibleNames &names = accessible_names(TLanguage(language));

    const QStringList problems = ScreenReading::unreadable(&form);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    const QAccessibleInterface *window = QAccessible::queryAccessibleInterface(&form);
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), texts.Caption);

    // The page shown is read by its name; the other, nor anything on it, not at all.
    QSet<QObject *> read;
    for (QAccessibleInterface *part : ScreenReading::parts(&form, true))
        read.insert(part->object());
    QVERIFY(read.contains(shownPage));
    QCOMPARE(QAccessible::queryAccessibleInterface(shownPage)->text(QAccessible::Name),
             page == u"tb_settings" ? names.settings_page : texts.Label5);
    for (int i = 0; i < pages->count(); ++i) {
        if (pages->widget(i) == shownPage)
            continue;
        QVERIFY(!read.contains(pages->widget(i)));
        for (QObject *onIt : pages->widget(i)->findChildren<QObject *>())
            QVERIFY2(!read.contains(onIt), qPrintable(onIt->objectName()));
    }
    if (page != u"tb_settings")
        return;
    // The browse buttons by what they pick, the link as a link.
    const auto nameOf = [&](const char *name) {
        return QAccessible::queryAccessibleInterface(part<QWidget>(&form, name))
            ->text(QAccessible::Name);
    };
    QCOMPARE(nameOf("Button3"), names.Button3);
    QCOMPARE(nameOf("Button6"), names.Button6);
    QCOMPARE(nameOf("TreeView1"), texts.nodes[0]);
    QAccessibleInterface *link =
        QAccessible::queryAccessibleInterface(part<QLabel>(&form, "Label10"));
    QCOMPARE(link->role(), QAccessible::Link);
    QCOMPARE(link->text(QAccessible::Name), shown(texts.Label10));
    // Pressed by a screen reader, it switches the path as a click does.
    auto *path = part<QLineEdit>(&form, "Edit3");
    const QString before = path->text();
    QVERIFY(link->actionInterface());
    link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(path->text() != before);
}

void tst_MainVelmarInstall::screenReaderReadsTheShortcutsTicked()
{
    TForm2 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The ids of the nodes a screen reader reads as ticked, each node checkable.
    const auto readTicks = [&] {
        QList<int> ticked;
        auto *tree = part<QTreeWidget>(&form, "TreeView1");
        for (QAccessibleInterface *read : ScreenReading::parts(tree, true)) {
            if (read->role() != QAccessible::TreeItem)
                continue;
            [&] {
                QVERIFY2(read->state().checkable, qPrintable(read->text(QAccessible::Name)));
            }();
            if (!read->state().checked)
                continue;
            for (QTreeWidgetItemIterator it(tree); *it; ++it) {
                if ((*it)->text(0) == read->text(QAccessible::Name))
                    ticked << (*it)->data(0, Qt::UserRole).toInt();
            }
        }
        return ticked;
    };
    QCOMPARE(readTicks(), checkedNodes(form));
    QCOMPARE(readTicks(), (QList<int>{0, 1, 2, 5}));
    clickNode(form, 12);
    QCOMPARE(readTicks(), (QList<int>{0, 1, 2, 12, 5}));
    for (int id : {1, 2, 12, 5})
        clickNode(form, id);
    QCOMPARE(readTicks(), QList<int>());
    clickNode(form, 0);
    QCOMPARE(readTicks(), checkedNodes(form));
    QCOMPARE(readTicks().size(), 14);
}

void tst_MainVelmarInstall::boxesFollowTheLanguage_data()
{
    QTest::addColumn<QList<int>>("languages"); // chosen in turn
    QTest::addColumn<bool>("ownFile"); // an English question box file beside the program
    QTest::addColumn<QStringList>("question"); // heading, "yes", "no", the window's title
    QTest::addColumn<QStringList>("error");    // heading, the first line, the button

    const QStringList bulgarianQuestion{u"ВЪПРОС"_qs, u"&Да"_qs, u"&Не"_qs, u"Велмар софт"_qs};
    const QStringList bulgarianError{u"ГРЕШКА"_qs, u"ВНИМАНИЕ !!!!"_qs, u"&ДОБРЕ"_qs};
    const QStringList englishError{u"ERROR"_qs, u"ATTENTION !!!!"_qs, u"&OK"_qs};
    QTest::newRow("bulgarian") << QList<int>{0} << false << bulgarianQuestion << bulgarianError;
    QTest::newRow("english")
        << QList<int>{1} << false
        << QStringList{u"QUESTION"_qs, u"&Yes"_qs, u"&No"_qs, u"Velmar soft"_qs} << englishError;
    QTest::newRow("russian")
        << QList<int>{2} << false
        << QStringList{u"ВОПРОС"_qs, u"&Да"_qs, u"&Нет"_qs, u"Велмар софт"_qs}
        << QStringList{u"ОШИБКА"_qs, u"ВНИМАНИЕ !!!!"_qs, u"&ОК"_qs};
    QTest::newRow("back-to-bulgarian")
        << QList<int>{1, 0} << false << bulgarianQuestion << bulgarianError;
    // The file replaces the carried one whole: the title it does not give stays as designed.
    QTest::newRow("file-beside-the-program-wins")
        << QList<int>{1} << true
        << QStringList{u"ASKED"_qs, u"&Sure"_qs, u"N&ever"_qs, u"Велмар софт"_qs} << englishError;
}

void tst_MainVelmarInstall::boxesFollowTheLanguage()
{
    QFETCH(QList<int>, languages);
    QFETCH(bool, ownFile);
    QFETCH(QStringList, question);
    QFETCH(QStringList, error);

    if (ownFile) {
        const QString folder = m_dir->filePath(u"program/Language/en/"_qs);
        QVERIFY(QDir().mkpath(folder));
        ProfileIni ini(folder + u"TfmVsQuestionBox.ini"_qs);
        ini.writeString(u"translate"_qs, u"Button1"_qs, u"&Sure"_qs);
        ini.writeString(u"translate"_qs, u"Button2"_qs, u"N&ever"_qs);
        ini.writeString(u"translate"_qs, u"Texts_question"_qs, u"ASKED"_qs);
        ini.save();
    }
    TForm2 form;
    for (int language : languages)
        choose(form, "ComboBoxEx1", language);
    const TInstallerTexts &texts = installer_texts(TLanguage(languages.last()));
    const QString code = QLatin1String(QTest::currentDataTag());

    // The cancel question and an error, as the window shows them.
    QStringList shownQuestion;
    whenShown([&](QWidget *box) {
        shownQuestion << box->findChild<QLabel *>(u"Label1"_qs)->text()
                      << box->findChild<QPushButton *>(u"Button1"_qs)->text()
                      << box->findChild<QPushButton *>(u"Button2"_qs)->text()
                      << box->windowTitle();
        screenshot(box, u"form2-box-question-%1.png"_qs.arg(code));
    });
    QCOMPARE(show_question_message(texts.msg_confirm_cancel, u"ВЪПРОС"_qs, QString()), 2);
    QStringList shownError;
    whenShown([&](QWidget *box) {
        const QString text = box->findChild<QTextEdit *>(u"RichEdit1"_qs)->toPlainText();
        shownError << box->findChild<QLabel *>(u"Label1"_qs)->text() << text.section(u'\n', 0, 0)
                   << box->findChild<QPushButton *>(u"Button1"_qs)->text();
        screenshot(box, u"form2-box-error-%1.png"_qs.arg(code));
    });
    show_error_message(texts.end_tree_not_fetched.arg(u"Connection refused"_qs), u"ГРЕШКА"_qs);
    QCOMPARE(shownQuestion, question);
    QCOMPARE(shownError, error);
}

void tst_MainVelmarInstall::centredOnItsScreen()
{
    TForm2 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QRect screen = form.screen()->availableGeometry();
    QVERIFY2(qAbs(form.frameGeometry().center().x() - screen.center().x()) <= 1
                 && qAbs(form.frameGeometry().center().y() - screen.center().y()) <= 1,
             qPrintable(u"form at %1,%2"_qs.arg(form.x()).arg(form.y())));
}

void tst_MainVelmarInstall::fitsItsScreen_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QString>("scale");
    QTest::addColumn<QString>("design"); // "kept" at its size, or "scaled" down

    QTest::newRow("1280x1024-at-200-percent") << QSize(1280, 1024) << u"2"_qs << u"scaled"_qs;
    QTest::newRow("640x480-at-100-percent") << QSize(640, 480) << u"1"_qs << u"scaled"_qs;
    QTest::newRow("1920x1080-at-150-percent") << QSize(1920, 1080) << u"1.5"_qs << u"kept"_qs;
}

// A screen of its own is had by running this program again on one: fitsThisScreen.
void tst_MainVelmarInstall::fitsItsScreen()
{
    QFETCH(QSize, screen);
    QFETCH(QString, scale);
    QFETCH(QString, design);

    const QString config = m_dir->filePath(u"screen.json"_qs);
    const QString screens = u"{\"screens\": [{\"name\": \"screen\", \"x\": 0, \"y\": 0, "
                            u"\"width\": %1, \"height\": %2, \"logicalDpi\": 96}]}"_qs;
    QVERIFY(InstallTestSupport::writeFile(
        config, screens.arg(screen.width()).arg(screen.height()).toUtf8()));
    // Names relative to the child's folder: the platform's arguments are split at colons, which
    // a Windows path has; and the child's results go to a file, which Wine keeps where it loses
    // what a redirected standard output says.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_QPA_PLATFORM"_qs, u"offscreen:configfile=screen.json"_qs);
    environment.insert(u"QT_SCALE_FACTOR"_qs, scale);
    environment.insert(u"VELMAR_FIT_CHECK"_qs, design);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setWorkingDirectory(m_dir->path());
    child.start(QCoreApplication::applicationFilePath(),
                {u"fitsThisScreen"_qs, u"-o"_qs, u"fit-check.txt,txt"_qs});
    QVERIFY(child.waitForFinished(60000));
    const QString output =
        QString::fromUtf8(InstallTestSupport::readFile(m_dir->filePath(u"fit-check.txt"_qs)));
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             qPrintable(output));
    QVERIFY2(output.contains(u"PASS   : tst_MainVelmarInstall::fitsThisScreen()"_qs),
             qPrintable(output));
}

void tst_MainVelmarInstall::fitsThisScreen()
{
    const QString design = qEnvironmentVariable("VELMAR_FIT_CHECK");
    if (design.isEmpty())
        QSKIP("run by fitsItsScreen on a screen of its own");
    TForm2 form;
    choose(form, "ComboBox1", 1); // every field shown
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QRect room = form.screen()->availableGeometry();
    const QRect frame = form.frameGeometry();
    QVERIFY2(room.contains(frame), qPrintable(u"%1x%2 in %3x%4"_qs.arg(frame.width())
                                                  .arg(frame.height())
                                                  .arg(room.width())
                                                  .arg(room.height())));
    if (design == u"kept")
        QCOMPARE(form.size(), QSize(734, 457));
    else
        QVERIFY(form.width() < 734);
    // Nothing is cut: every widget shown lies in the window, every label shows its whole text.
    for (QWidget *widget : form.findChildren<QWidget *>()) {
        if (!widget->isVisible() || widget->objectName().isEmpty()
            || widget->objectName().startsWith(u"qt_"_qs))
            continue;
        const QRect placed(widget->mapTo(&form, QPoint(0, 0)), widget->size());
        QVERIFY2(form.rect().contains(placed), qPrintable(widget->objectName()));
        if (auto *label = qobject_cast<QLabel *>(widget); label && label->pixmap().isNull())
            QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->objectName()));
    }
    screenshot(&form, u"form2-fit-%1x%2.png"_qs.arg(room.width()).arg(room.height()));
    // The install button takes its click: the empty server field is named.
    BoxWatch boxes;
    QTest::mouseClick(part<QPushButton>(&form, "Button2"), Qt::LeftButton);
    QCOMPARE(boxes.texts, QStringList{installer_texts(lBulgara).msg_enter_server});
}

void tst_MainVelmarInstall::defaultShortcuts()
{
    TForm2 form;
    QCOMPARE(form.get_active_shortcuts().bits(), quint16(0x0023));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    clickNode(form, 12); // "Хотел": node 12, bit 2
    clickNode(form, 13); // "Отчитане на оборот": node 13, bit 12
    QCOMPARE(form.get_active_shortcuts().bits(), quint16(0x0023 | 1 << 2 | 1 << 12));
}

void tst_MainVelmarInstall::formOffersTheSharedDefaults()
{
    // What the window offers before the user picks is what the unattended installer takes when
    // it is not told.
    TForm2 form;
    QCOMPARE(form.get_active_shortcuts(), default_active_shortcuts());
    QCOMPARE(part<QLineEdit>(&form, "Edit1")->text(), default_install_folder());
    QCOMPARE(part<QLineEdit>(&form, "Edit3")->text(), InstallDefaults::database_path());
}

void tst_MainVelmarInstall::eachShortcutNodeHasItsOwnShortcut()
{
    TForm2 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    clickNode(form, 0); // all off
    QCOMPARE(form.get_active_shortcuts(), TActiveShortCuts());

    // Each node under the root, checked alone, chooses one shortcut, none chosen by another
    // node; together they are the shortcuts the configuration names.
    QList<QTreeWidgetItem *> nodes;
    for (QTreeWidgetItemIterator it(part<QTreeWidget>(&form, "TreeView1")); *it; ++it) {
        if ((*it)->parent())
            nodes << *it;
    }
    quint16 chosen = 0;
    for (QTreeWidgetItem *node : nodes) {
        const int id = node->data(0, Qt::UserRole).toInt();
        clickNode(form, id);
        const quint16 bits = form.get_active_shortcuts().bits();
        QVERIFY2(bits && !(bits & (bits - 1)), qPrintable(node->text(0)));
        QVERIFY2(!(chosen & bits), qPrintable(node->text(0)));
        chosen |= bits;
        clickNode(form, id);
    }
    TActiveShortCuts offered;
    for (TActiveShortCut shortcut : installation_shortcuts())
        offered.insert(shortcut);
    QCOMPARE(chosen, offered.bits());
}

void tst_MainVelmarInstall::shortcutsRoundTripThroughTheTree_data()
{
    QTest::addColumn<quint16>("bits");
    TActiveShortCuts all;
    for (TActiveShortCut shortcut : installation_shortcuts()) {
        QTest::newRow(qPrintable(shortcut_name(shortcut))) << quint16(1u << shortcut);
        all.insert(shortcut);
    }
    QTest::newRow("none") << quint16(0);
    // The two whose nodes' ids are not their bits.
    QTest::newRow("hotel-and-turnover") << quint16(1u << ascHotel | 1u << ascOtchitane_na_oborot);
    QTest::newRow("all") << all.bits();
}

void tst_MainVelmarInstall::shortcutsRoundTripThroughTheTree()
{
    QFETCH(quint16, bits);

    // The nodes of the shortcuts asked for, as the unattended installer's help names them,
    // checked by the person, give back those shortcuts.
    TForm2 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    clickNode(form, 0); // all off
    QSet<int> nodes;
    for (TActiveShortCut shortcut : installation_shortcuts()) {
        if (!(bits >> shortcut & 1u))
            continue;
        const std::optional<int> node = node_of_shortcut(shortcut);
        QVERIFY(node && nodeWithId(form, *node));
        clickNode(form, *node);
        nodes << *node;
    }
    QCOMPARE(form.get_active_shortcuts().bits(), bits);
    // Checked are those nodes, and the root with them.
    if (!nodes.isEmpty())
        nodes << 0;
    const QList<int> checked = checkedNodes(form);
    QCOMPARE(QSet<int>(checked.cbegin(), checked.cend()), nodes);
}

void tst_MainVelmarInstall::defaultDatabasePathSwitch()
{
    TForm2 form;
    form.show();
    auto *path = part<QLineEdit>(&form, "Edit3");
    auto *link = part<QLabel>(&form, "Label10");
    path->setText(u" C:\\Program Files (x86)\\Velmar Soft\\Velmar 6\\DataBases\\Login.gdb "_qs);
    QTest::mouseClick(link, Qt::LeftButton);
    QCOMPARE(path->text(), u"C:\\Program Files\\Velmar Soft\\Velmar 6\\DataBases\\Login.gdb"_qs);
    QTest::mouseClick(link, Qt::LeftButton);
    QCOMPARE(path->text(),
             u"C:\\Program Files (x86)\\Velmar Soft\\Velmar 6\\DataBases\\Login.gdb"_qs);
    path->setText(u"D:\\data\\login.gdb"_qs);
    QTest::mouseClick(link, Qt::LeftButton);
    QCOMPARE(path->text(),
             u"C:\\Program Files (x86)\\Velmar Soft\\Velmar 6\\DataBases\\Login.gdb"_qs);
}

void tst_MainVelmarInstall::clientFieldsChecked_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("expectedCaption");
    QTest::addColumn<QString>("field"); // focused once the box is closed
    QTest::newRow("server-blank")
        << 0 << u"   "_qs << u"C:\\db.gdb"_qs
        << u"Въведете \"Сървър: IP адрес\""_qs << u"ИНФОРМАЦИЯ"_qs << u"Edit2"_qs;
    QTest::newRow("path-blank-english") << 1 << u"10.0.0.5"_qs << u" "_qs
                                        << u"Specify database path"_qs << u"INFORMATION"_qs
                                        << u"Edit3"_qs;
}

void tst_MainVelmarInstall::clientFieldsChecked()
{
    QFETCH(int, language);
    QFETCH(QString, server);
    QFETCH(QString, path);
    QFETCH(QString, message);
    QFETCH(QString, expectedCaption);
    QFETCH(QString, field);

    TForm2 form;
    form.show();
    auto *languageBox = part<QComboBox>(&form, "ComboBoxEx1");
    languageBox->setCurrentIndex(language);
    emit languageBox->activated(language);
    auto *kind = part<QComboBox>(&form, "ComboBox1");
    kind->setCurrentIndex(1);
    emit kind->activated(1);
    part<QLineEdit>(&form, "Edit2")->setText(server);
    part<QLineEdit>(&form, "Edit3")->setText(path);

    QString shown;
    QString caption;
    whenShown([&](QWidget *box) {
        shown = box->findChild<QTextEdit *>(u"RichEdit1"_qs)->toPlainText();
        caption = box->findChild<QLabel *>(u"Label1"_qs)->text();
        QTest::mouseClick(box->findChild<QPushButton *>(u"Button1"_qs), Qt::LeftButton);
    });
    QTest::mouseClick(part<QPushButton>(&form, "Button2"), Qt::LeftButton);
    QCOMPARE(shown, message);
    QCOMPARE(caption, expectedCaption);
    QCOMPARE(part<QTabWidget>(&form, "PageControl1")->currentWidget()->objectName(),
             u"tb_settings"_qs);
    QVERIFY(!form.InstallProgram());
    // The field the box named is there to be filled in.
    QCOMPARE(form.focusWidget(), part<QLineEdit>(&form, field.toLatin1().constData()));
}

void tst_MainVelmarInstall::progressProtocol()
{
    TForm2 form;
    auto *file = part<QProgressBar>(&form, "ProgressBar1");
    auto *overall = part<QProgressBar>(&form, "ProgressBar2");
    auto *label11 = part<QLabel>(&form, "Label11");

    form.progress_message(ProgressCode::OverallMaximum, 200, QString());
    QCOMPARE(overall->maximum(), 200);
    form.progress_message(ProgressCode::OverallPercent, 150, QString());
    QCOMPARE(overall->value(), 150);
    form.progress_message(ProgressCode::FilePercent, 37, QString());
    QCOMPARE(file->value(), 37);
    form.progress_message(ProgressCode::FileText, 0, u"Сваляне на Velmar.exe"_qs);
    QCOMPARE(part<QLabel>(&form, "Label6")->text(), u"Сваляне на Velmar.exe"_qs);
    form.progress_message(ProgressCode::OverallText, 0, u"Почти готово"_qs);
    QCOMPARE(part<QLabel>(&form, "Label5")->text(), u"Почти готово"_qs);
    form.progress_message(ProgressCode::Caption, 0, u"Нов надпис"_qs);
    QCOMPARE(form.windowTitle(), u"Нов надпис"_qs);
    for (int ignored : {0, 10, 1524})
        form.progress_message(ProgressCode(ignored), 99, u"x"_qs);
    QCOMPARE(file->value(), 37);
    QCOMPARE(overall->value(), 150);
    QCOMPARE(form.windowTitle(), u"Нов надпис"_qs);

    // The clock runs between ClockStart and ClockStop, in Bulgarian whatever the language.
    form.progress_message(ProgressCode::ClockStart, 0, QString());
    QTRY_VERIFY_WITH_TIMEOUT(label11->text().contains(
                                 QRegularExpression(u"^Изминало време 00:00:0\\d$"_qs)),
                             3000);
    form.progress_message(ProgressCode::ClockStop, 0, QString());
    const QString stopped = label11->text();
    QTest::qWait(1200);
    QCOMPARE(label11->text(), stopped);

    whenShown([](QWidget *box) {
        QCOMPARE(box->findChild<QLabel *>(u"Label1"_qs)->text(), u"ГРЕШКА"_qs);
        QTest::mouseClick(box->findChild<QPushButton *>(u"Button1"_qs), Qt::LeftButton);
    });
    form.progress_message(ProgressCode::Error, 0, u"Грешка при сваляне"_qs);
}

void tst_MainVelmarInstall::installation_data()
{
    QTest::addColumn<bool>("client");
    QTest::addColumn<int>("language");
    QTest::newRow("server-bulgarian") << false << 0;
    QTest::newRow("client-russian") << true << 2;
}

void tst_MainVelmarInstall::installation()
{
    QFETCH(bool, client);
    QFETCH(int, language);

    const QString suite = m_dir->filePath(u"suite"_qs);
    QCOMPARE(SuiteTree::write(suite), QString());
    const auto mirror = ServerProcess::mirror(suite);
    QVERIFY2(mirror->isReady(), qPrintable(mirror->output()));
    useService(mirror->url());

    TForm2 form;
    form.show();
    const QString folder = m_dir->filePath(u"Velmar 6"_qs); // no trailing separator typed
    part<QLineEdit>(&form, "Edit1")->setText(folder);
    auto *languageBox = part<QComboBox>(&form, "ComboBoxEx1");
    languageBox->setCurrentIndex(language);
    emit languageBox->activated(language);
    if (client) {
        auto *kind = part<QComboBox>(&form, "ComboBox1");
        kind->setCurrentIndex(1);
        emit kind->activated(1);
        part<QLineEdit>(&form, "Edit2")->setText(u" 192.168.1.10"_qs);
        part<QLineEdit>(&form, "Edit3")->setText(u"D:\\Velmar\\login.gdb"_qs);
    }
    clickNode(form, 1); // "Програма Велмар" off
    const QString logFile = QDir::toNativeSeparators(m_dir->filePath(u"install.log"_qs));
    form.set_log(std::make_unique<InstallLog>(logFile));
    BoxWatch boxes;
    installAndWait(form);
    QCOMPARE(part<QLineEdit>(&form, "Edit1")->text(), folder + QDir::separator());
    // Installed; the re-installer, which this tree lacks, is named in the suite's box, with
    // the log's place, and what started the installer hears of it as of a failure.
    QCOMPARE(form.exit_status(), ExitStatus::Failed);
    QCOMPARE(boxes.texts.size(), 1);
    const QString reinstaller = folder + QDir::separator() + u"reInstall_firebird.exe"_qs;
    const TInstallerTexts &texts = installer_texts(TLanguage(language));
    QVERIFY2(boxes.texts.value(0).endsWith(texts.reinstaller_missing.arg(reinstaller) + u"\n\n"_qs
                                           + texts.log_place.arg(logFile)),
             qPrintable(boxes.texts.value(0)));

    // The log tells the run from what it was asked to its end, as the unattended installer's
    // does, in English whatever the window's language.
    const QStringList logged = loggedSteps(logFile);
    const QString asked = logged.value(0);
    QVERIFY2(asked.startsWith(u"Installing into %1: language %2, %3, shortcuts: "_qs.arg(
                 folder + QDir::separator(), client ? u"ru"_qs : u"bg"_qs,
                 client ? u"client of  192.168.1.10:D:\\Velmar\\login.gdb"_qs : u"server"_qs)),
             qPrintable(asked));
    QVERIFY2(asked.contains(u"ascProdajbi"_qs) && !asked.contains(u"ascProgramaVelmar"_qs),
             qPrintable(asked));
    QVERIFY2(logged.value(1).startsWith(u"Service: "_qs + mirror->url().toString()),
             qPrintable(logged.value(1)));
    QVERIFY(logged.contains(u"Received %1midas.dll: %2 bytes, 0 retries."_qs.arg(
        folder + QDir::separator(), QString::number(QFile(suite + u"/midas.dll"_qs).size()))));
    QCOMPARE(logged.mid(logged.size() - 2),
             (QStringList{u"The re-installer %1 did not come with the tree: not started."_qs.arg(
                              reinstaller),
                          u"Finished: Installed; exit status %1."_qs.arg(ExitStatus::Failed)}));

    // The tree, byte for byte, with the login database under its drawn name.
    QString loginName;
    const QString difference = SuiteTree::compare(suite, folder, 2, &loginName);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QCOMPARE(ProfileIni::read(folder + u"/Language/information.ini"_qs, u"settings"_qs,
                              u"language"_qs),
             QStringList({u"Български"_qs, u"English"_qs, u"Русский"_qs}).at(language));

    // The configuration, key by key.
    // The address is passed untrimmed; reading the INI file drops the blank again.
    const QString loginDb = client ? u"192.168.1.10:D:\\Velmar\\login.gdb"_qs
                                   : folder + QDir::separator() + u"DataBases"_qs
                                         + QDir::separator() + loginName.section(u'/', -1);
    for (const QString &file : {u"VelmarStart_.ini"_qs, u"VelmarStart.ini"_qs}) {
        const ProfileIni ini(folder + u'/' + file);
        QCOMPARE(ini.readString(u"Settings"_qs, u"LoginDB_1"_qs), loginDb);
        QCOMPARE(ini.readString(u"Settings"_qs, u"LoginDB"_qs), loginDb);
        QCOMPARE(ini.readString(u"Settings"_qs, u"ActiveServer"_qs), u"1"_qs);
    }
    const ProfileIni start(folder + u"/VelmarStart.ini"_qs);
    QCOMPARE(start.readString(u"Settings"_qs, u"set_desktop_icons"_qs), u"1"_qs);
    QCOMPARE(start.readString(u"Settings"_qs, u"Show"_qs), u"0"_qs);
    QCOMPARE(start.readString(u"installation"_qs, u"ascProgramaVelmar"_qs), u"0"_qs);
    QCOMPARE(start.readString(u"installation"_qs, u"ascProdajbi"_qs), u"1"_qs);
    QCOMPARE(start.readString(u"installation"_qs, u"ascDirektna_vryzka"_qs), u"1"_qs);
    QCOMPARE(start.readString(u"installation"_qs, u"ascHotel"_qs), u"0"_qs);
    QVERIFY(!start.containsKey(u"installation"_qs, u"ascProverkaNaDocumenti"_qs));
    QCOMPARE(ProfileIni::read(m_dir->filePath(u"program/velmarsoft.conf"_qs), u"Configuration"_qs,
                              u"Firebird_version"_qs),
             u"2"_qs);
    // The runtime library went to the system folder (a setting, but on Windows).
    QCOMPARE(QFile(system_folder() + u"midas.dll"_qs).size(),
             QFile(suite + u"/midas.dll"_qs).size());
}

void tst_MainVelmarInstall::handsOverToReinstaller()
{
#ifdef Q_OS_UNIX
    if (geteuid() != 0)
        QSKIP("starting a program with \"runas\" asks for rights unless already root");
#endif
    const QString suite = m_dir->filePath(u"suite"_qs);
    QCOMPARE(SuiteTree::write(suite), QString());
    const auto mirror = ServerProcess::mirror(suite);
    QVERIFY2(mirror->isReady(), qPrintable(mirror->output()));
    useService(mirror->url());

    // A stand-in re-installer (recorder.cpp) that notes its working folder and arguments.
    const QString folder =
        QDir::toNativeSeparators(m_dir->filePath(u"Velmar 6"_qs)) + QDir::separator();
    const QString reinstaller = folder + u"reInstall_firebird.exe"_qs;
    const QString log = m_dir->filePath(u"handover.txt"_qs);
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::copy(QStringLiteral(VELMAR_RECORDER_PROGRAM), reinstaller));
    QFile::setPermissions(reinstaller, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("VELMAR_RECORDER_LOG", QDir::toNativeSeparators(log).toLocal8Bit());

    TForm2 form;
    form.show();
    part<QLineEdit>(&form, "Edit1")->setText(folder);
    BoxWatch boxes;
    installAndWait(form);
    QCOMPARE(boxes.texts, QStringList());
    QCOMPARE(form.exit_status(), ExitStatus::Installed);
    QFile handover(log);
    QTRY_VERIFY_WITH_TIMEOUT(handover.exists() && handover.size() > 0, 10000);
    QVERIFY(handover.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(handover.readAll()).trimmed(),
             QDir(folder).canonicalPath() + u" <1000>"_qs);
}

void tst_MainVelmarInstall::serviceUnreachable()
{
    useService(InstallTestSupport::closedPort());

    TForm2 form;
    form.show();
    const QString folder = m_dir->filePath(u"target"_qs);
    part<QLineEdit>(&form, "Edit1")->setText(folder);
    const QString logFile = QDir::toNativeSeparators(m_dir->filePath(u"install.log"_qs));
    form.set_log(std::make_unique<InstallLog>(logFile));
    BoxWatch boxes(u"form2-unreachable.png"_qs);
    installAndWait(form);
    // Told, in the suite's error box, and no hand-over.
    QCOMPARE(boxes.headings, QStringList{u"ГРЕШКА"_qs});
    const QString told = boxes.texts.value(0).section(u'\n', 2);
    QVERIFY2(told.startsWith(installer_texts(lBulgara).end_tree_not_fetched.arg(QString())),
             qPrintable(told));
    QVERIFY(told.size() > installer_texts(lBulgara).end_tree_not_fetched.arg(QString()).size());
    // With what to try, and the first page again with every choice kept.
    QVERIFY2(told.endsWith(installer_texts(lBulgara).try_service_address.arg(
                               QDir::toNativeSeparators(
                                   m_dir->filePath(u"program/velmar_install.ini"_qs)))
                           + u"\n\n"_qs + installer_texts(lBulgara).log_place.arg(logFile)),
             qPrintable(told));
    // The log ends with how the run ended.
    const QString ended = loggedSteps(logFile).value(loggedSteps(logFile).size() - 1);
    QVERIFY2(ended.startsWith(u"Finished: TreeNotFetched ("_qs)
                 && ended.endsWith(u"; exit status %1."_qs.arg(ExitStatus::Failed)),
             qPrintable(ended));
    QVERIFY(form.isVisible());
    QCOMPARE(part<QLineEdit>(&form, "Edit1")->text(), folder + QDir::separator());
    QCOMPARE(form.exit_status(), ExitStatus::Failed);
    // Nothing came: the bars stayed empty, and the file line kept its design value.
    QCOMPARE(part<QProgressBar>(&form, "ProgressBar1")->value(), 0);
    QCOMPARE(part<QProgressBar>(&form, "ProgressBar2")->value(), 0);
    QCOMPARE(part<QLabel>(&form, "Label6")->text(), u"Сваляне на login.gdb"_qs);
    // The folder the run made, empty, goes again.
    QVERIFY(!QFileInfo::exists(folder));
}

void tst_MainVelmarInstall::proxyLoginIsAskedFor_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("answers"); // to each box in turn: right, wrong or cancel
    QTest::addColumn<bool>("installed");

    QTest::newRow("bulgarian-right-login") << 0 << QStringList{u"right"_qs} << true;
    QTest::newRow("english-wrong-then-right") << 1 << QStringList{u"wrong"_qs, u"right"_qs} << true;
    QTest::newRow("russian-cancelled") << 2 << QStringList{u"cancel"_qs} << false;
    QTest::newRow("wrong-every-time") << 0 << QStringList(MaxProxyLoginAsks, u"wrong"_qs) << false;
}

void tst_MainVelmarInstall::proxyLoginIsAskedFor()
{
    QFETCH(int, language);
    QFETCH(QStringList, answers);
    QFETCH(bool, installed);

    const QString suite = m_dir->filePath(u"suite"_qs);
    QCOMPARE(SuiteTree::write(suite), QString());
    const auto mirror = ServerProcess::mirror(suite);
    QVERIFY2(mirror->isReady(), qPrintable(mirror->output()));
    const TestProxy proxy;
    QVERIFY2(proxy.isReady(), qPrintable(proxy.failure()));
    useService(mirror->url());
    ProfileIni::write(m_dir->filePath(u"program/velmar_install.ini"_qs), u"liveupdate"_qs,
                      u"proxy"_qs, proxy.url().toString());

    TForm2 form;
    form.show();
    auto *languageBox = part<QComboBox>(&form, "ComboBoxEx1");
    languageBox->setCurrentIndex(language);
    emit languageBox->activated(language);
    const QString folder = m_dir->filePath(u"target"_qs);
    part<QLineEdit>(&form, "Edit1")->setText(folder);

    const TInstallerTexts &texts = installer_texts(TLanguage(language));
    QStringList asked; // the first line of each box
    QString ended;     // the box at the end
    const auto noteEnd = [&ended](QWidget *box) {
        ended = box->findChild<QTextEdit *>(u"RichEdit1"_qs)->toPlainText();
    };
    std::function<void(QWidget *)> answer = [&](QWidget *box) {
        // Nothing has come yet, and the bars say so, not the form's design position.
        QCOMPARE(part<QProgressBar>(&form, "ProgressBar2")->value(), 0);
        QCOMPARE(part<QProgressBar>(&form, "ProgressBar1")->value(), 0);
        QCOMPARE(box->findChild<QLabel *>(u"Label1"_qs)->text(), texts.proxy_login_heading);
        QCOMPARE(box->findChild<QLabel *>(u"Label2"_qs)->text(), texts.proxy_user);
        QCOMPARE(box->findChild<QPushButton *>(u"Button1"_qs)->text(), texts.proxy_log_in);
        asked << box->findChild<QTextEdit *>(u"RichEdit1"_qs)->toPlainText().section(u'\n', 0, 0);
        const QString shots = qEnvironmentVariable("VELMAR_SCREENSHOTS");
        const QString given = answers.value(asked.size() - 1);
        if (given == u"cancel") {
            whenShown(noteEnd);
            QTest::mouseClick(box->findChild<QPushButton *>(u"Button2"_qs), Qt::LeftButton);
            return;
        }
        auto *user = box->findChild<QLineEdit *>(u"Edit1"_qs);
        auto *password = box->findChild<QLineEdit *>(u"Edit2"_qs);
        // The user given before is offered again.
        QCOMPARE(user->text(), asked.size() > 1 ? QLatin1String(TestProxy::User) : QString());
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        user->setText(QLatin1String(TestProxy::User));
        QTest::keyClicks(password, given == u"right" ? QLatin1String(TestProxy::Password)
                                                     : QLatin1String("guess"));
        if (!shots.isEmpty())
            box->grab().save(QDir(shots).filePath(
                u"login-box-%1.png"_qs.arg(QLatin1String(QTest::currentDataTag()))));
        if (asked.size() < answers.size())
            whenShown(answer);
        else
            whenShown(noteEnd);
        QTest::keyClick(password, Qt::Key_Return);
    };
    whenShown(answer);
    installAndWait(form);

    QString expected = texts.proxy_login_needed.arg(proxy.url().toString());
    QStringList boxes{expected};
    for (qsizetype i = 1; i < answers.size(); ++i)
        boxes << texts.proxy_login_refused.arg(proxy.url().toString());
    QCOMPARE(asked, boxes);
    // Each box names the proxy that asks.
    for (const QString &line : asked)
        QVERIFY2(line.contains(proxy.url().toString()), qPrintable(line));
    const QString difference = SuiteTree::compare(suite, folder, 2);
    QVERIFY2(difference.isEmpty() == installed, qPrintable(difference));
    // The end is told in the language chosen: the missing re-installer, or the failure.
    const QString told = installed ? texts.reinstaller_missing.section(u'%', 0, 0)
                                   : texts.end_tree_not_fetched.arg(QString());
    QVERIFY2(ended.contains(told), qPrintable(ended));
    // Either is a failure told in a box. A login not given says what to try, and the first page
    // is back to try it.
    QCOMPARE(form.exit_status(), ExitStatus::Failed);
    if (!installed) {
        QVERIFY2(ended.endsWith(texts.try_proxy_login), qPrintable(ended));
        QVERIFY(form.isVisible());
    }
}

void tst_MainVelmarInstall::untrustedTreeIsToldOnce_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<bool>("fromMachineName"); // else from 127.0.0.1
    QTest::addColumn<bool>("allowed");         // allow_insecure=1
    QTest::addColumn<bool>("told");
    QTest::addColumn<QString>("heading"); // of the one box shown at the end

    QTest::newRow("bulgarian") << 0 << true << false << true << u"ИНФОРМАЦИЯ"_qs;
    QTest::newRow("english") << 1 << true << false << true << u"INFORMATION"_qs;
    QTest::newRow("russian") << 2 << true << false << true << u"ИНФОРМАЦИЯ"_qs;
    // The hand-over goes on, and finds no re-installer in this tree.
    QTest::newRow("allowed-by-the-site") << 0 << true << true << false << u"ГРЕШКА"_qs;
    QTest::newRow("this-machine") << 0 << false << false << false << u"ГРЕШКА"_qs;
}

void tst_MainVelmarInstall::untrustedTreeIsToldOnce()
{
    QFETCH(int, language);
    QFETCH(bool, fromMachineName);
    QFETCH(bool, allowed);
    QFETCH(bool, told);
    QFETCH(QString, heading);

    const QString suite = m_dir->filePath(u"suite"_qs);
    QCOMPARE(SuiteTree::write(suite), QString());
    const auto mirror = ServerProcess::mirror(suite);
    QVERIFY2(mirror->isReady(), qPrintable(mirror->output()));
    const QUrl url = fromMachineName ? InstallTestSupport::byMachineName(mirror->url())
                                     : mirror->url();
    if (url.isEmpty())
        QSKIP("this machine's name does not lead to 127.0.0.1");
    useService(url);
    if (allowed) {
        ProfileIni::write(m_dir->filePath(u"program/velmar_install.ini"_qs), u"liveupdate"_qs,
                          u"allow_insecure"_qs, u"1"_qs);
    }

    TForm2 form;
    form.show();
    auto *languageBox = part<QComboBox>(&form, "ComboBoxEx1");
    languageBox->setCurrentIndex(language);
    emit languageBox->activated(language);
    part<QLineEdit>(&form, "Edit1")->setText(m_dir->filePath(u"target"_qs));
    BoxWatch boxes(u"form2-untrusted-%1.png"_qs.arg(QLatin1String(QTest::currentDataTag())));
    installAndWait(form);
    const QString text = installer_texts(TLanguage(language)).msg_downloaded_code_not_run;
    QCOMPARE(boxes.texts.size(), 1);
    QCOMPARE(boxes.texts.value(0) == text, told);
    QCOMPARE(boxes.headings, QStringList{heading});
    QVERIFY(text.contains(u"velmar_install.ini [liveupdate] allow_insecure=1"_qs));
}

void tst_MainVelmarInstall::folderCannotBeCreated()
{
    const QString blocker = m_dir->filePath(u"file.txt"_qs);
    QVERIFY(InstallTestSupport::writeFile(blocker, "a file where the folder should go"));
    useService(QUrl(u"http://127.0.0.1:9/"_qs));

    // In English, for a client, with a shortcut more: all of it is still there afterwards.
    TForm2 form;
    form.show();
    choose(form, "ComboBoxEx1", 1);
    choose(form, "ComboBox1", 1);
    part<QLineEdit>(&form, "Edit2")->setText(u"10.0.0.5"_qs);
    part<QLineEdit>(&form, "Edit3")->setText(u"D:\\Velmar\\login.gdb"_qs);
    clickNode(form, 12);
    const QString folder = QDir::toNativeSeparators(blocker + u"/Velmar 6/"_qs);
    part<QLineEdit>(&form, "Edit1")->setText(folder);
    QString heading;
    QString shown;
    whenShown([&](QWidget *box) {
        heading = box->findChild<QLabel *>(u"Label1"_qs)->text();
        shown = box->findChild<QTextEdit *>(u"RichEdit1"_qs)->toPlainText();
        QTest::mouseClick(box->findChild<QPushButton *>(u"Button1"_qs), Qt::LeftButton);
    });
    QTest::mouseClick(part<QPushButton>(&form, "Button2"), Qt::LeftButton);
    auto *pages = part<QTabWidget>(&form, "PageControl1");
    QTRY_VERIFY_WITH_TIMEOUT(!form.InstallProgram() && pages->currentWidget()->objectName()
                                                           == u"tb_settings",
                             10000);

    // Why, in the system's words after the folder.
    QCOMPARE(heading, u"ERROR"_qs);
    QVERIFY2(shown.contains(u"Folder could not be created "_qs + folder + u": "_qs),
             qPrintable(shown));
    QVERIFY(!shown.endsWith(folder + u": "_qs));
    // Back on the settings page, to mend the folder and try again.
    QVERIFY(form.isVisible());
    QCOMPARE(form.focusWidget(), part<QLineEdit>(&form, "Edit1"));
    QCOMPARE(part<QLineEdit>(&form, "Edit1")->text(), folder);
    QCOMPARE(part<QComboBox>(&form, "ComboBoxEx1")->currentIndex(), 1);
    QCOMPARE(part<QComboBox>(&form, "ComboBox1")->currentIndex(), 1);
    QCOMPARE(part<QLineEdit>(&form, "Edit2")->text(), u"10.0.0.5"_qs);
    QCOMPARE(part<QLineEdit>(&form, "Edit3")->text(), u"D:\\Velmar\\login.gdb"_qs);
    QCOMPARE(form.get_active_shortcuts().bits(), quint16(0x0023 | 1 << 2));
    QCOMPARE(shown.count(u"Folder could not be created"_qs), 1);
}

void tst_MainVelmarInstall::updateIsAsked_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("version"); // the suite's, as the record names it
    QTest::addColumn<bool>("closed");     // the box closed by its title bar, else answered no
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("made"); // the date, as the language writes it

    QTest::newRow("bulgarian-no") << 0 << u"6.0"_qs << false << u"ВЪПРОС"_qs << u"16.01.24 г."_qs;
    QTest::newRow("english-closed") << 1 << u"6.0"_qs << true << u"QUESTION"_qs << u"16/01/2024"_qs;
    QTest::newRow("russian-no-version")
        << 2 << QString() << false << u"ВОПРОС"_qs << u"16.01.2024"_qs;
}

void tst_MainVelmarInstall::updateIsAsked()
{
    QFETCH(int, language);
    QFETCH(QString, version);
    QFETCH(bool, closed);
    QFETCH(QString, heading);
    QFETCH(QString, made);

    // An installation made in Russian, as a server.
    const QString folder =
        QDir::toNativeSeparators(m_dir->filePath(u"Velmar 6"_qs)) + QDir::separator();
    InstallRecord record;
    record.written = QDateTime(QDate(2024, 1, 16), QTime(10, 0), Qt::UTC);
    record.version = version;
    record.choices.language = u"ru"_qs;
    record.choices.mode = u"server"_qs;
    record.choices.firebird_version = 2;
    QVERIFY(InstallTestSupport::writeInstallation(folder, {{u"a.txt"_qs, "alpha"}}, record));
    const QByteArray recorded = InstallTestSupport::readFile(folder + InstallRecord::FileName);
    // Nothing is to be asked of the service.
    FaultServer server;
    useService(server.url());

    // Other choices on the form, with the folder typed without its separator.
    TForm2 form;
    form.show();
    choose(form, "ComboBoxEx1", language);
    choose(form, "ComboBox1", 1);
    part<QLineEdit>(&form, "Edit2")->setText(u"10.0.0.5"_qs);
    part<QLineEdit>(&form, "Edit3")->setText(u"D:\\Velmar\\login.gdb"_qs);
    clickNode(form, 12);
    part<QLineEdit>(&form, "Edit1")->setText(folder.chopped(1));
    const QString logFile = m_dir->filePath(u"install.log"_qs);
    form.set_log(std::make_unique<InstallLog>(logFile));
    const QString tag = QLatin1String(QTest::currentDataTag());
    QStringList shownBox;
    QStringList unread;
    whenShown([&](QWidget *box) {
        auto *afresh = box->findChild<QPushButton *>(u"Button3"_qs);
        shownBox << box->findChild<QLabel *>(u"Label1"_qs)->text()
                 << box->findChild<QTextEdit *>(u"RichEdit1"_qs)->toPlainText()
                 << (afresh->isVisible() ? afresh->text() : QString());
        unread = ScreenReading::unreadable(box);
        screenshot(box, u"form2-box-update-%1.png"_qs.arg(tag));
        if (closed)
            box->windowHandle()->close();
        else
            QTest::mouseClick(box->findChild<QPushButton *>(u"Button2"_qs), Qt::LeftButton);
    });
    QTest::mouseClick(part<QPushButton>(&form, "Button2"), Qt::LeftButton);

    // The installation is named with its version and the day it was made; an update takes the
    // choices it was made with, which the question says.
    const TInstallerTexts &texts = installer_texts(TLanguage(language));
    const QString named = version.isEmpty() ? QString() : texts.update_version.arg(version);
    QCOMPARE(shownBox, (QStringList{heading, texts.update_question.arg(folder, named, made),
                                    texts.update_afresh}));
    QVERIFY2(unread.isEmpty(), qPrintable(unread.join(u'\n')));
    // Back on the settings page with every choice kept; nothing asked, run or logged.
    QCOMPARE(part<QTabWidget>(&form, "PageControl1")->currentWidget()->objectName(),
             u"tb_settings"_qs);
    QVERIFY(!form.InstallProgram());
    QCOMPARE(form.focusWidget(), part<QLineEdit>(&form, "Edit1"));
    QCOMPARE(part<QLineEdit>(&form, "Edit1")->text(), folder);
    QCOMPARE(part<QComboBox>(&form, "ComboBoxEx1")->currentIndex(), language);
    QCOMPARE(part<QComboBox>(&form, "ComboBox1")->currentIndex(), 1);
    QCOMPARE(part<QLineEdit>(&form, "Edit2")->text(), u"10.0.0.5"_qs);
    QCOMPARE(part<QLineEdit>(&form, "Edit3")->text(), u"D:\\Velmar\\login.gdb"_qs);
    QCOMPARE(form.get_active_shortcuts().bits(), quint16(0x0023 | 1 << 2));
    QTest::qWait(100);
    QCOMPARE(server.requests().size(), 0);
    QCOMPARE(loggedSteps(logFile), QStringList());
    QCOMPARE(InstallTestSupport::readFile(folder + InstallRecord::FileName), recorded);
    QCOMPARE(form.exit_status(), ExitStatus::Cancelled);
}

void tst_MainVelmarInstall::aFolderWithAnInstallation_data()
{
    QTest::addColumn<int>("answer"); // to the question
    QTest::newRow("yes-updates") << int(mrYes);
    QTest::newRow("afresh-installs-anew") << int(mrIgnore);
}

void tst_MainVelmarInstall::aFolderWithAnInstallation()
{
    QFETCH(int, answer);

    const QString suite = m_dir->filePath(u"suite"_qs);
    QCOMPARE(SuiteTree::write(suite), QString());
    const QString folder =
        QDir::toNativeSeparators(m_dir->filePath(u"Velmar 6"_qs)) + QDir::separator();
    const QString logFile = QDir::toNativeSeparators(m_dir->filePath(u"install.log"_qs));
    // Serves the suite as it is now and installs it into the folder from a window in `language`,
    // as a client or a server; the boxes shown are answered with `answered`.
    std::unique_ptr<ServerProcess> mirror;
    QStringList told;
    int status = ExitStatus::Installed;
    QString heading; // of the install page, as the run ended
    QString numbers; // under its bars
    const auto install = [&](int language, bool client, int answered) {
        // One mirror at a time: the runner's, under Wine, serves what the last one made.
        mirror.reset();
        mirror = ServerProcess::mirror(suite);
        QVERIFY2(mirror->isReady(), qPrintable(mirror->output()));
        useService(mirror->url());
        TForm2 form;
        form.show();
        choose(form, "ComboBoxEx1", language);
        if (client) {
            choose(form, "ComboBox1", 1);
            part<QLineEdit>(&form, "Edit2")->setText(u"192.168.1.10"_qs);
            part<QLineEdit>(&form, "Edit3")->setText(u"D:\\Velmar\\login.gdb"_qs);
        }
        part<QLineEdit>(&form, "Edit1")->setText(folder);
        form.set_log(std::make_unique<InstallLog>(logFile));
        BoxWatch boxes(QString(), answered);
        installAndWait(form);
        QVERIFY(!form.isVisible());
        heading = part<QLabel>(&form, "Label5")->text();
        numbers = part<QLabel>(&form, "Label12")->text();
        QCOMPARE(part<QWidget>(&form, "tb_install")->accessibleName(), heading);
        told = boxes.texts;
        status = form.exit_status();
    };
    install(2, true, mrOk); // in Russian, as a client
    QVERIFY(!QTest::currentTestFailed());
    const QStringList installing = loggedSteps(logFile);
    const auto received = [](const QStringList &lines) {
        return lines.filter(QRegularExpression(u"^Received "_qs)).size();
    };
    // The service changes a file within its length; then, into the same folder, in English as a
    // server.
    QByteArray bytes = InstallTestSupport::readFile(suite + u"/B.bin"_qs);
    bytes[7] = char(bytes[7] ^ 1);
    QVERIFY(InstallTestSupport::writeFile(suite + u"/B.bin"_qs, bytes));
    install(1, false, answer);
    QVERIFY(!QTest::currentTestFailed());

    // Asked first; then the end of the run (the re-installer this tree lacks).
    QCOMPARE(told.size(), 2);
    QVERIFY2(
        told.value(0).startsWith(installer_texts(lEnglish).update_question.section(u'%', 0, 0)),
        qPrintable(told.value(0)));
    QCOMPARE(status, ExitStatus::Failed);
    const QStringList run = loggedSteps(logFile).mid(installing.size());
    const std::optional<InstallRecord> record = InstallRecord::read(folder);
    QVERIFY(record);
    QCOMPARE(InstallTestSupport::readFile(folder + u"B.bin"_qs), bytes);
    if (answer == mrYes) {
        // Only what changed came, with the installation's own choices.
        QCOMPARE(
            run.value(0),
            u"Updating the installation in %1 with the choices it was made with."_qs.arg(folder));
        QVERIFY2(received(run) < received(installing),
                 qPrintable(u"%1 of %2"_qs.arg(received(run)).arg(received(installing))));
        QVERIFY(run.contains(u"Received %1B.bin: 300001 bytes, 0 retries."_qs.arg(folder)));
        QCOMPARE(heading, installer_texts(lEnglish).update_heading);
        // What came is counted whole, however quickly the last of it came.
        QVERIFY2(numbers.contains(u"0.3 of 0.3 MB"_qs), qPrintable(numbers));
        QCOMPARE(record->choices.language, u"ru"_qs);
        QCOMPARE(record->choices.mode, u"client"_qs);
        QCOMPARE(record->choices.server, u"192.168.1.10"_qs);
        QCOMPARE(ProfileIni::read(folder + u"Language/information.ini"_qs, u"settings"_qs,
                                  u"language"_qs),
                 u"Русский"_qs);
    } else {
        // Anew, with the form's choices: every file again.
        QVERIFY2(run.value(0).startsWith(
                     u"Installing into %1: language en, server, shortcuts: "_qs.arg(folder)),
                 qPrintable(run.value(0)));
        QCOMPARE(received(run), received(installing));
        QCOMPARE(heading, installer_texts(lEnglish).Label5);
        QCOMPARE(record->choices.language, u"en"_qs);
        QCOMPARE(record->choices.mode, u"server"_qs);
        QCOMPARE(ProfileIni::read(folder + u"Language/information.ini"_qs, u"settings"_qs,
                                  u"language"_qs),
                 u"English"_qs);
    }
    QCOMPARE(run.constLast(), u"Finished: Installed; exit status %1."_qs.arg(ExitStatus::Failed));
}

void tst_MainVelmarInstall::unreadableRecordIsTold()
{
    const QString folder =
        QDir::toNativeSeparators(m_dir->filePath(u"Velmar 6"_qs)) + QDir::separator();
    QVERIFY(InstallTestSupport::writeFile(folder + InstallRecord::FileName, "not a record"));
    FaultServer server;
    useService(server.url());

    TForm2 form;
    form.show();
    choose(form, "ComboBoxEx1", 1);
    part<QLineEdit>(&form, "Edit1")->setText(folder);
    BoxWatch boxes(u"form2-box-record-unreadable.png"_qs);
    QTest::mouseClick(part<QPushButton>(&form, "Button2"), Qt::LeftButton);

    // Said in an error box, naming the record, and nothing offered: neither an update nor an
    // installation over it.
    QCOMPARE(boxes.headings, QStringList{u"ERROR"_qs});
    const QString told = boxes.texts.value(0).section(u'\n', 2);
    QVERIFY2(told.startsWith(installer_texts(lEnglish).record_unreadable.arg(folder, QString())),
             qPrintable(told));
    QVERIFY2(told.contains(folder + InstallRecord::FileName), qPrintable(told));
    QCOMPARE(part<QTabWidget>(&form, "PageControl1")->currentWidget()->objectName(),
             u"tb_settings"_qs);
    QVERIFY(!form.InstallProgram());
    QCOMPARE(form.focusWidget(), part<QLineEdit>(&form, "Edit1"));
    QTest::qWait(100);
    QCOMPARE(server.requests().size(), 0);
    QCOMPARE(InstallTestSupport::readFile(folder + InstallRecord::FileName),
             QByteArray("not a record"));
}

void tst_MainVelmarInstall::endOfRunIsTold_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("lines"); // how the lines after the first two begin; "*": any

    const TInstallerTexts &texts = installer_texts(lBulgara);
    QTest::newRow("folder-busy") << u"busy"_qs << ExitStatus::Busy
                                 << QStringList{texts.end_busy.section(u'%', 0, 0)};
    // A name the service should not give is left out; the tree has no language file either.
    QTest::newRow("files-left-out-then-the-failure")
        << u"refused"_qs << ExitStatus::Failed
        << QStringList{texts.files_not_installed.arg(1), u"*"_qs, QString(),
                       texts.end_language.arg(QString())};
}

void tst_MainVelmarInstall::endOfRunIsTold()
{
    QFETCH(QString, scenario);
    QFETCH(int, status);
    QFETCH(QStringList, lines);

    const QString folder = m_dir->filePath(u"target"_qs);
    QVERIFY(QDir().mkpath(folder));
    FolderLock otherRun(QDir(folder).filePath(u".velmar_install.lock"_qs));
    FaultServer server;
    using namespace InstallTestSupport;
    if (scenario == u"busy") {
        QCOMPARE(otherRun.lock(), FolderLock::Result::Locked);
        useService(closedPort());
    } else {
        server.setReplies({listingReply(remoteFolder(u"root"_qs, {remoteFile(u".."_qs, 3)}))});
        useService(server.url());
    }

    TForm2 form;
    form.show();
    part<QLineEdit>(&form, "Edit1")->setText(folder);
    BoxWatch boxes(u"form2-end-%1.png"_qs.arg(scenario));
    installAndWait(form);
    QCOMPARE(boxes.headings, QStringList{u"ГРЕШКА"_qs});
    const QStringList told = boxes.texts.value(0).split(u'\n').mid(2);
    QCOMPARE(told.size(), lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const bool fits = lines[i] == u"*"     ? !told[i].isEmpty()
                          : lines[i].isEmpty() ? told[i].isEmpty()
                                               : told[i].startsWith(lines[i]);
        QVERIFY2(fits, qPrintable(told.join(u'\n')));
    }
    QCOMPARE(form.exit_status(), status);
    // A folder another run holds is to be tried again, or another one chosen: the first page
    // stays; a run that got as far as the files has ended the program.
    QCOMPARE(form.isVisible(), scenario == u"busy");
}

void tst_MainVelmarInstall::stalledDownloadIsExplained()
{
    FaultServer server;
    TForm2 form;
    startStalledRun(form, server);
    // The bar stands still; a few seconds later the line under it says why, and what is done.
    auto *numbers = part<QLabel>(&form, "Label12");
    const QString stalled = installer_texts(lBulgara).progress_stalled.section(u'%', 0, 0);
    QTRY_VERIFY_WITH_TIMEOUT(numbers->text().contains(stalled), 20000);
    QVERIFY2(numbers->text().contains(u" от 100,0 МБ"_qs), qPrintable(numbers->text()));
    screenshot(&form, u"form2-install-stalled.png"_qs);
    BoxWatch boxes(QString(), mrYes);
    form.close();
    QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), 10000);
}

void tst_MainVelmarInstall::cancelDuringDownload()
{
    FaultServer server;
    TForm2 form;
    startStalledRun(form, server);
    QPointer<TInstallProgram> worker = stalledWorker(form, server);
    QVERIFY(worker);

    // "No" keeps it going, chosen by the keyboard: Right moves to it, Space presses it.
    whenShown([](QWidget *box) {
        QTest::keyClick(box->focusWidget(), Qt::Key_Right);
        QCOMPARE(box->focusWidget(), box->findChild<QPushButton *>(u"Button2"_qs));
        screenshot(box, u"form2-box-question-after-right.png"_qs);
        QTest::keyClick(box->focusWidget(), Qt::Key_Space);
    });
    QTest::mouseClick(part<QPushButton>(&form, "Button5"), Qt::LeftButton);
    QVERIFY(form.isVisible());
    QVERIFY(worker);
    // "Yes", the box's default, ends it: the window tells what was left and closes.
    whenShown([](QWidget *box) { QTest::keyClick(box->focusWidget(), Qt::Key_Return); });
    QTest::mouseClick(part<QPushButton>(&form, "Button5"), Qt::LeftButton);
    BoxWatch boxes;
    QTRY_VERIFY_WITH_TIMEOUT(!worker, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), 5000);
    const QString folder = m_dir->filePath(u"target"_qs) + QDir::separator();
    QCOMPARE(boxes.texts.size(), 1);
    QVERIFY2(boxes.texts.value(0).endsWith(installer_texts(lBulgara).end_cancelled.arg(folder)),
             qPrintable(boxes.texts.value(0)));
    QCOMPARE(form.exit_status(), ExitStatus::Cancelled);
    QTest::qWait(300);
    QCOMPARE(server.requests().size(), 2);
    QVERIFY(!QFile::exists(m_dir->filePath(u"target/big.bin"_qs)));
}

void tst_MainVelmarInstall::closeDuringDownload()
{
    FaultServer server;
    auto form = std::make_unique<TForm2>();
    startStalledRun(*form, server);
    QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 2, 10000);
    QPointer<TInstallProgram> worker = form->InstallProgram();
    BoxWatch boxes(QString(), mrYes);
    form->close();
    QTRY_VERIFY_WITH_TIMEOUT(!worker, 5000);
    // It closes once what was left has been told.
    QTRY_VERIFY_WITH_TIMEOUT(!form->isVisible(), 5000);
    QCOMPARE(boxes.texts.size(), 2);
    QCOMPARE(boxes.texts.value(0), installer_texts(lBulgara).msg_confirm_cancel);
    QCOMPARE(form->exit_status(), ExitStatus::Cancelled);
    form.reset();
    QTest::qWait(300);
    QCOMPARE(server.requests().size(), 2);
}

void tst_MainVelmarInstall::closeAsksAsCancelDoes_data()
{
    QTest::addColumn<bool>("closeButton"); // the title bar's button (as Alt+F4), else close()
    QTest::addColumn<int>("answer");
    QTest::newRow("close-button-no") << true << int(mrNo);
    QTest::newRow("close-button-yes") << true << int(mrYes);
    QTest::newRow("close-no") << false << int(mrNo);
    QTest::newRow("close-yes") << false << int(mrYes);
}

void tst_MainVelmarInstall::closeAsksAsCancelDoes()
{
    QFETCH(bool, closeButton);
    QFETCH(int, answer);
    FaultServer server;
    TForm2 form;
    startStalledRun(form, server);
    QPointer<TInstallProgram> worker = stalledWorker(form, server);
    QVERIFY(worker);
    const TInstallerTexts &texts = installer_texts(lBulgara);

    BoxWatch boxes(u"form2-box-close-%1.png"_qs.arg(QLatin1String(QTest::currentDataTag())),
                   answer);
    if (closeButton)
        form.windowHandle()->close();
    else
        form.close();
    QTRY_VERIFY_WITH_TIMEOUT(!boxes.texts.isEmpty(), 5000);
    QCOMPARE(boxes.texts.value(0), texts.msg_confirm_cancel);
    QCOMPARE(boxes.headings.value(0), u"ВЪПРОС"_qs);
    if (answer == mrNo) {
        // Still installing, and closed neither now nor later.
        QTest::qWait(300);
        QVERIFY(worker);
        QVERIFY(!worker->isFinished());
        QVERIFY(form.isVisible());
        QCOMPARE(boxes.texts.size(), 1);
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!worker, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), 5000);
    QCOMPARE(boxes.texts.size(), 2);
    QVERIFY2(boxes.texts.value(1).endsWith(
                 texts.end_cancelled.arg(m_dir->filePath(u"target"_qs) + QDir::separator())),
             qPrintable(boxes.texts.value(1)));
    QCOMPARE(form.exit_status(), ExitStatus::Cancelled);
}

void tst_MainVelmarInstall::closeWhileShowingProgress()
{
    // The installation is cancelled while the window shows one of a batch of the worker's
    // messages, and the stopped worker has ended before the window is done with it: the worker
    // is deleted only after the batch, not while its hand-over is still under way.
    FaultServer server;
    TForm2 form;
    auto *overall = part<QProgressBar>(&form, "ProgressBar2");
    startStalledRun(form, server);
    // So that the run's first overall percentage, 0, moves the bar: the run has it once the
    // file list came, which this thread's server sends only once the test waits.
    overall->setValue(50);
    QPointer<TInstallProgram> worker = form.InstallProgram();
    QVERIFY(worker);
    bool showing = false; // between the bar's move and the end of the message's handling
    bool closed = false;
    bool deletedWhileShowing = false;
    connect(overall, &QProgressBar::valueChanged, &form, [&] {
        showing = true;
        if (closed)
            return;
        closed = true;
        part<QPushButton>(&form, "Button5")->click(); // answered yes
        QVERIFY(worker->wait(10000));
    });
    // Connected after the window's own handler, so it runs once the window is done.
    connect(
        worker, &TInstallProgram::progress, &form, [&] { showing = false; }, Qt::DirectConnection);
    connect(worker, &QObject::destroyed, &form, [&] { deletedWhileShowing = showing; });
    BoxWatch boxes(QString(), mrYes);
    QTRY_VERIFY_WITH_TIMEOUT(!worker, 10000);
    QVERIFY(closed);
    QVERIFY(!deletedWhileShowing);
    QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), 5000);
    QCOMPARE(boxes.texts.size(), 2);
    QCOMPARE(boxes.texts.value(0), installer_texts(lBulgara).msg_confirm_cancel);
    QCOMPARE(form.exit_status(), ExitStatus::Cancelled);
}

void tst_MainVelmarInstall::screenshots()
{
    const QString folder = qEnvironmentVariable("VELMAR_SCREENSHOTS");
    if (folder.isEmpty())
        QSKIP("VELMAR_SCREENSHOTS names no folder");
    for (const auto &[index, code] : {std::pair{0, "bg"}, {1, "en"}, {2, "ru"}}) {
        TForm2 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto *language = part<QComboBox>(&form, "ComboBoxEx1");
        language->setCurrentIndex(index);
        emit language->activated(index);
        auto *kind = part<QComboBox>(&form, "ComboBox1");
        kind->setCurrentIndex(1);
        emit kind->activated(1);
        // A selected unchecked node, and the focus where Tab goes on from "install".
        part<QTreeWidget>(&form, "TreeView1")->setCurrentItem(nodeWithId(form, 12));
        QApplication::setActiveWindow(&form);
        part<QPushButton>(&form, "Button2")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        form.grab().save(QDir(folder).filePath(u"form2-settings-%1.png"_qs.arg(QLatin1String(code))));
        auto *tree = part<QTreeWidget>(&form, "TreeView1");
        const QRect root = tree->visualItemRect(nodeWithId(form, 0));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          QPoint(root.left() - tree->indentation() / 2, root.center().y()));
        form.grab().save(
            QDir(folder).filePath(u"form2-tree-collapsed-%1.png"_qs.arg(QLatin1String(code))));
        part<QTabWidget>(&form, "PageControl1")->setCurrentIndex(1);
        form.progress_message(ProgressCode::OverallMaximum, 100, QString());
        form.progress_message(ProgressCode::OverallPercent, 42, QString());
        form.progress_message(ProgressCode::FilePercent, 73, QString());
        form.progress_message(ProgressCode::FileText, 0,
                              installer_texts(TLanguage(index)).msg_downloading + u" Velmar.exe"_qs);
        // The numbers under the bars, with a rate once half a second has been seen.
        form.received(100000000, 300000000);
        QTest::qWait(600);
        form.received(126000000, 300000000);
        form.grab().save(QDir(folder).filePath(u"form2-install-%1.png"_qs.arg(QLatin1String(code))));
        // The boxes of the end of a run, in the language chosen.
        const TInstallerTexts &texts = installer_texts(TLanguage(index));
        const TInstallEnding ending{.outcome = TInstallProgram::Outcome::TreeIncomplete,
                                    .failure = u"disk full"_qs,
                                    .misses = {u"Reports/Отчет.fr3: refused"_qs},
                                    .miss_count = 1};
        const QString shot = u"form2-box-%1-"_qs + QLatin1String(code) + u".png"_qs;
        whenShown([shot](QWidget *box) { screenshot(box, shot.arg(u"end"_qs)); });
        show_error_message(
            ending_report(ending, texts, part<QLineEdit>(&form, "Edit1")->text()) + u"\n\n"_qs
                + texts.log_place.arg(
                    u"C:\\Users\\Иван\\AppData\\Local\\Velmar\\velmar_install.log"_qs),
            u"ГРЕШКА"_qs);
        whenShown([shot](QWidget *box) { screenshot(box, shot.arg(u"untrusted"_qs)); });
        show_info_message(texts.msg_downloaded_code_not_run, u"ИНФОРМАЦИЯ"_qs, false);
    }
}

QTEST_MAIN(tst_MainVelmarInstall)
#include "tst_main_velmar_install.moc"
