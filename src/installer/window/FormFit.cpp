#include "FormFit.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QMargins>
#include <QRect>
#include <QTreeView>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

// Below this a design is not readable any more; it is not made smaller still.
constexpr double LeastFactor = 0.25;

// Placed by the design rather than by the widget it is in: a widget on the form itself, or on
// one of the design's pages and panels, which are plain named widgets. The pages themselves
// are placed by their page control, as are a combo box's or a text area's inner parts.
bool isDesigned(const QWidget &widget, const QWidget &form)
{
    const QWidget *parent = widget.parentWidget();
    if (parent == &form)
        return true;
    return parent && parent->metaObject() == &QWidget::staticMetaObject
           && !parent->objectName().isEmpty()
           && !parent->objectName().startsWith(QStringLiteral("qt_"));
}

} // namespace

QMargins frame_of(const QWidget &window)
{
    const QWindow *handle = window.windowHandle();
    const QMargins frame = handle ? handle->frameMargins() : QMargins();
    // A window system that has not placed the window yet gives none.
    return frame.isNull() ? QMargins(8, 32, 8, 8) : frame;
}

double fit_factor(const QSize &design, const QMargins &frame, const QRect &room)
{
    const double across =
        double(room.width() - frame.left() - frame.right()) / std::max(design.width(), 1);
    const double down =
        double(room.height() - frame.top() - frame.bottom()) / std::max(design.height(), 1);
    return std::clamp(std::min(across, down), LeastFactor, 1.0);
}

void scale_design(QWidget &form, double factor)
{
    const auto scaled = [factor](int value) {
        return int(std::lround(value * factor));
    };
    // Edges rather than sizes, so that widgets that touch in the design still touch.
    const auto scaledRect = [&scaled](const QRect &rect) {
        return QRect(
            QPoint(scaled(rect.left()), scaled(rect.top())),
            QPoint(scaled(rect.left() + rect.width()) - 1, scaled(rect.top() + rect.height()) - 1));
    };
    // A font set on the widget itself; the others follow the widget they are in.
    const auto scaleFont = [&scaled, factor](QWidget &widget) {
        if (!widget.testAttribute(Qt::WA_SetFont))
            return;
        QFont font = widget.font();
        if (font.pixelSize() > 0)
            font.setPixelSize(std::max(1, scaled(font.pixelSize())));
        else
            font.setPointSizeF(font.pointSizeF() * factor);
        widget.setFont(font);
    };

    scaleFont(form);
    for (QWidget *widget : form.findChildren<QWidget *>()) {
        if (!isDesigned(*widget, form))
            continue;
        widget->setGeometry(scaledRect(widget->geometry()));
        scaleFont(*widget);
        if (auto *combo = qobject_cast<QComboBox *>(widget))
            combo->setIconSize(combo->iconSize() * factor);
        if (auto *view = qobject_cast<QAbstractItemView *>(widget))
            view->setIconSize(view->iconSize() * factor);
        if (auto *tree = qobject_cast<QTreeView *>(widget))
            tree->setIndentation(scaled(tree->indentation()));
    }
    form.setFixedSize(scaled(form.width()), scaled(form.height()));
}
