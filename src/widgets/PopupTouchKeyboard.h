#pragma once

#include <QFont>
#include <QPointer>
#include <QWidget>

#include <array>

class TTouchKey;
enum class TSpecialKey;
struct TKeyboardState;

// The on-screen keyboard of the forms: a frameless window that stays on top, never takes the
// focus, and types into the widget that has it.
//
// Its QWERTY layout has 61 keys in five rows, indexes 0 to 60 from the top left:
//   0-13  ` 1 2 3 4 5 6 7 8 9 0 - = Backspace
//   14-27 Tab q w e r t y u i o p [ ] \ .
//   28-40 Caps a s d f g h j k l ; ' Enter
//   41-52 Shift z x c v b n m , . / Shift
//   53-60 Ctrl Win Alt Space(56) AltGr Win Menu Ctrl
// Layout files and the forms change the keys through key(i).
//
// Every click of a key is reported by keyClicked, after the key has been typed.
class TPopupTouchKeyboard : public QWidget
{
    Q_OBJECT

public:
    static constexpr int KeyCount = 61;
    static constexpr int SpaceBar = 56;

    explicit TPopupTouchKeyboard(QWidget *parent = nullptr);

    TTouchKey *key(int index) const;

    // Pixels between neighbouring keys and around them.
    int keyDistance() const { return m_keyDistance; }
    void setKeyDistance(int pixels);

    // A title strip above the keys, with a close box, by which the keyboard can be dragged.
    bool showCaption() const { return m_showCaption; }
    void setShowCaption(bool show);

    // Keeps the shown keyboard just below the widget that takes the focus, when it takes text.
    bool autoFollowFocus() const { return m_autoFollowFocus; }
    void setAutoFollowFocus(bool follow) { m_autoFollowFocus = follow; }

    // Hides the keyboard when the focus moves to a widget that takes no text.
    bool autoHide() const { return m_autoHide; }
    void setAutoHide(bool hide) { m_autoHide = hide; }

    // The font of the Shift and AltGr captions printed small in the corners of the keys.
    QFont smallFont() const { return m_smallFont; }
    void setSmallFont(const QFont &font);

    QSize sizeHint() const override;

signals:
    void keyClicked(int index);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void createKeys();
    void layoutKeys();
    void clickKey(int index);
    bool typeKey(const TTouchKey &key);
    void setModifierDown(TSpecialKey kind, bool down);
    bool isModifierDown(TSpecialKey kind) const;
    TKeyboardState state() const;
    void updateKeyFaces();
    void focusChanged(QWidget *old, QWidget *now);
    void followWidget(const QWidget &widget);
    QWidget *typingTarget() const;
    int captionHeight() const;
    QRect closeBox() const;

    std::array<TTouchKey *, KeyCount> m_keys{};
    std::array<int, KeyCount> m_quarters{}; // key widths in quarters of an ordinary key
    int m_keyDistance = 2;
    bool m_showCaption = false;
    bool m_autoFollowFocus = false;
    bool m_autoHide = false;
    QFont m_smallFont;
    QPointer<QWidget> m_lastFocus;
    QPoint m_dragOffset;
    bool m_dragging = false;
};
