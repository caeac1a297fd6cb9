/*
 * Keeps a list of groups and a list of items, each tagged with a group id, and shows them in a
 * one-column standard item model that it owns. Ungrouped items come first, then each group's bold,
 * unselectable header followed by its items. Each add rebuilds the model from both lists. A
 * caption change edits the existing row through the pointer each entry keeps to its row. The
 * indexes the add methods return are positions in those lists, not model rows.
 */
#include "ListView.h"

#include <QEvent>
#include <QStandardItemModel>

#include <algorithm>

TListView::TListView(QWidget *parent)
    : QListView(parent)
    , m_model(new QStandardItemModel(this))
{
    setModel(m_model);
    setEditTriggers(NoEditTriggers);
}

int TListView::addGroup(int groupId, const QString &header)
{
    return append(m_groups, header, groupId);
}

int TListView::groupCount() const
{
    return int(m_groups.size());
}

int TListView::groupId(int index) const
{
    return m_groups.at(index).groupId;
}

QString TListView::groupHeader(int index) const
{
    return m_groups.at(index).text;
}

void TListView::setGroupHeader(int index, const QString &header)
{
    rename(m_groups.at(index), header);
}

int TListView::addItem(const QString &caption, int groupId)
{
    return append(m_items, caption, groupId);
}

int TListView::itemCount() const
{
    return int(m_items.size());
}

QString TListView::itemCaption(int index) const
{
    return m_items.at(index).text;
}

void TListView::setItemCaption(int index, const QString &caption)
{
    rename(m_items.at(index), caption);
}

int TListView::itemGroupId(int index) const
{
    return m_items.at(index).groupId;
}

void TListView::clear()
{
    m_groups.clear();
    m_items.clear();
    rebuild();
}

int TListView::append(std::vector<Entry> &entries, const QString &text, int groupId)
{
    entries.push_back({text, groupId});
    rebuild();
    // The index is the entry's position in its own list: the third item added returns 2, whatever
    // group it joins.
    return int(entries.size()) - 1;
}

void TListView::rename(Entry &entry, const QString &text)
{
    entry.text = text;
    // The row pointer was set by the rebuild that followed this entry's addition.
    entry.row->setText(text);
}

void TListView::rebuild()
{
    // The shown rows follow from the two lists; captions change in place, so only adding an
    // item or a group lays the rows out anew.
    m_model->clear();
    auto appendItems = [this](auto belongs) {
        for (Entry &item : m_items) {
            if (!belongs(item))
                continue;
            item.row = new QStandardItem(item.text);
            m_model->appendRow(item.row);
        }
    };
    // Items whose group id matches no group come first, under no header.
    appendItems([this](const Entry &item) {
        return std::none_of(m_groups.begin(), m_groups.end(),
                            [&item](const Entry &group) { return group.groupId == item.groupId; });
    });
    for (Entry &group : m_groups) {
        group.row = new QStandardItem(group.text);
        group.row->setFont(headerFont());
        // A header is no item: it can be neither chosen nor edited.
        group.row->setFlags(Qt::ItemIsEnabled);
        m_model->appendRow(group.row);
        // Two groups with the same id would each list every item of that id.
        appendItems([&group](const Entry &item) { return item.groupId == group.groupId; });
    }
}

QFont TListView::headerFont() const
{
    QFont bold = font();
    bold.setBold(true);
    return bold;
}

void TListView::changeEvent(QEvent *event)
{
    QListView::changeEvent(event);
    // Headers are the list's font in bold, also after the font has been switched.
    if (event->type() == QEvent::FontChange) {
        // Each header is given the new bold font, since rows do not follow the view's font on
        // their own.
        for (Entry &group : m_groups)
            group.row->setFont(headerFont());
    }
}
