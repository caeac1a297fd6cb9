#pragma once

#include <QCollator>
#include <QLocale>
#include <QStringList>

#include <set>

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

    Order m_order;
    Qt::CaseSensitivity m_caseSensitivity;
    QCollator m_collator;
    // A sorted list keeps its texts in a tree, so an addition costs no shifting of the texts
    // after it; the flat list is made again when asked for after a change.
    std::set<Entry, Less> m_sorted;
    mutable QStringList m_texts;
    mutable bool m_textsStale = false;
};
