/*
 * Holds the drawing and key handling shared by the image buttons. drawContent places the icon at
 * the left and centres the caption in the space that remains, with a padding on both sides.
 * drawFocusFrame adds a dotted frame only while the button has focus, and pressOnEnter turns an
 * unmodified Enter or Return into a click.
 */
#include "ButtonFace.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPainter>

namespace ButtonFace {

namespace {
// Pixels kept free at the left and right edges, and between the picture and the caption.
constexpr int Padding = 6;
}

void drawContent(QPainter &painter, const QAbstractButton &button, const QRect &face,
                 const QColor &textColor)
{
    QRect room = face.adjusted(Padding, 0, -Padding, 0);
    if (!button.icon().isNull()) {
        const QSize size = button.iconSize();
        const QIcon::Mode mode = button.isEnabled() ? QIcon::Normal : QIcon::Disabled;
        // The picture is centred vertically: a 16-pixel icon in a 30-pixel face has its centre y
        // at 14, so the picture's top is at 6.
        const QRect picture(QPoint(room.left(), room.center().y() - size.height() / 2), size);
        button.icon().paint(&painter, picture, Qt::AlignCenter, mode);
        // The caption's room starts one padding to the right of the picture.
        room.setLeft(picture.right() + Padding);
    }
    painter.setFont(button.font());
    painter.setPen(textColor);
    // TextShowMnemonic underlines the letter marked with an ampersand instead of printing the
    // ampersand.
    painter.drawText(room, Qt::AlignCenter | Qt::TextShowMnemonic, button.text());
}

void drawFocusFrame(QPainter &painter, const QAbstractButton &button, const QRect &face)
{
    if (!button.hasFocus())
        return;
    painter.setPen(QPen(button.palette().color(QPalette::ButtonText), 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    // The frame is inset three pixels; the extra pixel at the right and bottom allows for QRect's
    // inclusive right and bottom edges.
    painter.drawRect(face.adjusted(3, 3, -4, -4));
}

bool pressOnEnter(QAbstractButton &button, const QKeyEvent &event)
{
    if ((event.key() != Qt::Key_Return && event.key() != Qt::Key_Enter)
        || (event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    button.click();
    return true;
}

} // namespace ButtonFace
