/*
 * Drives the suite's message boxes, its login box and its translation editor through Qt Test. Each
 * test registers a handler with whenShown and then opens a box, either with an execute function or
 * with one of the show_ helpers. The handler inspects the box while it is open, sends keys or
 * clicks to it and closes it. The test then compares what the opening call returned, or what the
 * handler recorded. Tests that point the program or language folder at a temporary directory reset
 * that setting afterwards, so later tests read the default folders again.
 */
#include "msgbox/MsgBUnit.h"
#include "msgbox/unVsInfoMessageBox.h"
#include "msgbox/unVsLoginBox.h"
#include "msgbox/unVsMessageBox.h"
#include "msgbox/unVsQuestionBox.h"
#include "platform/ProfileIni.h"
#include "platform/ProgramFolder.h"
#include "support/ScreenReading.h"
#include "support/WhenShown.h"
#include "translate/ApplicationMainForm.h"
#include "translate/TranslationRows.h"
#include "translate/unTranslateForm.h"
#include "widgets/FileDialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <functional>

namespace {

// Finds a push button in the box by object name. findChild gives null when no button has that
// name, and every caller clicks or reads the result straight away.
QPushButton *button(QWidget *box, const char *name)
{
    return box->findChild<QPushButton *>(QString::fromLatin1(name));
}

// Alt and a letter, which may be no Latin one, as a keyboard of its language gives it.
void altKey(QWidget *widget, QChar letter)
{
    // The key code is the code point of the upper-case letter and the text is the letter as given.
    // For u'н' the key is the code of 'Н' and the text is "н", which is a value no named Qt::Key
    // has.
    QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(letter.toUpper().unicode()),
                        QString(letter), Qt::AltModifier);
}

void saveScreenshot(QWidget *box, const QString &name)
{
    // With the variable unset or empty nothing is grabbed, so the tests run the same without a
    // screenshot folder.
    const QString folder = qEnvironmentVariable("VELMAR_SCREENSHOTS");
    if (!folder.isEmpty())
        box->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// The paragraphs of a box's text and the colour of each (0x00BBGGRR).
QList<QPair<QString, quint32>> paragraphs(QWidget *box)
{
    QList<QPair<QString, quint32>> result;
    // Reads the box's text area by its object name.
    auto *edit = box->findChild<QTextEdit *>(QStringLiteral("RichEdit1"));
    for (QTextBlock block = edit->document()->begin(); block.isValid(); block = block.next()) {
        QTextCursor cursor(block);
        // After one step the cursor stands behind the block's first character, and charFormat then
        // gives that character's format.
        cursor.movePosition(QTextCursor::NextCharacter);
        // An empty block has no character, so its colour comes from the block's own char format.
        // The blank second paragraph of the error box is expected to give 0 this way.
        const QColor shown = block.text().isEmpty() ? block.charFormat().foreground().color()
                                                    : cursor.charFormat().foreground().color();
        // Red takes the low byte and blue the high one. Red 255 with green and blue 85 packs to
        // 0x5555FF.
        result.append({block.text(),
                       quint32(shown.red()) | quint32(shown.green()) << 8
                           | quint32(shown.blue()) << 16});
    }
    return result;
}

// A main form that shows errors itself.
class HostForm : public QWidget, public TErrorHandOverTarget
{
public:
    // Returning true lets the error be handed to showHandedOverError instead of shown in a box, as
    // errorHandedOverToMainForm expects.
    bool showsErrorsItself() const override { return true; }
    void showHandedOverError(const QString &text) override { received.append(text); }
    // Every handed-over text, in the order it arrived.
    QStringList received;
};

} // namespace

// Qt Test runs each private slot as a test, and a slot named X_data as the table of rows for X,
// running X once per row.
class tst_MsgBox : public QObject
{
    Q_OBJECT

private slots:
    void errorBoxResults_data();
    void errorBoxResults();
    void errorMessageShowsThreeLines();
    void longTextShowsItsBeginning_data();
    void longTextShowsItsBeginning();
    void errorBoxStopsBeingTopMostOnScreen();
    void infoBoxResults_data();
    void infoBoxResults();
    void infoBoxCopiesAndSaves_data();
    void infoBoxCopiesAndSaves();
    void infoBoxSaveFailureInSuiteBox_data();
    void infoBoxSaveFailureInSuiteBox();
    void questionBoxResults_data();
    void questionBoxResults();
    void keysPressButtons_data();
    void keysPressButtons();
    void defaultButtonTakesEnterAndSpace_data();
    void defaultButtonTakesEnterAndSpace();
    void focusedCopyButtonTakesEnter();
    void screenReaderReadsEveryControl_data();
    void screenReaderReadsEveryControl();
    void accessKeysPressButtons();
    void boxesSpeakTheirLanguageFolder_data();
    void boxesSpeakTheirLanguageFolder();
    void boxesTitleAndPlace();
    void boxFromWorkerThread();
    void errorHandedOverToMainForm();
    void editorOpenedFromBox_data();
    void editorOpenedFromBox();
};

void tst_MsgBox::errorBoxResults_data()
{
    // input names how the handler ends the box, focusButton is passed as execute's fourth
    // argument, and expected is execute's result.
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("focusButton");
    QTest::addColumn<bool>("expected");
    QTest::newRow("ok-button") << u"click"_qs << false << true;
    QTest::newRow("escape") << u"esc"_qs << false << false;
    QTest::newRow("enter-with-focused-button") << u"enter"_qs << true << true;
    QTest::newRow("close-button") << u"close"_qs << false << false;
}

void tst_MsgBox::errorBoxResults()
{
    QFETCH(QString, input);
    QFETCH(bool, focusButton);
    QFETCH(bool, expected);

    whenShown([input](QWidget *box) {
        if (input == u"click")
            QTest::mouseClick(button(box, "Button1"), Qt::LeftButton);
        else if (input == u"esc")
            QTest::keyClick(box, Qt::Key_Escape);
        else if (input == u"enter")
            QTest::keyClick(box->focusWidget(), Qt::Key_Return);
        else
            box->close();
    });
    // Only the OK button and Enter give true; Escape and closing the window both give false.
    QCOMPARE(TfmVsMessageBox::execute(u"ГРЕШКА"_qs, {{u"текст"_qs, 0}}, true, focusButton),
             expected);
}

void tst_MsgBox::errorMessageShowsThreeLines()
{
    whenShown([](QWidget *box) {
        QCOMPARE(box->findChild<QLabel *>(u"Label1"_qs)->text(), u"ГРЕШКА"_qs);
        // The error box shows Image2 and hides Image1.
        QVERIFY(box->findChild<QLabel *>(u"Image2"_qs)->isVisible());
        QVERIFY(!box->findChild<QLabel *>(u"Image1"_qs)->isVisible());
        // The text holds a heading in 0x5555FF, an empty line, and the message split at its line
        // break into two black paragraphs.
        QCOMPARE(paragraphs(box),
                 (QList<QPair<QString, quint32>>{{u"ВНИМАНИЕ !!!!"_qs, 0x5555FF},
                                                {QString(), 0},
                                                {u"Първи ред"_qs, 0},
                                                {u"втори ред"_qs, 0}}));
        saveScreenshot(box, u"error-box"_qs);
        QTest::mouseClick(button(box, "Button1"), Qt::LeftButton);
    });
    // The \r\n pair makes one break, not two: exactly two message paragraphs are expected.
    show_error_message(u"Първи ред\r\nвтори ред"_qs, u"ГРЕШКА"_qs);
}

void tst_MsgBox::longTextShowsItsBeginning_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("error") << u"error"_qs;
    QTest::newRow("information") << u"information"_qs;
}

// A text longer than the box opens at its first line, the heading and the reason in view,
// and a screen reader's caret starts there too.
void tst_MsgBox::longTextShowsItsBeginning()
{
    QFETCH(QString, kind);
    QStringList lines;
    // Forty short lines overflow the box, so the scroll bar has a range to check.
    for (int i = 1; i <= 40; ++i)
        lines << u"ред %1"_qs.arg(i);
    whenShown([kind](QWidget *box) {
        auto *edit = box->findChild<QTextEdit *>(QStringLiteral("RichEdit1"));
        // A positive maximum proves the text overflows; without it a value of 0 would prove
        // nothing.
        QVERIFY(edit->verticalScrollBar()->maximum() > 0);
        QCOMPARE(edit->verticalScrollBar()->value(), 0);
        QCOMPARE(edit->textCursor().position(), 0);
        saveScreenshot(box, u"long-"_qs + kind);
        // reject is called by name through the meta-object system, which ends the box without any
        // of its buttons.
        QMetaObject::invokeMethod(box, "reject");
    });
    if (kind == u"error")
        show_error_message(lines.join(u'\n'), u"ГРЕШКА"_qs);
    else
        show_info_message(lines.join(u'\n'), u"ИНФОРМАЦИЯ"_qs, false);
}

void tst_MsgBox::errorBoxStopsBeingTopMostOnScreen()
{
    whenShown([](QWidget *box) {
        // QTRY_VERIFY polls while events are processed, so the hint may be dropped some time after
        // the box appears, up to the macro's timeout.
        QTRY_VERIFY(!box->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(box->isVisible());
        QTest::mouseClick(button(box, "Button1"), Qt::LeftButton);
    });
    // With no lines and both flags false, the OK button still gives true.
    QVERIFY(TfmVsMessageBox::execute(u"ГРЕШКА"_qs, {}, false, false));
}

void tst_MsgBox::infoBoxResults_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("expected");
    QTest::newRow("ok-button") << u"click"_qs << true;
    QTest::newRow("enter") << u"enter"_qs << true;
    QTest::newRow("escape") << u"esc"_qs << false;
    QTest::newRow("close-button") << u"close"_qs << false;
}

void tst_MsgBox::infoBoxResults()
{
    QFETCH(QString, input);
    QFETCH(bool, expected);
    whenShown([input](QWidget *box) {
        // With false as the fifth argument, the save and copy buttons stay hidden;
        // infoBoxCopiesAndSaves passes true and finds them visible.
        QVERIFY(!button(box, "Button2")->isVisible());
        QVERIFY(!button(box, "Button3")->isVisible());
        if (input == u"click")
            QTest::mouseClick(button(box, "Button1"), Qt::LeftButton);
        else if (input == u"enter")
            QTest::keyClick(box, Qt::Key_Return);
        else if (input == u"esc")
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->close();
    });
    QCOMPARE(TfmVsInfoMessageBox::execute(u"ИНФОРМАЦИЯ"_qs, {{u"текст"_qs, 0}}, true, false,
                                          false),
             expected);
}

void tst_MsgBox::infoBoxCopiesAndSaves_data()
{
    QTest::addColumn<QString>("typedName");
    QTest::addColumn<QString>("writtenName");
    // .txt is added unless the typed name already ends in it, in either case. A .txt inside the
    // name does not count, so бележка.txt.bak becomes бележка.txt.bak.txt.
    QTest::newRow("no-extension") << u"бележка"_qs << u"бележка.txt"_qs;
    QTest::newRow("txt-kept") << u"бележка.txt"_qs << u"бележка.txt"_qs;
    QTest::newRow("upper-case-txt-kept") << u"БЕЛЕЖКА.TXT"_qs << u"БЕЛЕЖКА.TXT"_qs;
    QTest::newRow("txt-inside-name") << u"бележка.txt.bak"_qs << u"бележка.txt.bak.txt"_qs;
}

void tst_MsgBox::infoBoxCopiesAndSaves()
{
    QFETCH(QString, typedName);
    QFETCH(QString, writtenName);
    // The temporary directory is removed, written file and all, when the test returns.
    QTemporaryDir dir;

    // Capturing by reference holds because the handler is over before execute returns and the
    // locals go out of scope.
    whenShown([&](QWidget *box) {
        QPushButton *copy = button(box, "Button3");
        QPushButton *save = button(box, "Button2");
        QVERIFY(copy->isVisible() && save->isVisible());
        saveScreenshot(box, u"info-box"_qs);

        QTest::mouseClick(copy, Qt::LeftButton);
        // The clipboard gets the lines joined by one newline with none after the last, and the
        // second line's colour does not enter the text.
        QCOMPARE(QGuiApplication::clipboard()->text(), u"Ред едно\nРед две"_qs);
        // After copying, the copy button's text turns grey.
        QCOMPARE(copy->palette().color(QPalette::ButtonText), QColor(0x80, 0x80, 0x80));

        // The file dialog is modal over the box; type the name and confirm it.
        whenShown([&](QWidget *dialog) {
            auto *files = qobject_cast<QFileDialog *>(dialog);
            QVERIFY(files);
            files->setDirectory(dir.path());
            // The full path is selected, so the name lands in the temporary directory whatever
            // folder the dialog opened in.
            files->selectFile(dir.filePath(typedName));
            QMetaObject::invokeMethod(files, "accept");
        });
        QTest::mouseClick(save, Qt::LeftButton);
        // The save button turns the same grey once the file is written.
        QCOMPARE(save->palette().color(QPalette::ButtonText), QColor(0x80, 0x80, 0x80));
        QTest::mouseClick(button(box, "Button1"), Qt::LeftButton);
    });
    QVERIFY(TfmVsInfoMessageBox::execute(u"ИНФОРМАЦИЯ"_qs,
                                         {{u"Ред едно"_qs, 0}, {u"Ред две"_qs, 0xFF0000}}, true,
                                         false, true));

    // Text mode reads line endings back as \n. Unlike the clipboard, the file ends with a newline
    // after its last line.
    QFile written(dir.filePath(writtenName));
    QVERIFY2(written.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(writtenName));
    QCOMPARE(QString::fromUtf8(written.readAll()), u"Ред едно\nРед две\n"_qs);
}

void tst_MsgBox::infoBoxSaveFailureInSuiteBox_data()
{
    QTest::addColumn<QString>("language"); // the selected language folder; empty: none
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("firstLine");

    // An empty language leaves no Language folder, so the box keeps its built-in Bulgarian texts.
    QTest::newRow("bulgarian") << QString() << u"ГРЕШКА"_qs
                               << u"Файлът не може да бъде записан:"_qs;
    QTest::newRow("english") << u"en"_qs << u"ERROR"_qs << u"The file could not be saved:"_qs;
}

void tst_MsgBox::infoBoxSaveFailureInSuiteBox()
{
    QFETCH(QString, language);
    QFETCH(QString, caption);
    QFETCH(QString, firstLine);
    QTemporaryDir dir;
    // The scope guard clears the override on every way out of the test, including the return a
    // failed QVERIFY makes.
    ProgramFolder::setOverride(dir.path());
    const auto restore = qScopeGuard([] { ProgramFolder::setOverride(QString()); });
    if (!language.isEmpty()) {
        const QString folder = dir.filePath(u"Language/"_qs);
        QVERIFY(QDir().mkpath(folder + language));
        // information.ini in the Language folder names the selected folder. The box's own ini
        // inside that folder holds the translated caption and the first line of the error.
        ProfileIni::write(folder + u"information.ini"_qs, u"language"_qs, u"selected"_qs, language);
        ProfileIni ini(folder + language + u"/TfmVsInfoMessageBox.ini"_qs);
        ini.writeString(u"translate"_qs, u"SaveMessages_error_caption"_qs, caption);
        ini.writeString(u"translate"_qs, u"SaveMessages_save_failed"_qs, firstLine);
        ini.save();
    }
    // A folder that does not exist cannot take the file.
    const QString target = dir.filePath(u"missing/бележка"_qs);

    // These are set by the innermost handler and compared only after execute has returned, when
    // all three boxes have closed.
    QString errorClass;
    QString shownCaption;
    QString shownText;
    // The handlers nest three deep. The info box's handler registers the dialog's, and the
    // dialog's registers the error box's before accepting, since accepting the missing folder
    // leads to the error.
    whenShown([&](QWidget *box) {
        whenShown([&](QWidget *dialog) {
            auto *files = qobject_cast<QFileDialog *>(dialog);
            QVERIFY(files);
            whenShown([&](QWidget *error) {
                // The class name shows that the failure comes in the suite's own TfmVsMessageBox.
                errorClass = QString::fromLatin1(error->metaObject()->className());
                saveScreenshot(error, u"info-box-save-failed-"_qs
                                          + (language.isEmpty() ? u"bg"_qs : language));
                const auto *heading = error->findChild<QLabel *>(u"Label1"_qs);
                const auto *text = error->findChild<QTextEdit *>(u"RichEdit1"_qs);
                QVERIFY2(heading && text, qPrintable(errorClass));
                shownCaption = heading->text();
                shownText = text->toPlainText();
                // Escape ends the error box, which returns control to the save step inside the
                // info box.
                QTest::keyClick(error, Qt::Key_Escape);
            });
            files->selectFile(target);
            QMetaObject::invokeMethod(files, "accept");
        });
        QTest::mouseClick(button(box, "Button2"), Qt::LeftButton);
        // The box stays open, its save button not greyed.
        QVERIFY(box->isVisible());
        // After the failed save, the button's text colour differs from the grey a successful save
        // leaves.
        QVERIFY(button(box, "Button2")->palette().color(QPalette::ButtonText)
                != QColor(0x80, 0x80, 0x80));
        QTest::mouseClick(button(box, "Button1"), Qt::LeftButton);
    });
    QVERIFY(
        TfmVsInfoMessageBox::execute(u"ИНФОРМАЦИЯ"_qs, {{u"Ред едно"_qs, 0}}, true, false, true));
    QCOMPARE(errorClass, u"TfmVsMessageBox"_qs);
    QCOMPARE(shownCaption, caption);
    // section(u'\n', 0, 0) takes the text before the first newline.
    QCOMPARE(shownText.section(u'\n', 0, 0), firstLine);
    // The saved name gained .txt before the write failed, so the error names the target path with
    // that extension.
    QVERIFY2(shownText.contains(target + u".txt"_qs), qPrintable(shownText));
}

void tst_MsgBox::questionBoxResults_data()
{
    QTest::addColumn<QString>("special");
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("expected");
    // An empty special text hides the third button.
    QTest::newRow("yes") << QString() << u"Button1"_qs << int(mrYes);
    QTest::newRow("no") << QString() << u"Button2"_qs << int(mrNo);
    QTest::newRow("enter") << QString() << u"enter"_qs << int(mrYes);
    QTest::newRow("escape") << QString() << u"esc"_qs << int(mrNo);
    QTest::newRow("escape-with-special") << u"Без бон"_qs << u"esc"_qs << int(mrNo);
    // Closing the window gives mrCancel, while Escape gives mrNo even when a third button is
    // shown.
    QTest::newRow("close-button") << QString() << u"close"_qs << int(mrCancel);
    QTest::newRow("special") << u"Без бон"_qs << u"Button3"_qs << int(mrIgnore);
}

void tst_MsgBox::questionBoxResults()
{
    QFETCH(QString, special);
    QFETCH(QString, input);
    QFETCH(int, expected);
    whenShown([special, input](QWidget *box) {
        QPushButton *third = button(box, "Button3");
        QCOMPARE(third->isVisible(), !special.isEmpty());
        if (!special.isEmpty())
            QCOMPARE(third->text(), special);
        // Button1 holds the focus as the question box opens.
        QCOMPARE(box->focusWidget(), button(box, "Button1"));
        if (input.startsWith(u"Button"))
            QTest::mouseClick(button(box, input.toLatin1().constData()), Qt::LeftButton);
        else if (input == u"enter")
            QTest::keyClick(box->focusWidget(), Qt::Key_Return);
        else if (input == u"esc")
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->close();
    });
    QCOMPARE(show_question_message(u"Желаете ли да прекратите инсталацията?"_qs, u"ВЪПРОС"_qs,
                                   special),
             expected);
}

// Shows the box of `kind` ("error", "information", "question", "login"), with the copy and save
// buttons and a third question button, and returns what it gave: the result, or for the login
// box mrOk or mrCancel.
static int showBox(const QString &kind)
{
    // The same single black line goes into every kind of box.
    const TVsMessageBoxLines lines{{u"Текст"_qs, 0}};
    if (kind == u"error")
        return TfmVsMessageBox::execute(u"ГРЕШКА"_qs, lines, true, false) ? mrYes : mrCancel;
    if (kind == u"information")
        return TfmVsInfoMessageBox::execute(u"ИНФОРМАЦИЯ"_qs, lines, true, false, true) ? mrOk
                                                                                         : mrCancel;
    if (kind == u"question")
        return TfmVsQuestionBox::execute(u"ВЪПРОС"_qs, lines, u"Без бон"_qs);
    // The captions carry & before their access keys. The user name "user" is given, so the box
    // opens in the password field, as defaultButtonTakesEnterAndSpace expects of Edit2.
    return TfmVsLoginBox::execute({u"Вход"_qs, u"&Потребител"_qs, u"П&арола"_qs, u"&Вход"_qs,
                                   u"&Откажи"_qs},
                                  lines, u"user"_qs)
               ? mrOk
               : mrCancel;
}

void tst_MsgBox::keysPressButtons_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("keys"); // 1 to 3: ButtonN takes the focus; < and > the arrows,
                                       // _ Space, = Enter
    QTest::addColumn<int>("expected");

    // Enter presses the button that has the focus.
    QTest::newRow("enter-error-ok") << u"error"_qs << u"1="_qs << int(mrYes);
    // "1=" puts the focus on Button1 and then presses Enter.
    QTest::newRow("enter-information-ok") << u"information"_qs << u"1="_qs << int(mrOk);
    QTest::newRow("enter-question-no") << u"question"_qs << u"2="_qs << int(mrNo);
    QTest::newRow("enter-question-special") << u"question"_qs << u"3="_qs << int(mrIgnore);
    QTest::newRow("enter-login-cancel") << u"login"_qs << u"2="_qs << int(mrCancel);
    QTest::newRow("enter-login-log-in") << u"login"_qs << u"1="_qs << int(mrOk);
    // "Да" has the focus as the question box opens; the arrows go along the row as it is
    // drawn (the third button, "Да", "Не") and stop at its ends.
    QTest::newRow("right-then-space-answers-no") << u"question"_qs << u">_"_qs << int(mrNo);
    QTest::newRow("right-then-enter-answers-no") << u"question"_qs << u">="_qs << int(mrNo);
    // From "Да", the first > reaches "Не" and the other two leave the focus there, so Space still
    // answers No.
    QTest::newRow("no-wrap-at-the-right-end") << u"question"_qs << u">>>_"_qs << int(mrNo);
    // Right to "Не" and back left to "Да", so Space answers Yes.
    QTest::newRow("there-and-back") << u"question"_qs << u"><_"_qs << int(mrYes);
    // Left from "Да" reaches the third button, which gives mrIgnore.
    QTest::newRow("left-to-the-third-button") << u"question"_qs << u"<_"_qs << int(mrIgnore);
    // The information box opens with "Добре" focused, the last of its row.
    QTest::newRow("information-stays-at-ok") << u"information"_qs << u">_"_qs << int(mrOk);
    // In the login box, the focus starts on Button1, and right moves it to Button2, which cancels.
    QTest::newRow("login-right-to-cancel") << u"login"_qs << u"1>_"_qs << int(mrCancel);
}

void tst_MsgBox::keysPressButtons()
{
    QFETCH(QString, kind);
    QFETCH(QString, keys);
    QFETCH(int, expected);

    whenShown([keys](QWidget *box) {
        for (const QChar key : keys) {
            // Keys go to the focused widget, or to the box itself when nothing in it has the
            // focus.
            QWidget *at = box->focusWidget() ? box->focusWidget() : box;
            if (key.isDigit())
                button(box, qPrintable(u"Button"_qs + key))->setFocus(Qt::MouseFocusReason);
            else if (key == u'<' || key == u'>')
                QTest::keyClick(at, key == u'<' ? Qt::Key_Left : Qt::Key_Right);
            else {
                // The screenshot is taken just before the key that should end the box, so it shows
                // where the focus ended up.
                saveScreenshot(box, u"keys-"_qs + QLatin1String(QTest::currentDataTag()));
                // '_' sends Space; any other character that is not a digit or an arrow sends
                // Enter.
                QTest::keyClick(at, key == u'_' ? Qt::Key_Space : Qt::Key_Return);
            }
        }
        // Ended by the key, not left for the test to close.
        QVERIFY(!box->isVisible());
    });
    QCOMPARE(showBox(kind), expected);
}

void tst_MsgBox::defaultButtonTakesEnterAndSpace_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("focused"); // what has the focus as the box opens
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");
    QTest::newRow("error-enter") << u"error"_qs << u"Button1"_qs << int(Qt::Key_Return)
                                 << int(mrYes);
    QTest::newRow("error-space") << u"error"_qs << u"Button1"_qs << int(Qt::Key_Space)
                                 << int(mrYes);
    QTest::newRow("information-enter")
        << u"information"_qs << u"Button1"_qs << int(Qt::Key_Return) << int(mrOk);
    QTest::newRow("information-space")
        << u"information"_qs << u"Button1"_qs << int(Qt::Key_Space) << int(mrOk);
    QTest::newRow("question-enter")
        << u"question"_qs << u"Button1"_qs << int(Qt::Key_Return) << int(mrYes);
    QTest::newRow("question-space")
        << u"question"_qs << u"Button1"_qs << int(Qt::Key_Space) << int(mrYes);
    // The login box opens in the field left to type, the password when the user is known:
    // Space is typed there, and Enter logs in.
    QTest::newRow("login-enter") << u"login"_qs << u"Edit2"_qs << int(Qt::Key_Return) << int(mrOk);
}

void tst_MsgBox::defaultButtonTakesEnterAndSpace()
{
    QFETCH(QString, kind);
    QFETCH(QString, focused);
    QFETCH(int, key);
    QFETCH(int, expected);

    whenShown([&](QWidget *box) {
        QWidget *focus = box->focusWidget();
        QVERIFY(focus);
        QCOMPARE(focus->objectName(), focused);
        // The box's focus widget must also be the application's, so the keys reach the box at all.
        QCOMPARE(QApplication::focusWidget(), focus);
        saveScreenshot(box, u"focused-"_qs + QLatin1String(QTest::currentDataTag()));
        // The key column holds an int, which is cast back to Qt::Key here.
        QTest::keyClick(focus, Qt::Key(key));
        // Checked at once, without polling: the key ends the box before keyClick returns.
        QVERIFY(!box->isVisible());
    });
    QCOMPARE(showBox(kind), expected);
}

void tst_MsgBox::screenReaderReadsEveryControl_data()
{
    QTest::addColumn<QString>("kind");
    // Each row's data tag and kind are the same text.
    for (const char *kind : {"error", "information", "question", "login"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

void tst_MsgBox::screenReaderReadsEveryControl()
{
    QFETCH(QString, kind);
    whenShown([](QWidget *box) {
        // The box is read as a dialog named by its window title.
        const QAccessibleInterface *read = QAccessible::queryAccessibleInterface(box);
        QCOMPARE(read->role(), QAccessible::Dialog);
        QCOMPARE(read->text(QAccessible::Name), u"Велмар софт"_qs);
        const QStringList problems = ScreenReading::unreadable(box);
        // Each text that unreadable returns describes a problem, so only an empty list passes, and
        // the list is joined into the failure message.
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    });
    showBox(kind);
}

void tst_MsgBox::focusedCopyButtonTakesEnter()
{
    // It copies again, and the box stays open.
    QGuiApplication::clipboard()->clear();
    // Read after the Escape below, since the handler records it just before closing the box.
    bool stayedOpen = false;
    whenShown([&](QWidget *box) {
        button(box, "Button3")->setFocus(Qt::MouseFocusReason);
        // Keypad Enter on the focused copy button copies instead of closing the box.
        QTest::keyClick(button(box, "Button3"), Qt::Key_Enter, Qt::KeypadModifier);
        stayedOpen = box->isVisible();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    // Escape ends the information box with false, which showBox maps to mrCancel.
    QCOMPARE(showBox(u"information"_qs), int(mrCancel));
    QVERIFY(stayedOpen);
    // The clipboard was cleared first, so this text proves the copy happened.
    QCOMPARE(QGuiApplication::clipboard()->text(), u"Текст"_qs);
}

void tst_MsgBox::accessKeysPressButtons()
{
    // Alt and the underlined letter, as a click (which shows the button pressed a moment).
    whenShown([](QWidget *box) {
        // &Не makes н Button2's access key.
        QCOMPARE(button(box, "Button2")->text(), u"&Не"_qs);
        altKey(box, u'н');
        // The box closes only after the button has shown itself pressed, so the check polls.
        QTRY_VERIFY(!box->isVisible());
    });
    QCOMPARE(show_question_message(u"Да продължи ли?"_qs, u"ВЪПРОС"_qs, QString()), int(mrNo));
    whenShown([](QWidget *box) {
        // The error box's Button1 is designed as &ДОБРЕ, so д presses it and execute gives true.
        altKey(box, u'д');
        QTRY_VERIFY(!box->isVisible());
    });
    QVERIFY(TfmVsMessageBox::execute(u"ГРЕШКА"_qs, {}, true, false));
}

void tst_MsgBox::boxesSpeakTheirLanguageFolder_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("firstLine");
    QTest::addColumn<QString>("button1");

    QTest::newRow("question") << u"question"_qs << u"QUESTION"_qs << u"Да продължи ли?"_qs
                              << u"&Yes"_qs;
    // The error's first line is a fixed text too; the message itself stays as given.
    QTest::newRow("error") << u"error"_qs << u"ERROR"_qs << u"ATTENTION !!!!"_qs << u"&OK"_qs;
    // A heading that is no fixed text is shown as given.
    QTest::newRow("other-heading") << u"information"_qs << u"Бележка"_qs << u"Да продължи ли?"_qs
                                   << u"&OK"_qs;
}

void tst_MsgBox::boxesSpeakTheirLanguageFolder()
{
    QFETCH(QString, kind);
    QFETCH(QString, heading);
    QFETCH(QString, firstLine);
    QFETCH(QString, button1);

    QTemporaryDir dir;
    // Here the temporary directory itself is the language folder, with en inside it and
    // information.ini selecting en.
    QVERIFY(QDir().mkpath(dir.filePath(u"en"_qs)));
    ProfileIni::write(dir.filePath(u"information.ini"_qs), u"language"_qs, u"selected"_qs,
                      u"en"_qs);
    // Each box's ini sets the caption of Button1 and the three fixed texts for error, question and
    // attention.
    for (const auto &[box, ok] : {std::pair{u"TfmVsMessageBox"_qs, u"&OK"_qs},
                                  {u"TfmVsInfoMessageBox"_qs, u"&OK"_qs},
                                  {u"TfmVsQuestionBox"_qs, u"&Yes"_qs}}) {
        ProfileIni ini(dir.filePath(u"en/"_qs + box + u".ini"_qs));
        ini.writeString(u"translate"_qs, u"Button1"_qs, ok);
        for (const auto &[key, text] : {std::pair{u"Texts_error"_qs, u"ERROR"_qs},
                                        {u"Texts_question"_qs, u"QUESTION"_qs},
                                        {u"Texts_attention"_qs, u"ATTENTION !!!!"_qs}})
            ini.writeString(u"translate"_qs, key, text);
        ini.save();
    }
    // The folder is set on TVsBoxForm directly, not through the program folder override that
    // infoBoxSaveFailureInSuiteBox uses.
    TVsBoxForm::setLanguageFolder(dir.path());
    const auto restore = qScopeGuard([] { TVsBoxForm::setLanguageFolder(QString()); });

    QString shownHeading;
    QString shownLine;
    QString shownButton;
    whenShown([&](QWidget *box) {
        shownHeading = box->findChild<QLabel *>(u"Label1"_qs)->text();
        // value(0) gives an empty pair when there is no paragraph, so an empty box fails the
        // comparison instead of indexing past the list.
        shownLine = paragraphs(box).value(0).first;
        shownButton = button(box, "Button1")->text();
        saveScreenshot(box, u"box-in-english-"_qs + kind);
    });
    if (kind == u"question")
        show_question_message(u"Да продължи ли?"_qs, u"ВЪПРОС"_qs, QString());
    else if (kind == u"error")
        show_error_message(u"Да продължи ли?"_qs, u"ГРЕШКА"_qs);
    else
        show_info_message(u"Да продължи ли?"_qs, u"Бележка"_qs, false);
    // ГРЕШКА and ВЪПРОС are fixed texts and come out translated; Бележка is not and stays as
    // given.
    QCOMPARE(shownHeading, heading);
    QCOMPARE(shownLine, firstLine);
    QCOMPARE(shownButton, button1);
}

void tst_MsgBox::boxesTitleAndPlace()
{
    const int primaryWidth = QGuiApplication::primaryScreen()->geometry().width();
    whenShown([primaryWidth](QWidget *box) {
        QCOMPARE(box->windowTitle(), u"Велмар софт"_qs);
        // The box is centred across the primary screen using integer division. On a screen 1920
        // wide a box 525 wide has x = 960 - 262 = 698.
        QCOMPARE(box->x(), primaryWidth / 2 - box->width() / 2);
        QCOMPARE(box->size(), QSize(525, 314));
        // The base form switched the heading and the buttons to Arial, not the text area.
        QCOMPARE(box->findChild<QLabel *>(u"Label1"_qs)->font().family(), u"Arial"_qs);
        QCOMPARE(button(box, "Button1")->font().family(), u"Arial"_qs);
        QCOMPARE(box->findChild<QTextEdit *>(u"RichEdit1"_qs)->font().family(), u"Tahoma"_qs);
        saveScreenshot(box, u"question-box"_qs);
        QTest::mouseClick(button(box, "Button1"), Qt::LeftButton);
    });
    QCOMPARE(TfmVsQuestionBox::execute(u"ВЪПРОС"_qs,
                                       {{u"Желаете ли да прекратите инсталацията?"_qs, 0},
                                        {u"Изтеглените файлове ще останат в папката."_qs,
                                         0x0000C0}},
                                       u"Приключи без фискален бон"_qs),
             int(mrYes));
}

void tst_MsgBox::boxFromWorkerThread()
{
    // The thread running the test is the GUI thread, which the box must live on.
    QThread *uiThread = QThread::currentThread();
    QThread *shownOn = nullptr;
    whenShown([&](QWidget *box) {
        shownOn = box->thread();
        // Button2 answers No.
        QTest::mouseClick(button(box, "Button2"), Qt::LeftButton);
    });
    int result = 0;
    bool returned = false;
    // The question is asked from a worker thread. The comparison of shownOn afterwards checks that
    // the box was still made on the GUI thread.
    QThread *worker = QThread::create([&] {
        result = show_question_message(u"Да продължи ли?"_qs, u"ВЪПРОС"_qs, QString());
        returned = true;
    });
    worker->start();
    // The GUI thread keeps processing events while it waits, up to ten seconds, so the box can
    // appear there and be answered.
    QTRY_VERIFY_WITH_TIMEOUT(returned, 10000);
    // Joined before deletion, because a QThread must not be destroyed while it runs.
    worker->wait();
    delete worker;
    QCOMPARE(shownOn, uiThread);
    QCOMPARE(result, int(mrNo));
}

void tst_MsgBox::errorHandedOverToMainForm()
{
    HostForm host;
    // With this form set, the error goes to the form and no box opens.
    ApplicationMainForm::set(&host);
    show_error_message(u"Грешка при запис"_qs, u"ГРЕШКА"_qs);
    // No modal widget means no box opened.
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(host.received.isEmpty()); // handed over later, from the event loop
    QTRY_COMPARE(host.received, QStringList{u"Грешка при запис"_qs});
    // Reset so that later tests get boxes again.
    ApplicationMainForm::set(nullptr);
}

void tst_MsgBox::editorOpenedFromBox_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("design"); // Button1 as designed
    QTest::addColumn<bool>("englishEditor"); // the editor's own captions in English
    // The design column is the Button1 caption each box has as designed, and the matching rows are
    // found by it.
    QTest::newRow("error") << u"error"_qs << u"&ДОБРЕ"_qs << false;
    QTest::newRow("information") << u"information"_qs << u"&Добре"_qs << true;
    QTest::newRow("question") << u"question"_qs << u"&Да"_qs << false;
}

// Ctrl+Shift+F1 in an open box gives an editor that takes input while the box waits, stands
// above the box, and puts what it saves onto the box at once.
void tst_MsgBox::editorOpenedFromBox()
{
    QFETCH(QString, kind);
    QFETCH(QString, design);
    QFETCH(bool, englishEditor);
    QTemporaryDir dir;
    // Points the program folder at the temporary directory; the override is cleared after the box
    // closes.
    ProgramFolder::setOverride(dir.path());
    const QString language = dir.path() + u"/Language/"_qs;
    QDir().mkpath(language + u"en"_qs);
    ProfileIni::write(language + u"information.ini"_qs, u"language"_qs, u"selected"_qs, u"en"_qs);
    // en/information.ini names the selected language English.
    ProfileIni::write(language + u"en/information.ini"_qs, u"settings"_qs, u"language"_qs,
                      u"English"_qs);
    if (englishEditor) {
        // The editor's own captions go into TTranslate.ini, in English only for the information
        // row.
        ProfileIni captions(language + u"en/TTranslate.ini"_qs);
        for (const auto &[key, text] : {std::pair{u"AdvGlowButton1"_qs, u"Exit"_qs},
                                        {u"AdvGlowButton2"_qs, u"Save"_qs},
                                        {u"Label1"_qs, u"Translate from"_qs},
                                        {u"Label2"_qs, u"Translate into"_qs},
                                        {u"Label3"_qs, u"Search by phrase:"_qs},
                                        {u"Label4"_qs, u"Translated:"_qs}})
            captions.writeString(u"translate"_qs, key, text);
        captions.save();
    }

    // QPointer turns null if the editor is destroyed, so deleting it afterwards holds either way.
    QPointer<TTranslate> editor;
    QString typed;
    QString shownAfterSave;
    bool above = false;
    whenShown([&](QWidget *box) {
        // Ctrl+Shift+F1 in the open box opens the editor.
        QTest::keyClick(box, Qt::Key_F1, Qt::ControlModifier | Qt::ShiftModifier);
        // The first top-level widget that casts to TTranslate is kept; the check on editor stops
        // later ones replacing it.
        for (QWidget *window : QApplication::topLevelWidgets())
            if (!editor)
                editor = qobject_cast<TTranslate *>(window);
        QVERIFY(editor);
        QVERIFY(QTest::qWaitForWindowExposed(editor));
        // Rows may arrive after the window is exposed, so the count is polled.
        QTRY_VERIFY(editor->rows()->rowCount() > 0);
        // The editor stands above the box when its transient parent is the box's window.
        above = editor->windowHandle()->transientParent() == box->windowHandle();

        // Input goes through the window system, where a modal box blocks other windows.
        QWindow *window = editor->windowHandle();
        // mouseClick on a QWindow takes window coordinates, so each child's centre is mapped into
        // the editor first.
        const auto click = [&](const char *name) {
            auto *target = editor->findChild<QWidget *>(QString::fromLatin1(name));
            QTest::mouseClick(window, Qt::LeftButton, {},
                              target->mapTo(editor, target->rect().center()));
        };
        click("Edit1");
        // The letters go through the window as well, so typed proves the editor takes input while
        // the box is modal.
        for (const char c : {'O', 'K'})
            QTest::keyClick(window, c);
        typed = editor->findChild<QLineEdit *>(u"Edit1"_qs)->text();

        QAbstractItemModel *rows = editor->rows();
        for (int i = 0; i < rows->rowCount(); ++i) {
            // Every row whose first text equals the designed caption gets OK as its second text.
            if (rows->index(i, TTranslationRowsModel::FirstTextColumn).data() == design)
                rows->setData(rows->index(i, TTranslationRowsModel::SecondTextColumn), u"OK"_qs);
        }
        click("AdvGlowButton2");
        // Read straight after the save click, with no waiting, because the box should take the
        // saved text at once.
        shownAfterSave = button(box, "Button1")->text();
        saveScreenshot(box, u"box-after-save-"_qs + kind);
        saveScreenshot(editor, u"editor-from-box-"_qs + kind);
        // The new caption is on Button1, and clicking it ends the box.
        QTest::mouseClick(button(box, "Button1"), Qt::LeftButton);
    });
    const TVsMessageBoxLines lines{{u"Текст на съобщението"_qs, 0}};
    if (kind == u"error")
        TfmVsMessageBox::execute(u"ГРЕШКА"_qs, lines, true, false);
    else if (kind == u"information")
        TfmVsInfoMessageBox::execute(u"ИНФОРМАЦИЯ"_qs, lines, false, false, false);
    else
        TfmVsQuestionBox::execute(u"ВЪПРОС"_qs, lines, QString());
    // The editor is deleted after the box has closed.
    delete editor;
    ProgramFolder::setOverride(QString());

    QCOMPARE(typed, u"OK"_qs);
    QVERIFY(above);
    QCOMPARE(shownAfterSave, u"OK"_qs);
}

// QTEST_MAIN creates the QApplication and runs every test slot. The moc file is included because
// Q_OBJECT is declared in this source file.
QTEST_MAIN(tst_MsgBox)
#include "tst_msgbox.moc"
