#pragma once

#include <QLabel>

// The window's label that acts as a link. A class of its own so that a screen reader reads it
// as a link (AccessibleRoles): Qt reads every QLabel as static text.
class TLinkLabel : public QLabel
{
    Q_OBJECT

public:
    using QLabel::QLabel;
};
