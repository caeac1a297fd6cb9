#pragma once

#include <QPushButton>

// A push button with a picture beside its caption, drawn as a pane of glass: a rounded face
// whose upper half catches the light. The picture is the button's icon.
class TAdvGlassButton : public QPushButton
{
    Q_OBJECT

public:
    explicit TAdvGlassButton(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};
