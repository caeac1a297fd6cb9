#pragma once

class QAbstractButton;
class QColor;
class QPainter;
class QRect;

namespace ButtonFace {

// Draws a button's picture and caption into `face`: the picture at the left, the caption
// centred in the room that is left, as the image buttons of the forms show them.
void drawContent(QPainter &painter, const QAbstractButton &button, const QRect &face,
                 const QColor &textColor);

// The dashed rectangle of a button that has the keyboard focus.
void drawFocusFrame(QPainter &painter, const QAbstractButton &button, const QRect &face);

} // namespace ButtonFace
