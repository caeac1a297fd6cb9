#pragma once

#include <QColor>

// Colours travel as 32-bit values in the 0x00BBGGRR order that the settings files and form
// designs use; they become QColor only where something is drawn.
namespace VclColor {

inline constexpr quint32 Black = 0x000000;
inline constexpr quint32 White = 0xFFFFFF;
inline constexpr quint32 Red = 0x0000FF;
inline constexpr quint32 Blue = 0xFF0000;
inline constexpr quint32 Silver = 0xC0C0C0;

// A value with its high byte set ("no colour", or a system colour index) is no plain colour:
// it gives an invalid QColor, and the drawing code uses the palette's colour instead.
inline QColor toQColor(quint32 bgr)
{
    if (bgr & 0xFF000000u)
        return QColor();
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

} // namespace VclColor
