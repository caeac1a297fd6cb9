#pragma once

#include <QListView>

#include <vector>

class QStandardItem;
class QStandardItemModel;

// A list of items shown under the headers of the groups they belong to. Groups carry a numeric
// id of their own, which items name; an item whose group id matches no group is shown above
// the groups. Items and groups are addressed by their position in the order they were added;
// group ids are unique.
class TListView : public QListView
{
    Q_OBJECT

public:
    explicit TListView(QWidget *parent = nullptr);

    // Returns the group's position.
    int addGroup(int groupId, const QString &header);
    int groupCount() const;
    int groupId(int index) const;
    QString groupHeader(int index) const;
    void setGroupHeader(int index, const QString &header);

    // Returns the item's position; the default group id -1 is no group's.
    int addItem(const QString &caption, int groupId = -1);
    int itemCount() const;
    QString itemCaption(int index) const;
    void setItemCaption(int index, const QString &caption);
    int itemGroupId(int index) const;

    void clear();

protected:
    void changeEvent(QEvent *event) override;

private:
    struct Entry
    {
        QString text;
        int groupId;
        QStandardItem *row = nullptr;
    };

    int append(std::vector<Entry> &entries, const QString &text, int groupId);
    static void rename(Entry &entry, const QString &text);
    void rebuild();
    QFont headerFont() const;

    QStandardItemModel *m_model;
    std::vector<Entry> m_groups;
    std::vector<Entry> m_items;
};
