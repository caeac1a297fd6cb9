#pragma once

#include <QHash>
#include <QObjectList>
#include <QString>

#include <functional>

class QWidget;
class TVSForm;
struct TComponentInfo;

// The components of a base form as the framework sees them: its named descendants in
// pre-order (the order of the form's design), without Qt's own helper objects and without
// base forms nested in it, which are forms of their own.
namespace FormComponents {

QObjectList of(const QObject *form);
// The components by name, matched regardless of letter case as component names are: keys are
// case-folded, and of two components whose names differ only in case the first one counts.
QHash<QString, QObject *> byName(const QObject *form);

// Whether the component is of a kind whose font the base form switches to Arial.
bool takesFontSwitch(const QWidget &component);

// The form's translatable items: the form itself first, then each component's texts under
// their keys, in component order.
QList<TComponentInfo> registerTexts(const TVSForm *form);

// The new text of the item under `key`, given its present text.
using Translation = std::function<QString(const QString &key, const QString &current)>;
// Puts new texts onto one component's items, keyed as registerTexts() keys them from the
// items' present texts; a component of no known kind is left as it is.
void translate(QObject *component, const Translation &translated);

} // namespace FormComponents
