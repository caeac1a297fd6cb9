#include "TouchKey.h"

#include "VclColor.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace {
// Pressed keys turn blue (red 0, green 128, blue 255) with white text.
constexpr quint32 DefaultColorDown = 0xFF8000;
// Room left between a caption and the key's edges, as for the small captions in the corners.
constexpr int CaptionMargin = 4;
constexpr int LeastCaptionPixels = 6;

QColor drawn(quint32 color, const QColor &fallback)
{
    const QColor c = VclColor::toQColor(color);
    return c.isValid() ? c : fallback;
}

// `font`, made smaller as far as it must for `text` to be `width` wide at most on `device`: a
// layout's caption ("Backspace") may be longer than its key.
QFont fitted(QFont font, const QString &text, int width, QPaintDevice *device)
{
    // Some fonts' ink reaches past their advance (bearings): whichever is wider counts.
    const auto wideness = [&text, device](const QFont &f) {
        const QFontMetrics metrics(f, device);
        return std::max(metrics.horizontalAdvance(text), metrics.boundingRect(text).width());
    };
    int wide = wideness(font);
    int pixels = QFontInfo(font).pixelSize();
    // The width follows the size closely but not exactly (hinting): a few steps at most.
    for (int step = 0; step < 8 && wide > width && pixels > LeastCaptionPixels; ++step) {
        pixels = std::max(LeastCaptionPixels, std::min(pixels - 1, pixels * width / wide));
        font.setPixelSize(pixels);
        wide = wideness(font);
    }
    return font;
}
} // namespace

TTouchKey::TTouchKey(QWidget *parent)
    : QAbstractButton(parent)
    , m_color(VclColor::Silver)
    , m_colorDown(DefaultColorDown)
    , m_textColor(VclColor::Black)
    , m_textColorDown(VclColor::White)
{
    // Clicking a key must leave the focus where the text goes.
    setFocusPolicy(Qt::NoFocus);
}

void TTouchKey::setSpecialKey(TSpecialKey special)
{
    m_special = special;
    // Modifier keys stay down between clicks; every other key springs back.
    setCheckable(isModifier());
    update();
}

bool TTouchKey::isModifier() const
{
    return m_special >= TSpecialKey::skShift;
}

bool TTouchKey::isShifted() const
{
    const bool isLetter = m_caption.toUpper() != m_caption;
    return isLetter ? m_state.shift != m_state.caps : m_state.shift;
}

QString TTouchKey::typedText() const
{
    if (m_state.altGr)
        return m_altGrCaption;
    if (!isShifted())
        return m_caption;
    const QString upper = m_caption.toUpper();
    if (upper != m_caption)
        return upper;
    return m_shiftCaption.isEmpty() ? m_caption : m_shiftCaption;
}

int TTouchKey::typedKeyValue() const
{
    if (m_state.altGr && m_altGrKeyValue != -1)
        return m_altGrKeyValue;
    if (isShifted() && m_shiftKeyValue != -1)
        return m_shiftKeyValue;
    return m_keyValue;
}

void TTouchKey::setKeyboardState(TKeyboardState state)
{
    m_state = state;
    update();
}

void TTouchKey::setSmallFont(const QFont &font)
{
    m_smallFont = font;
    update();
}

void TTouchKey::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const bool down = isDown() || isChecked();
    const QColor fill = drawn(down ? m_colorDown : m_color, palette().color(QPalette::Button));
    const QColor text =
        drawn(down ? m_textColorDown : m_textColor, palette().color(QPalette::ButtonText));

    const QRect face = rect().adjusted(0, 0, -1, -1);
    painter.setPen(fill.darker(160));
    painter.setBrush(fill);
    painter.drawRect(face);

    painter.setPen(text);
    const bool typesCaption = m_special == TSpecialKey::skNone;
    const QString caption = typesCaption ? typedText() : m_caption;
    painter.setFont(fitted(font(), caption, face.width() - 2 * CaptionMargin, this));
    painter.drawText(face, Qt::AlignCenter, caption);
    if (!typesCaption)
        return;

    // What Shift and AltGr would give, small in the corners, as printed on a real key.
    painter.setFont(m_smallFont);
    const QRect corners = face.adjusted(4, 2, -4, -2);
    const bool hasCase = m_caption.toUpper() != m_caption;
    if (!m_state.shift && !m_state.altGr && !hasCase && !m_shiftCaption.isEmpty())
        painter.drawText(corners, Qt::AlignLeft | Qt::AlignTop, m_shiftCaption);
    if (!m_state.altGr && !m_altGrCaption.isEmpty())
        painter.drawText(corners, Qt::AlignRight | Qt::AlignBottom, m_altGrCaption);
}
