#pragma once

#include <QPalette>
#include <QString>

class QFont;
class QWidget;

// Fonts and colours as the form designs give them: font heights in pixels, colours set on a
// widget's palette.

// The designs use Tahoma, which many systems lack. Where it is missing, a sans serif of
// similar width stands in, so texts fit the places the designs give them.
void install_font_substitutes();

QFont designFont(int pixels, bool bold = false, const QString &family = QStringLiteral("Tahoma"));
void setDesignFont(QWidget *widget, int pixels, bool bold = false,
                   const QString &family = QStringLiteral("Tahoma"));

// A background role (Window) also makes the widget fill its background.
void setPaletteColor(QWidget *widget, QPalette::ColorRole role, const QColor &color);
