#pragma once

#include "VsMessageBoxLine.h"
#include "translate/VSForms.h"

class QPushButton;
class QTextEdit;
class QWidget;

// One monitor: 0 for the primary one, 1 for any other; its left edge and width.
struct TMonitorInfo
{
    qint32 monitor_type = 0;
    qint32 left = 0;
    qint32 width = 0;
};
using TMonitorInformation = QList<TMonitorInfo>;

// What the error, information and question boxes share: the white heading band, the text
// made of coloured lines, the horizontal place on the primary monitor, and the title-bar
// close button ending the box with mrCancel.
class TVsBoxForm : public TVSForm
{
    Q_OBJECT

public:
    explicit TVsBoxForm(QWidget *parent = nullptr);

    static TVsMessageBoxLineInformation get_VsMessageBoxLineInformation(const QString &text_,
                                                                        qint32 color_)
    {
        return {text_, color_};
    }
    // The monitors, the primary one first.
    static TMonitorInformation get_monitor_information();

    void reject() override;

protected:
    // The designed colours the .ui format cannot hold (0x00BBGGRR): a text colour for every
    // text role, a background for the window and the text area alike.
    static void setTextColor(QWidget *widget, quint32 bgr);
    static void setBackground(QWidget *widget, quint32 bgr);

    // The look the question, information and login boxes share: a fixed size, above other
    // windows, the window in `windowBgr`, a white band with the heading in blue, and the white
    // text area with its font.
    void setBoxLook(quint32 windowBgr, QWidget *band, QWidget *heading, QWidget *text,
                    int textPixels);
    // Makes a button that is no tab stop take the focus, and with it Enter and Space.
    static void focusButton(QPushButton *button);
    // Appends each line as a paragraph in its colour; line breaks inside a text start new
    // paragraphs in the same colour.
    static void addLines(QTextEdit *edit, const TVsMessageBoxLines &lines);
    // Centres the box horizontally on the primary monitor, keeping its height; a failure
    // leaves it where it is.
    void placeOnPrimaryMonitor();
};
