#pragma once

#include <QAbstractButton>
#include <QFont>

// What a key of the on-screen keyboard does instead of typing its caption.
enum class TSpecialKey {
    skNone,      // types its caption
    skBackSpace, // the keys that send a key of their own
    skTab,
    skReturn,
    skSpaceBar,
    skWin,
    skApp,
    skShift, // the keys that stay down until the next typed key (Caps until clicked again)
    skCaps,
    skCtrl,
    skAlt,
    skAltGr,
};

// The modifier keys of the keyboard that are down, which decide what a key shows and types.
struct TKeyboardState
{
    bool shift = false;
    bool caps = false;
    bool altGr = false;
};

// One key of TPopupTouchKeyboard. The keyboard places the keys and types them; a key keeps
// what it shows, what it types and how it is coloured.
//
// The caption is what the key types. Letters follow Shift and Caps by their case, so a layout
// only names the lower-case letter; other keys type their shift caption, when they have one,
// while Shift is down. While AltGr is down a key types its AltGr caption, which may be empty.
// Key values are Qt key codes sent with the text; 0 sends nothing, and -1 as the Shift or AltGr
// value means "the plain key value".
//
// Colours are 0x00BBGGRR values.
class TTouchKey : public QAbstractButton
{
    Q_OBJECT

public:
    explicit TTouchKey(QWidget *parent = nullptr);

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption) { repaintWith(m_caption, caption); }
    QString shiftCaption() const { return m_shiftCaption; }
    void setShiftCaption(const QString &caption) { repaintWith(m_shiftCaption, caption); }
    QString altGrCaption() const { return m_altGrCaption; }
    void setAltGrCaption(const QString &caption) { repaintWith(m_altGrCaption, caption); }

    int keyValue() const { return m_keyValue; }
    void setKeyValue(int value) { m_keyValue = value; }
    int shiftKeyValue() const { return m_shiftKeyValue; }
    void setShiftKeyValue(int value) { m_shiftKeyValue = value; }
    int altGrKeyValue() const { return m_altGrKeyValue; }
    void setAltGrKeyValue(int value) { m_altGrKeyValue = value; }

    TSpecialKey specialKey() const { return m_special; }
    void setSpecialKey(TSpecialKey special);
    bool isModifier() const;

    quint32 color() const { return m_color; }
    void setColor(quint32 color) { repaintWith(m_color, color); }
    quint32 colorDown() const { return m_colorDown; }
    void setColorDown(quint32 color) { repaintWith(m_colorDown, color); }
    quint32 textColor() const { return m_textColor; }
    void setTextColor(quint32 color) { repaintWith(m_textColor, color); }
    quint32 textColorDown() const { return m_textColorDown; }
    void setTextColorDown(quint32 color) { repaintWith(m_textColorDown, color); }

    // What the key types and sends in the keyboard's present state.
    QString typedText() const;
    int typedKeyValue() const;

    // Set by the keyboard.
    void setKeyboardState(TKeyboardState state);
    void setSmallFont(const QFont &font);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    template <typename T> void repaintWith(T &field, const T &value)
    {
        field = value;
        update();
    }
    bool isShifted() const;

    QString m_caption;
    QString m_shiftCaption;
    QString m_altGrCaption;
    int m_keyValue = 0;
    int m_shiftKeyValue = -1;
    int m_altGrKeyValue = -1;
    TSpecialKey m_special = TSpecialKey::skNone;
    quint32 m_color;
    quint32 m_colorDown;
    quint32 m_textColor;
    quint32 m_textColorDown;
    TKeyboardState m_state;
    QFont m_smallFont;
};
