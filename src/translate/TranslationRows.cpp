/*
 * Builds the translation editor's rows from two word lists and serves them to a grid.
 * translationRows pairs source and target words by position. TTranslationRowsModel holds the rows
 * and accepts edits only to the translation column. TTranslationRowsFilter sits on top to number,
 * sort and filter them, and it reads rows straight from its source model, so that model must be a
 * TTranslationRowsModel. New criteria take effect only on the next setFiltered call, which re-runs
 * the filter.
 */
#include "TranslationRows.h"

#include "TranslationCodec.h"
#include "widgets/GridColumnsModel.h"

#include <QLocale>

QList<TTranslationRow> translationRows(const QList<TLangInfo> &source,
                                       const QList<TLangInfo> &target)
{
    QList<TTranslationRow> rows;
    for (int i = 0; i < source.size(); ++i) {
        const TLangInfo &word = source.at(i);
        if (IsBlankText(word.text) || word.text == word.name)
            continue;
        // id keeps the source position i rather than the row count, so skipped words leave gaps.
        // With source words 0, 1 and 2 where word 1 is blank, the rows get ids 0 and 2.
        TTranslationRow row{word.name, word.text, QString(), QString(), i};
        // Pairing is by index, not by name: row 2 takes target word 2 even if that word's name
        // differs. A target list that is too short leaves the second name and text empty.
        if (i < target.size()) {
            row.SecondName = target.at(i).name;
            row.SecondText = target.at(i).value;
        }
        rows.append(row);
    }
    return rows;
}

void TTranslationRowsModel::setRows(QList<TTranslationRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int TTranslationRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TTranslationRowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TTranslationRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    const TTranslationRow &row = m_rows.at(index.row());
    switch (index.column()) {
    case FirstTextColumn:
        return row.firstText;
    case SecondTextColumn:
        return row.SecondText;
    default:
        return QVariant();
    }
}

Qt::ItemFlags TTranslationRowsModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.column() == SecondTextColumn)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool TTranslationRowsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || index.column() != SecondTextColumn)
        return false;
    TTranslationRow &row = m_rows[index.row()];
    const QString text = value.toString();
    // An unchanged value is accepted before the target check, so committing the same text again
    // never raises editRefused.
    if (text == row.SecondText)
        return true;
    if (!m_targetChosen) {
        emit editRefused();
        return false;
    }
    row.SecondText = text;
    emit dataChanged(index, index);
    return true;
}

QVariant TTranslationRowsModel::headerData(int section, Qt::Orientation orientation,
                                           int role) const
{
    static const char *const FieldNames[] = {"number", "firstText", "SecondText"};
    if (orientation == Qt::Horizontal && role == TGridColumnsModel::FieldNameRole && section >= 0
        && section < ColumnCount)
        return QString::fromLatin1(FieldNames[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

TTranslationRowsFilter::TTranslationRowsFilter(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    setSortLocaleAware(true);
    // Without dynamic filtering, edits in the source model are neither re-sorted nor re-filtered
    // until the filter is invalidated again.
    setDynamicSortFilter(false);
}

void TTranslationRowsFilter::setFiltered(bool on)
{
    m_filtered = on;
    invalidateFilter();
}

void TTranslationRowsFilter::setCriteria(bool hideTranslated, const QString &search, bool exact)
{
    m_hideTranslated = hideTranslated;
    // A blank search becomes empty, so filterAcceptsRow skips matching. Any other search is
    // trimmed and upper-cased once here, so "  abc " becomes "ABC". Nothing is re-filtered here;
    // setFiltered applies the new values.
    m_search = IsBlankText(search) ? QString() : QLocale().toUpper(search.trimmed());
    m_exact = exact;
}

QVariant TTranslationRowsFilter::data(const QModelIndex &index, int role) const
{
    // Numbered by proxy row, so the numbers follow the shown order after sorting and filtering,
    // not the row id.
    if (index.isValid() && index.column() == TTranslationRowsModel::NumberColumn
        && role == Qt::DisplayRole)
        return QString::number(index.row() + 1);
    return QSortFilterProxyModel::data(index, role);
}

bool TTranslationRowsFilter::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    if (!m_filtered)
        return true;
    const TTranslationRow &row =
        static_cast<const TTranslationRowsModel *>(sourceModel())->row(sourceRow);
    // A row with any non-blank translation is hidden before the search is tested.
    if (m_hideTranslated && !IsBlankText(row.SecondText))
        return false;
    if (m_search.isEmpty())
        return true;
    const QLocale locale;
    const QString first = locale.toUpper(row.firstText);
    const QString second = locale.toUpper(row.SecondText);
    // Example: the search "ABC" on the source text "abcd" matches when not exact, since "ABCD"
    // contains "ABC", but fails when exact.
    return m_exact ? (first == m_search || second == m_search)
                   : (first.contains(m_search) || second.contains(m_search));
}
