#pragma once

#include <QPushButton>

// A flat push button with a picture beside its caption that glows in the highlight colour
// while the mouse is over it. The picture is the button's icon.
class TAdvGlowButton : public QPushButton
{
    Q_OBJECT

public:
    explicit TAdvGlowButton(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};
