#include "FormLook.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>
#include <QWidget>

void install_font_substitutes()
{
    if (QFontDatabase::hasFamily(QStringLiteral("Tahoma")))
        return;
    QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                               QStringList{QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                                           QStringLiteral("DejaVu Sans")});
}

QFont designFont(int pixels, bool bold, const QString &family)
{
    QFont font(family);
    // Pixel size rather than points, so text keeps the design's height at any screen resolution.
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

void setDesignFont(QWidget *widget, int pixels, bool bold, const QString &family)
{
    widget->setFont(designFont(pixels, bold, family));
}

void setPaletteColor(QWidget *widget, QPalette::ColorRole role, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
    // A widget that does not auto-fill does not paint its Window role, so without this the colour
    // would not show.
    if (role == QPalette::Window)
        widget->setAutoFillBackground(true);
}
