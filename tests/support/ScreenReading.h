#pragma once

#include <QAccessible>
#include <QMetaEnum>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QWidget>

// What a screen reader finds in a window, for tests that check it can tell the person what
// each control is. Reading starts Qt's accessibility, as a screen reader's arrival does.
namespace ScreenReading {

// The parts a screen reader knows of, window first, depth first; with `shownOnly`, the hidden
// ones and what is inside them are left out, as a screen reader leaves them out.
inline QList<QAccessibleInterface *> parts(QWidget *window, bool shownOnly)
{
    QAccessible::setActive(true);
    QList<QAccessibleInterface *> found;
    QList<QAccessibleInterface *> todo{QAccessible::queryAccessibleInterface(window)};
    while (!todo.isEmpty()) {
        QAccessibleInterface *part = todo.takeFirst();
        if (!part || !part->isValid() || (shownOnly && part->state().invisible))
            continue;
        found.append(part);
        QList<QAccessibleInterface *> children;
        for (int i = 0; i < part->childCount(); ++i)
            children.append(part->child(i));
        todo = children + todo;
    }
    return found;
}

// A part the person acts on, which must say what it is.
inline bool isControl(const QAccessibleInterface &part)
{
    switch (part.role()) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
    case QAccessible::TreeItem:
    case QAccessible::ListItem:
    case QAccessible::Link:
    case QAccessible::PageTab:
    case QAccessible::MenuItem:
        return true;
    case QAccessible::EditableText:
        return !part.state().readOnly;
    default:
        return false;
    }
}

// The part as a failure names it: its role, its name and the widget it stands for.
inline QString describe(const QAccessibleInterface &part)
{
    const QObject *object = part.object();
    return QStringLiteral("%1 \"%2\" (%3)")
        .arg(QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(part.role())),
             part.text(QAccessible::Name), object ? object->objectName() : QStringLiteral("item"));
}

// What would leave a screen reader's user guessing, one line each: a shown control without a
// name in words (a button read as "..." says nothing), and any part, shown or not (a hidden tab is
// read too), named like a widget of the program rather than in words ("tb_settings", "btnOk",
// "Button3").
inline QStringList unreadable(QWidget *window)
{
    QSet<QString> objectNames{window->objectName()};
    for (const QObject *child : window->findChildren<QObject *>())
        objectNames.insert(child->objectName());
    objectNames.remove(QString());
    static const QRegularExpression programName(QStringLiteral("_|^tb_|^btn"),
                                                QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression letter(QStringLiteral("\\p{L}"));
    QStringList problems;
    for (QAccessibleInterface *part : parts(window, true)) {
        if (isControl(*part) && !part->text(QAccessible::Name).contains(letter))
            problems << QStringLiteral("no name: ") + describe(*part);
    }
    for (QAccessibleInterface *part : parts(window, false)) {
        const QString name = part->text(QAccessible::Name);
        if (objectNames.contains(name) || name.contains(programName))
            problems << QStringLiteral("a widget's name: ") + describe(*part);
    }
    return problems;
}

} // namespace ScreenReading
