#pragma once

class QWidget;

// The application's main form, as the program names it: forms made while it exists get a
// taskbar button of their own, and errors may be handed over to it.
namespace ApplicationMainForm {
QWidget *get();
// The form is forgotten when it is destroyed.
void set(QWidget *form);
} // namespace ApplicationMainForm
