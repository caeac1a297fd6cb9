/*
 * Installs, once per process, a Qt accessibility factory that reads TForm2 widgets as windows and
 * TLinkLabel widgets as links; for any other class it returns null, so Qt's own reading applies. A
 * link's press action sends the label a Space key press.
 */
#include "AccessibleRoles.h"

#include "LinkLabel.h"
#include "main_velmar_install.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QKeyEvent>

namespace {

// A press sends the link Space, which it takes as a click.
class LinkInterface : public QAccessibleWidget
{
public:
    explicit LinkInterface(QWidget *label)
        : QAccessibleWidget(label, QAccessible::Link)
    {
    }

    QStringList actionNames() const override
    {
        // Press comes first, ahead of whatever actions QAccessibleWidget itself offers.
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &actionName) override
    {
        // Any other action name goes to QAccessibleWidget's own handling.
        if (actionName != pressAction()) {
            QAccessibleWidget::doAction(actionName);
            return;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(widget(), &press);
    }
};

QAccessibleInterface *roleFactory(const QString &classname, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    // The name is compared with the metaobject's class name, so the factory works by class alone,
    // not by object name.
    if (classname == QLatin1String(TForm2::staticMetaObject.className()))
        return new QAccessibleWidget(widget, QAccessible::Window);
    if (classname == QLatin1String(TLinkLabel::staticMetaObject.className()))
        return new LinkInterface(widget);
    return nullptr;
}

} // namespace

void AccessibleRoles::install()
{
    // The function-local static runs the lambda once, however many times install() is called.
    static const bool installed = [] {
        QAccessible::installFactory(roleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}
