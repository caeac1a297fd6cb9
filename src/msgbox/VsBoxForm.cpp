#include "VsBoxForm.h"

#include "translate/VSCollectConstants.h"
#include "widgets/FormLook.h"
#include "widgets/VclColor.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QTextCursor>
#include <QTextEdit>

#include <algorithm>

namespace {

// Set by setLanguageFolder; boxes are made on the user-interface thread only.
QString &languageFolder()
{
    static QString folder;
    return folder;
}

// -1 for left and up, 1 for right and down, else 0.
int arrowStep(const QKeyEvent &event)
{
    if ((event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return 0;
    switch (event.key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        return -1;
    case Qt::Key_Right:
    case Qt::Key_Down:
        return 1;
    default:
        return 0;
    }
}

} // namespace

TVsBoxForm::TVsBoxForm(QWidget *parent)
    : TVSForm(parent)
    , m_fixedTexts(new TVSCollectConstants(this))
{
    m_fixedTexts->SetName(QStringLiteral("Texts"));
    m_fixedTexts->SetConstants(
        {QStringLiteral("error~ГРЕШКА"), QStringLiteral("information~ИНФОРМАЦИЯ"),
         QStringLiteral("question~ВЪПРОС"), QStringLiteral("attention~ВНИМАНИЕ !!!!")});
}

void TVsBoxForm::setLanguageFolder(const QString &folder)
{
    languageFolder() = folder;
}

void TVsBoxForm::PrepareTranslation()
{
    if (!languageFolder().isEmpty())
        SetTranslationPath(languageFolder());
}

QString TVsBoxForm::fixedText(const QString &text) const
{
    for (const QString &line : m_fixedTexts->Constants()) {
        if (TVSCollectConstants::LineValue(line) == text)
            return m_fixedTexts->GetValue(TVSCollectConstants::LineKey(line));
    }
    return text;
}

void TVsBoxForm::setButtonRow(std::initializer_list<QPushButton *> row)
{
    m_buttonRow = row;
    for (QPushButton *button : row)
        button->installEventFilter(this);
}

bool TVsBoxForm::moveAlongRow(int step)
{
    const auto takes = [](const QPushButton *button) {
        return button->isVisible() && button->isEnabled();
    };
    QPushButton *next = nullptr;
    const qsizetype at = m_buttonRow.indexOf(focusWidget());
    if (at >= 0) {
        for (qsizetype i = at + step; !next && i >= 0 && i < m_buttonRow.size(); i += step)
            next = takes(m_buttonRow.at(i)) ? m_buttonRow.at(i) : nullptr;
    } else {
        // Nothing of the row has the focus yet (a box may open without): the arrow takes it
        // to the default button, else to the first one.
        for (QPushButton *button : std::as_const(m_buttonRow)) {
            if (takes(button) && (button->isDefault() || !next))
                next = button;
        }
    }
    if (!next)
        return false;
    // Drawn with its focus frame, as after Tab.
    setAttribute(Qt::WA_KeyboardFocusChange);
    next->setFocus(step < 0 ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    return true;
}

bool TVsBoxForm::eventFilter(QObject *watched, QEvent *event)
{
    // The button's own arrow handling would follow the tab order, which leaves out every
    // button but one in the question box.
    if (event->type() == QEvent::KeyPress && m_buttonRow.contains(watched)) {
        if (const int step = arrowStep(*static_cast<QKeyEvent *>(event))) {
            moveAlongRow(step);
            return true;
        }
    }
    return TVSForm::eventFilter(watched, event);
}

void TVsBoxForm::keyPressEvent(QKeyEvent *event)
{
    if (const int step = arrowStep(*event); step != 0 && moveAlongRow(step))
        return;
    TVSForm::keyPressEvent(event);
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
    // Drawn with its focus frame, as after Tab, so that it shows which button Enter and Space
    // press.
    button->window()->setAttribute(Qt::WA_KeyboardFocusChange);
    button->setFocus();
}

void TVsBoxForm::addLines(QTextEdit *edit, const TVsMessageBoxLines &lines) const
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
        QString text = fixedText(line.text);
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        cursor.insertText(text, format);
    }
    // The box's own cursor moved along with each insertion; a text longer than the box is read
    // from its beginning, its first line in view.
    edit->moveCursor(QTextCursor::Start);
}

void TVsBoxForm::placeOnPrimaryMonitor()
{
    const TMonitorInformation monitors = get_monitor_information();
    if (monitors.isEmpty())
        return;
    move(monitors.first().width / 2 - width() / 2, y());
}
