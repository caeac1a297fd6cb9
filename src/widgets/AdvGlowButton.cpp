/*
 * Paints a flat push button that glows in the highlight colour. While the button is enabled and is
 * hovered, pressed or checked, its face takes a gradient from a lightened highlight and its
 * outline takes the highlight colour; otherwise both come from the plain palette. The picture,
 * caption and focus frame are drawn with the shared ButtonFace helpers. Enter and Return go to
 * ButtonFace::pressOnEnter before the default key handling.
 */
#include "AdvGlowButton.h"

#include "ButtonFace.h"

#include <QLinearGradient>
#include <QPainter>

TAdvGlowButton::TAdvGlowButton(QWidget *parent)
    : QPushButton(parent)
{
    // Hover tracking repaints the button on mouse enter and leave, which switches the glow on and
    // off.
    setAttribute(Qt::WA_Hover);
}

void TAdvGlowButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    const QRectF face = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);

    QColor fill = pal.color(QPalette::Button);
    QColor frame = pal.color(QPalette::Mid);
    // A disabled button never glows, even when it is checked.
    const bool glowing = isEnabled() && (underMouse() || isDown() || isChecked());
    if (glowing) {
        // The glow: the highlight colour fading from the top edge into the face.
        const QColor glow = pal.color(QPalette::Highlight);
        QColor top = glow.lighter(isDown() ? 110 : 170);
        QLinearGradient gradient(face.topLeft(), face.bottomLeft());
        gradient.setColorAt(0, top);
        // When pressed, the gradient runs over the full height into the plain highlight; otherwise
        // it fades into the button colour by 60 percent of the height, and the face is flat below
        // that.
        gradient.setColorAt(isDown() ? 1.0 : 0.6, isDown() ? glow : fill);
        painter.setBrush(gradient);
        frame = glow;
    } else {
        painter.setBrush(fill);
    }
    painter.setPen(frame);
    painter.drawRoundedRect(face, 2, 2);

    const QColor text = pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                  isDown() ? QPalette::HighlightedText : QPalette::ButtonText);
    ButtonFace::drawContent(painter, *this, rect(), text);
    ButtonFace::drawFocusFrame(painter, *this, rect());
}

void TAdvGlowButton::keyPressEvent(QKeyEvent *event)
{
    if (!ButtonFace::pressOnEnter(*this, *event))
        QPushButton::keyPressEvent(event);
}
