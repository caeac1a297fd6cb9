#include "VsBoxForm.h"

#include "widgets/FormLook.h"
#include "widgets/VclColor.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTextCursor>
#include <QTextEdit>

#include <algorithm>

TVsBoxForm::TVsBoxForm(QWidget *parent)
    : TVSForm(parent)
{
}

TMonitorInformation TVsBoxForm::get_monitor_information()
{
    TMonitorInformation monitors;
    const QScreen *primary = QGuiApplication::primaryScreen();
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QRect bounds = screen->geometry();
        monitors.append({screen == primary ? 0 : 1, bounds.left(), bounds.width()});
    }
    std::stable_sort(monitors.begin(), monitors.end(),
                     [](const TMonitorInfo &a, const TMonitorInfo &b) {
                         return a.monitor_type < b.monitor_type;
                     });
    return monitors;
}

void TVsBoxForm::reject()
{
    done(mrCancel);
}

void TVsBoxForm::setTextColor(QWidget *widget, quint32 bgr)
{
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        setPaletteColor(widget, role, VclColor::toQColor(bgr));
}

void TVsBoxForm::setBackground(QWidget *widget, quint32 bgr)
{
    setPaletteColor(widget, QPalette::Base, VclColor::toQColor(bgr));
    setPaletteColor(widget, QPalette::Window, VclColor::toQColor(bgr));
}

void TVsBoxForm::setBoxLook(quint32 windowBgr, QWidget *band, QWidget *heading, QWidget *text,
                            int textPixels)
{
    setFixedSize(size());
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setBackground(this, windowBgr);
    setBackground(band, 0xFFFFFF);
    setDesignFont(heading, 27);
    setTextColor(heading, 0xB78C5A);
    setDesignFont(text, textPixels);
    setBackground(text, 0xFFFFFF);
}

void TVsBoxForm::focusButton(QPushButton *button)
{
    button->setFocusPolicy(Qt::StrongFocus);
    button->setAutoDefault(true);
    button->setFocus();
}

void TVsBoxForm::addLines(QTextEdit *edit, const TVsMessageBoxLines &lines)
{
    QTextCursor cursor(edit->document());
    bool first = edit->document()->isEmpty();
    for (const TVsMessageBoxLineInformation &line : lines) {
        QTextCharFormat format;
        format.setForeground(VclColor::toQColor(quint32(line.color)));
        cursor.movePosition(QTextCursor::End);
        if (first)
            cursor.setBlockCharFormat(format);
        else
            cursor.insertBlock(QTextBlockFormat(), format);
        first = false;
        QString text = line.text;
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        cursor.insertText(text, format);
    }
}

void TVsBoxForm::placeOnPrimaryMonitor()
{
    const TMonitorInformation monitors = get_monitor_information();
    if (monitors.isEmpty())
        return;
    move(monitors.first().width / 2 - width() / 2, y());
}
