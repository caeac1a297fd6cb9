/*
 * Keeps the main form in a function-local static QPointer, so get() returns null once the form has
 * been destroyed.
 */
#include "ApplicationMainForm.h"

#include <QPointer>
#include <QWidget>

namespace {
QPointer<QWidget> &mainForm()
{
    static QPointer<QWidget> form;
    return form;
}
} // namespace

namespace ApplicationMainForm {

QWidget *get()
{
    return mainForm().data();
}

void set(QWidget *form)
{
    mainForm() = form;
}

} // namespace ApplicationMainForm
