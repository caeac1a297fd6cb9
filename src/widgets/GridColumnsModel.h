#pragma once

#include <QAbstractProxyModel>
#include <QList>
#include <QPersistentModelIndex>

// The grid's columns over the rows of any table model: column i of this model shows the
// source column whose field name is the i-th column's, with the column's title and, for a
// read-only column, without the editable flag. Rows are the source's rows, one to one.
//
// A source model names its fields in its horizontal header data under FieldNameRole, or, when
// it gives none there, in the header text (Qt::DisplayRole), as a plain table model with
// header labels does. Field names match without regard to case. A column whose field the
// source lacks shows empty cells.
class TGridColumnsModel : public QAbstractProxyModel
{
    Q_OBJECT

public:
    static constexpr int FieldNameRole = Qt::UserRole;

    explicit TGridColumnsModel(QObject *parent = nullptr);

    void setSourceModel(QAbstractItemModel *source) override;

    // Returns the new column's position.
    int addColumn(const QString &fieldName, const QString &title, bool readOnly);
    QString fieldName(int column) const;
    QString title(int column) const;
    void setTitle(int column, const QString &title);
    bool isReadOnly(int column) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    struct Column
    {
        QString fieldName;
        QString title;
        bool readOnly;
        int sourceColumn = -1;
    };

    // True when a column now shows another source column than before.
    bool resolveFields();
    void emitAllDataChanged();
    void connectSource(QAbstractItemModel *source);
    void sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                           const QList<int> &roles);
    void sourceLayoutAboutToBeChanged(QAbstractItemModel::LayoutChangeHint hint);
    void sourceLayoutChanged(QAbstractItemModel::LayoutChangeHint hint);

    QList<Column> m_columns;
    QList<QMetaObject::Connection> m_sourceConnections;
    // Persistent indexes across a source layout change, kept as source rows.
    QModelIndexList m_layoutProxyIndexes;
    QList<QPersistentModelIndex> m_layoutSourceRows;
};
