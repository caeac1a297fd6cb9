#pragma once

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>

struct TLangInfo;

// One row of the translation editor: an item's key and text in the source language and its
// translation in the target language, with its position in the word list.
struct TTranslationRow
{
    QString firstName;
    QString firstText;
    QString SecondName;
    QString SecondText;
    int id = 0;
};

// The rows of the words of a translation file in the source language, each with the word at
// the same position in the target language's words, if there is one; the id is the position.
// Words without text, and captions never changed from their item's name, are no text to
// translate and get no row.
QList<TTranslationRow> translationRows(const QList<TLangInfo> &source,
                                       const QList<TLangInfo> &target);

// The editor's rows table. Only the translation is editable, and only while a target language
// is chosen; an edit made without one is refused and reported.
class TTranslationRowsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { NumberColumn, FirstTextColumn, SecondTextColumn, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    void setRows(QList<TTranslationRow> rows);
    const TTranslationRow &row(int i) const { return m_rows.at(i); }
    void setTargetChosen(bool chosen) { m_targetChosen = chosen; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    // Names the fields for the grid; the grid keeps the titles.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    void editRefused();

private:
    QList<TTranslationRow> m_rows;
    bool m_targetChosen = false;
};

// The rows in the order of their source text, filtered by "hide translated" and the search
// phrase (part of, or all of, the source or the translation, compared in upper case). Numbers
// the rows in the shown order.
class TTranslationRowsFilter : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit TTranslationRowsFilter(QObject *parent = nullptr);

    // Off shows every row; on applies the criteria below.
    void setFiltered(bool on);
    bool isFiltered() const { return m_filtered; }
    void setCriteria(bool hideTranslated, const QString &search, bool exact);

    QVariant data(const QModelIndex &index, int role) const override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    bool m_filtered = false;
    bool m_hideTranslated = false;
    QString m_search; // trimmed and upper-cased; empty: no search
    bool m_exact = false;
};
