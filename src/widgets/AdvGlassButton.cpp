/*
 * Paints a push button as a rounded pane of glass. The face is darkened according to the press
 * state and lightened a little under the mouse, and a white gradient shine covers its upper half.
 * The picture, caption and focus frame are then drawn with the shared ButtonFace helpers. Enter
 * and Return go to ButtonFace::pressOnEnter first; any other key falls through to QPushButton.
 */
#include "AdvGlassButton.h"

#include "ButtonFace.h"

#include <QLinearGradient>
#include <QPainter>

TAdvGlassButton::TAdvGlassButton(QWidget *parent)
    : QPushButton(parent)
{
    // Hover tracking makes the button repaint when the mouse enters or leaves, so the underMouse
    // lightening shows at once.
    setAttribute(Qt::WA_Hover);
}

void TAdvGlassButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    // The half-pixel inset lays the antialiased one-pixel outline on whole pixels inside the
    // widget.
    const QRectF face = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    constexpr qreal Radius = 5;

    // An idle face is 8 percent darker than the palette's button colour and a pressed one 25
    // percent darker; the hover lightening below applies only while the button is not pressed.
    QColor base = pal.color(QPalette::Button).darker(isDown() ? 125 : 108);
    if (isEnabled() && underMouse() && !isDown())
        base = base.lighter(106);
    painter.setPen(pal.color(QPalette::Dark));
    painter.setBrush(base);
    painter.drawRoundedRect(face, Radius, Radius);

    // The shine: white light on the upper half, strongest at the top edge; a pressed pane
    // catches less of it.
    QRectF upper = face.adjusted(1, 1, -1, 0);
    upper.setHeight(face.height() / 2);
    QLinearGradient shine(upper.topLeft(), upper.bottomLeft());
    shine.setColorAt(0, QColor(255, 255, 255, isDown() ? 90 : 170));
    shine.setColorAt(1, QColor(255, 255, 255, isDown() ? 20 : 60));
    painter.setPen(Qt::NoPen);
    painter.setBrush(shine);
    // The radius is one less because the shine sits one pixel inside the face.
    painter.drawRoundedRect(upper, Radius - 1, Radius - 1);

    const QColor text =
        pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
    ButtonFace::drawContent(painter, *this, rect(), text);
    ButtonFace::drawFocusFrame(painter, *this, rect());
}

void TAdvGlassButton::keyPressEvent(QKeyEvent *event)
{
    if (!ButtonFace::pressOnEnter(*this, *event))
        QPushButton::keyPressEvent(event);
}
