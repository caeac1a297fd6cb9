#pragma once

#include <QCollator>
#include <QLocale>
#include <QStringList>

#include <vector>

// A list of texts that either keeps the order of addition and accepts repeats, or stays sorted
// by the locale's collation and drops a text that equals one already present. Equality is
// exact, or ignores letter case for a case-insensitive list; texts the collation alone cannot
// tell apart (it ignores control characters such as CR) are ordered by their code units, so
// no distinct text is lost. Texts are collated with QCollator::compare(), not sort keys: the
// keys of the Windows backend are not reliable (equal texts can get different keys), and the
// list must decide duplicates alike on every platform.
class TStringList
{
public:
    enum class Order { AsAdded, SortedIgnoringDuplicates };

    explicit TStringList(Order order = Order::AsAdded,
                         Qt::CaseSensitivity caseSensitivity = Qt::CaseSensitive,
                         const QLocale &locale = QLocale());
    // The sorted texts' order refers to this list's own collator.
    TStringList(const TStringList &) = delete;
    TStringList &operator=(const TStringList &) = delete;

    // False when a sorted list already holds an equal text and so drops this one.
    bool add(const QString &text);
    // Adds the texts as add() would one after the other, with fewer collations for a sorted
    // list: a large batch is better added this way than text by text.
    void addAll(const QStringList &texts);
    // Adds texts already in this list's order, with one collation per text to check that
    // order: the same as addAll() for such a batch, at a fraction of its cost. Adds nothing and
    // returns false when two neighbours are not strictly ascending (two texts this list holds
    // equal among them), and for a list kept as added.
    bool addAllInOrder(const QStringList &texts);

    qsizetype count() const;
    const QString &at(qsizetype i) const { return texts().at(i); }
    // The texts in list order.
    const QStringList &texts() const;

private:
    struct Entry
    {
        QString collated; // the text, folded for a case-insensitive list
        QString text;
    };
    struct Less
    {
        const QCollator *collator;
        Qt::CaseSensitivity caseSensitivity;
        bool operator()(const Entry &a, const Entry &b) const;
    };
    Entry entry(const QString &text) const;
    Less less() const { return Less{&m_collator, m_caseSensitivity}; }
    // Adds a strictly ascending batch: no two of its texts are equal.
    void insertAscending(std::vector<Entry> &&batch);

    Order m_order;
    Qt::CaseSensitivity m_caseSensitivity;
    QCollator m_collator;
    // A sorted list's texts in order, no two equal. A flat array rather than a tree: the lists
    // are filled in batches, which go in without a collation of their own (the check of a batch
    // given in order is the only one), and a text added on its own shifts at most a few
    // thousand entries.
    std::vector<Entry> m_sorted;
    // A sorted list's texts are copied here when asked for after a change.
    mutable QStringList m_texts;
    mutable bool m_textsStale = false;
};
