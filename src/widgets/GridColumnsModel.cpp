/*
 * Maps grid columns onto source columns by field name and forwards the source's signals in the
 * grid's terms. Each Column caches the source column it resolved to. resolveFields recomputes
 * every cache, so it runs inside each reset, each source column change and each grid column
 * insertion. Top-level row signals pass through one to one. A source column change becomes a full
 * reset, because any grid column may now point elsewhere. Layout changes are bridged by
 * remembering each persistent proxy index's source row and moving the index afterwards.
 */
#include "GridColumnsModel.h"

TGridColumnsModel::TGridColumnsModel(QObject *parent)
    : QAbstractProxyModel(parent)
{
}

void TGridColumnsModel::setSourceModel(QAbstractItemModel *source)
{
    // The reset brackets the whole swap, so views never see the new source's rows against mappings
    // resolved for the old one.
    beginResetModel();
    // Old connections are cut first, so the previous source can no longer drive this model's
    // signals.
    for (const QMetaObject::Connection &connection : std::as_const(m_sourceConnections))
        disconnect(connection);
    m_sourceConnections.clear();
    QAbstractProxyModel::setSourceModel(source);
    if (source)
        connectSource(source);
    resolveFields();
    endResetModel();
}

void TGridColumnsModel::connectSource(QAbstractItemModel *source)
{
    using M = QAbstractItemModel;
    // The grid shows a flat table: changes below the top level are none of its business.
    auto topLevel = [](const QModelIndex &parent) {
        return !parent.isValid();
    };
    auto reset = [this] {
        beginResetModel();
    };
    auto resetDone = [this] {
        // Resolved after the source has finished changing, when its headers hold the final layout,
        // and before endResetModel, so views that query again see the new mapping.
        resolveFields();
        endResetModel();
    };
    m_sourceConnections = {
        connect(source, &M::dataChanged, this, &TGridColumnsModel::sourceDataChanged),
        connect(source, &M::headerDataChanged, this,
                [this](Qt::Orientation orientation, int first, int last) {
                    // Row headers pass straight through, since rows map one to one.
                    if (orientation == Qt::Vertical) {
                        emit headerDataChanged(orientation, first, last);
                        return;
                    }
                    // Field names may have changed; titles alone change nothing here.
                    if (resolveFields())
                        emitAllDataChanged();
                }),
        connect(source, &M::rowsAboutToBeInserted, this,
                [this, topLevel](const QModelIndex &parent, int first, int last) {
                    // Rows keep the same positions in both models. The begin call has to come
                    // while the source is still about to change, so it is hooked to the AboutTo
                    // signal.
                    if (topLevel(parent))
                        beginInsertRows({}, first, last);
                }),
        connect(source, &M::rowsInserted, this,
                [this, topLevel](const QModelIndex &parent) {
                    if (topLevel(parent))
                        endInsertRows();
                }),
        connect(source, &M::rowsAboutToBeRemoved, this,
                [this, topLevel](const QModelIndex &parent, int first, int last) {
                    if (topLevel(parent))
                        beginRemoveRows({}, first, last);
                }),
        connect(source, &M::rowsRemoved, this,
                [this, topLevel](const QModelIndex &parent) {
                    if (topLevel(parent))
                        endRemoveRows();
                }),
        connect(source, &M::rowsAboutToBeMoved, this,
                [this, topLevel](const QModelIndex &from, int first, int last,
                                 const QModelIndex &to, int row) {
                    // A move to or from a nested parent is ignored at both ends, so each begin
                    // stays paired with its end.
                    if (topLevel(from) && topLevel(to))
                        beginMoveRows({}, first, last, {}, row);
                }),
        connect(source, &M::rowsMoved, this,
                [this, topLevel](const QModelIndex &from, int, int, const QModelIndex &to) {
                    if (topLevel(from) && topLevel(to))
                        endMoveRows();
                }),
        // Source columns that come, go or move change which one holds each field.
        connect(source, &M::columnsAboutToBeInserted, this, reset),
        connect(source, &M::columnsInserted, this, resetDone),
        connect(source, &M::columnsAboutToBeRemoved, this, reset),
        connect(source, &M::columnsRemoved, this, resetDone),
        connect(source, &M::columnsAboutToBeMoved, this, reset),
        connect(source, &M::columnsMoved, this, resetDone),
        connect(source, &M::modelAboutToBeReset, this, reset),
        connect(source, &M::modelReset, this, resetDone),
        connect(source, &M::layoutAboutToBeChanged, this,
                [this](const QList<QPersistentModelIndex> &, M::LayoutChangeHint hint) {
                    sourceLayoutAboutToBeChanged(hint);
                }),
        connect(source, &M::layoutChanged, this,
                [this](const QList<QPersistentModelIndex> &, M::LayoutChangeHint hint) {
                    sourceLayoutChanged(hint);
                }),
    };
}

int TGridColumnsModel::addColumn(const QString &fieldName, const QString &title, bool readOnly)
{
    // The new column goes at the end: with three columns it takes position 3.
    const int column = int(m_columns.size());
    beginInsertColumns({}, column, column);
    m_columns.append({fieldName, title, readOnly});
    // Resolved inside the insertion, so the new column's source column is known before views ask
    // for its data.
    resolveFields();
    endInsertColumns();
    return column;
}

QString TGridColumnsModel::fieldName(int column) const
{
    return m_columns.at(column).fieldName;
}

QString TGridColumnsModel::title(int column) const
{
    return m_columns.at(column).title;
}

void TGridColumnsModel::setTitle(int column, const QString &title)
{
    m_columns[column].title = title;
    // Only the header changes; the cells keep their data, so no dataChanged is emitted.
    emit headerDataChanged(Qt::Horizontal, column, column);
}

bool TGridColumnsModel::isReadOnly(int column) const
{
    return m_columns.at(column).readOnly;
}

bool TGridColumnsModel::resolveFields()
{
    const QAbstractItemModel *source = sourceModel();
    const int sourceColumns = source ? source->columnCount() : 0;
    bool changed = false;
    // For each grid column the first matching source column wins, so a later duplicate name is
    // never used. With headers "ID", "Name", "name", a column for "NAME" maps to source column 1.
    for (Column &column : m_columns) {
        int found = -1;
        for (int c = 0; c < sourceColumns && found < 0; ++c) {
            QVariant name = source->headerData(c, Qt::Horizontal, FieldNameRole);
            // Only an invalid variant falls back to the header text; a valid FieldNameRole value
            // is compared as it is.
            if (!name.isValid())
                name = source->headerData(c, Qt::Horizontal, Qt::DisplayRole);
            if (name.toString().compare(column.fieldName, Qt::CaseInsensitive) == 0)
                found = c;
        }
        // The flag tells whether any mapping moved, so the header handler can skip a repaint when
        // nothing did.
        changed |= found != column.sourceColumn;
        column.sourceColumn = found;
    }
    return changed;
}

void TGridColumnsModel::emitAllDataChanged()
{
    // With either count zero, index() would give invalid indexes, so nothing is emitted.
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

QModelIndex TGridColumnsModel::index(int row, int column, const QModelIndex &parent) const
{
    // The model is flat: any index under a parent, or outside the grid, is invalid.
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return {};
    return createIndex(row, column);
}

QModelIndex TGridColumnsModel::parent(const QModelIndex &) const
{
    return {};
}

int TGridColumnsModel::rowCount(const QModelIndex &parent) const
{
    // Without a source there are no rows, although the grid columns still exist.
    return parent.isValid() || !sourceModel() ? 0 : sourceModel()->rowCount();
}

int TGridColumnsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

bool TGridColumnsModel::hasChildren(const QModelIndex &parent) const
{
    return !parent.isValid() && rowCount() > 0 && columnCount() > 0;
}

QModelIndex TGridColumnsModel::mapToSource(const QModelIndex &proxyIndex) const
{
    if (!proxyIndex.isValid() || !sourceModel())
        return {};
    // A column whose field was not found has sourceColumn -1 and maps to an invalid index, which
    // is how its cells come out empty.
    const int sourceColumn = m_columns.at(proxyIndex.column()).sourceColumn;
    return sourceColumn < 0 ? QModelIndex() : sourceModel()->index(proxyIndex.row(), sourceColumn);
}

QModelIndex TGridColumnsModel::mapFromSource(const QModelIndex &sourceIndex) const
{
    if (!sourceIndex.isValid() || sourceIndex.parent().isValid())
        return {};
    // The first grid column showing that source column is returned; when two grid columns show the
    // same field, the later one is never reached.
    for (int column = 0; column < columnCount(); ++column) {
        if (m_columns.at(column).sourceColumn == sourceIndex.column())
            return index(sourceIndex.row(), column);
    }
    return {};
}

Qt::ItemFlags TGridColumnsModel::flags(const QModelIndex &index) const
{
    const QModelIndex source = mapToSource(index);
    // Unmapped cells can still be selected and navigated, but not edited.
    if (!source.isValid())
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    Qt::ItemFlags flags = sourceModel()->flags(source);
    // Read-only removes editing alone; selection and the source's other flags stay.
    if (m_columns.at(index.column()).readOnly)
        flags &= ~Qt::ItemIsEditable;
    return flags;
}

bool TGridColumnsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Checked here as well as in flags(), because setData can be called directly without flags()
    // being consulted.
    if (!index.isValid() || m_columns.at(index.column()).readOnly)
        return false;
    return QAbstractProxyModel::setData(index, value, role);
}

QVariant TGridColumnsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The row indicator draws its own marker; the rows carry no header text.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0
        && section < columnCount())
        return m_columns.at(section).title;
    return {};
}

void TGridColumnsModel::sourceDataChanged(const QModelIndex &topLeft,
                                          const QModelIndex &bottomRight, const QList<int> &roles)
{
    // Changes below the top level, or while the grid has no columns, have nothing to show.
    if (topLeft.parent().isValid() || columnCount() == 0)
        return;
    // Grid columns need not be contiguous in the source: the whole width of the rows changed.
    emit dataChanged(index(topLeft.row(), 0), index(bottomRight.row(), columnCount() - 1), roles);
}

void TGridColumnsModel::sourceLayoutAboutToBeChanged(QAbstractItemModel::LayoutChangeHint hint)
{
    // Emitted first, so that the persistent indexes views create in response are captured by the
    // list below as well.
    emit layoutAboutToBeChanged({}, hint);
    m_layoutProxyIndexes = persistentIndexList();
    m_layoutSourceRows.clear();
    for (const QModelIndex &index : std::as_const(m_layoutProxyIndexes))
        m_layoutSourceRows << QPersistentModelIndex(sourceModel()->index(index.row(), 0));
}

void TGridColumnsModel::sourceLayoutChanged(QAbstractItemModel::LayoutChangeHint hint)
{
    for (qsizetype i = 0; i < m_layoutProxyIndexes.size(); ++i) {
        const QModelIndex &from = m_layoutProxyIndexes.at(i);
        const QPersistentModelIndex &row = m_layoutSourceRows.at(i);
        // A proxy index at row 2, column 1 whose source row moved to 5 becomes row 5, column 1; if
        // the row vanished, the index becomes invalid.
        changePersistentIndex(from,
                              row.isValid() ? index(row.row(), from.column()) : QModelIndex());
    }
    // Cleared so the next layout change starts from empty lists.
    m_layoutProxyIndexes.clear();
    m_layoutSourceRows.clear();
    emit layoutChanged({}, hint);
}
