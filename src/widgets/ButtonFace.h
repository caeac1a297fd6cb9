#pragma once

class QAbstractButton;
class QColor;
class QKeyEvent;
class QPainter;
class QRect;

namespace ButtonFace {

// Draws a button's picture and caption into `face`: the picture at the left, the caption
// centred in the room that is left, as the image buttons of the forms show them.
void drawContent(QPainter &painter, const QAbstractButton &button, const QRect &face,
                 const QColor &textColor);

// The dashed rectangle of a button that has the keyboard focus.
void drawFocusFrame(QPainter &painter, const QAbstractButton &button, const QRect &face);

// Enter and Return press the focused image button as Space does, also where it is no
// auto-default button of a dialog. Returns whether the key was taken.
bool pressOnEnter(QAbstractButton &button, const QKeyEvent &event);

} // namespace ButtonFace
