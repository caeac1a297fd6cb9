#pragma once

#include "VsMessageBoxLine.h"
#include "translate/VSForms.h"

#include <initializer_list>

class QPushButton;
class QTextEdit;
class QWidget;
class TVSCollectConstants;

// One monitor: 0 for the primary one, 1 for any other; its left edge and width.
struct TMonitorInfo
{
    qint32 monitor_type = 0;
    qint32 left = 0;
    qint32 width = 0;
};
using TMonitorInformation = QList<TMonitorInfo>;

// What the error, information and question boxes share: the white heading band, the text
// made of coloured lines, the horizontal place on the primary monitor, the title-bar close
// button ending the box with mrCancel, and the keys: Enter presses the focused button (the
// default button otherwise, where the box has one) and the arrows move along the buttons.
//
// The fixed texts the message calls give in the base language (the headings "ГРЕШКА",
// "ИНФОРМАЦИЯ", "ВЪПРОС" and the error's first line "ВНИМАНИЕ !!!!") are words of the box's
// list "Texts", so the box's language file translates them with its own texts.
class TVsBoxForm : public TVSForm
{
    Q_OBJECT

public:
    explicit TVsBoxForm(QWidget *parent = nullptr);

    // The language folder (a TranslationPath) of every box made from now on; empty, the
    // framework's own. A program in which the person chooses the language sets it.
    static void setLanguageFolder(const QString &folder);

    static TVsMessageBoxLineInformation get_VsMessageBoxLineInformation(const QString &text_,
                                                                        qint32 color_)
    {
        return {text_, color_};
    }
    // The monitors, the primary one first.
    static TMonitorInformation get_monitor_information();

    void reject() override;

protected:
    void PrepareTranslation() override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // `text` in the box's language when it is one of the fixed texts of the message calls,
    // else as it is.
    QString fixedText(const QString &text) const;
    // The buttons the arrow keys move along, left to right; hidden ones are passed over and
    // the ends do not wrap round.
    void setButtonRow(std::initializer_list<QPushButton *> row);

    // The designed colours the .ui format cannot hold (0x00BBGGRR): a text colour for every
    // text role, a background for the window and the text area alike.
    static void setTextColor(QWidget *widget, quint32 bgr);
    static void setBackground(QWidget *widget, quint32 bgr);

    // The look the question, information and login boxes share: a fixed size, above other
    // windows, the window in `windowBgr`, a white band with the heading in blue, and the white
    // text area with its font.
    void setBoxLook(quint32 windowBgr, QWidget *band, QWidget *heading, QWidget *text,
                    int textPixels);
    // Makes a button take the focus, shown by its frame, and with it Enter and Space; one that
    // is no tab stop becomes one.
    static void focusButton(QPushButton *button);
    // Appends each line as a paragraph in its colour; line breaks inside a text start new
    // paragraphs in the same colour. A fixed text shows in the box's language.
    void addLines(QTextEdit *edit, const TVsMessageBoxLines &lines) const;
    // Centres the box horizontally on the primary monitor, keeping its height; a failure
    // leaves it where it is.
    void placeOnPrimaryMonitor();

private:
    // Moves the focus one button along the row; false when there is none to move to.
    bool moveAlongRow(int step);

    TVSCollectConstants *m_fixedTexts;
    QList<QPushButton *> m_buttonRow;
};
