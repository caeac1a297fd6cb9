/*
 * Radio buttons sit in a vertical column, each registered in an exclusive QButtonGroup with its
 * list position as id, so the group's checked id is the item index. A button toggling on emits
 * itemIndexChanged with its id; replacing the items or clearing the choice emits -1 directly,
 * because the connection ignores toggles to off.
 */
#include "RadioGroup.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

TRadioGroup::TRadioGroup(QWidget *parent)
    : QGroupBox(parent)
    , m_group(new QButtonGroup(this))
    , m_layout(new QVBoxLayout(this))
{
    connect(m_group, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            emit itemIndexChanged(id);
    });
}

QStringList TRadioGroup::items() const
{
    QStringList texts;
    for (const QRadioButton *button : m_buttons)
        texts << button->text();
    return texts;
}

void TRadioGroup::setItems(const QStringList &items)
{
    // Read before the buttons are deleted, so -1 is reported only when a choice was actually lost.
    const bool wasChosen = itemIndex() >= 0;
    qDeleteAll(m_buttons);
    m_buttons.clear();
    for (const QString &text : items) {
        // Left without an object name: the buttons are parts of the group, not components.
        auto *button = new QRadioButton(text, this);
        // An id of 0 for the first button keeps checkedId() equal to the item index, and -1 when
        // none is checked.
        m_group->addButton(button, int(m_buttons.size()));
        m_layout->addWidget(button);
        m_buttons << button;
    }
    if (wasChosen)
        emit itemIndexChanged(-1);
}

int TRadioGroup::count() const
{
    return int(m_buttons.size());
}

QString TRadioGroup::item(int index) const
{
    return m_buttons.at(index)->text();
}

void TRadioGroup::setItem(int index, const QString &text)
{
    m_buttons.at(index)->setText(text);
}

int TRadioGroup::itemIndex() const
{
    return m_group->checkedId();
}

void TRadioGroup::setItemIndex(int index)
{
    // Any other index, -1 included, clears the choice instead.
    if (index >= 0 && index < count()) {
        m_buttons.at(index)->setChecked(true);
        return;
    }
    // An exclusive group never lets its last checked button go by itself.
    if (QAbstractButton *checked = m_group->checkedButton()) {
        // Exclusivity is off only for this one uncheck.
        m_group->setExclusive(false);
        checked->setChecked(false);
        m_group->setExclusive(true);
        emit itemIndexChanged(-1);
    }
}
