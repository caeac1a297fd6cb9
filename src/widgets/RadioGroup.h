#pragma once

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QRadioButton;
class QVBoxLayout;

// A group box of radio buttons given as a list of item texts, of which at most one is chosen.
// The caption is the group box title; the item index is -1 while no item is chosen.
class TRadioGroup : public QGroupBox
{
    Q_OBJECT
    Q_PROPERTY(QStringList items READ items WRITE setItems)
    Q_PROPERTY(int itemIndex READ itemIndex WRITE setItemIndex NOTIFY itemIndexChanged)

public:
    explicit TRadioGroup(QWidget *parent = nullptr);

    QStringList items() const;
    // Replaces all items; no item is chosen afterwards.
    void setItems(const QStringList &items);
    int count() const;
    QString item(int index) const;
    // Changes one item's text in place, keeping the choice.
    void setItem(int index, const QString &text);

    int itemIndex() const;
    void setItemIndex(int index);

signals:
    void itemIndexChanged(int index);

private:
    QButtonGroup *m_group;
    QVBoxLayout *m_layout;
    QList<QRadioButton *> m_buttons;
};
