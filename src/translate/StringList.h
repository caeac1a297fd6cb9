#pragma once

#include <QCollator>
#include <QLocale>
#include <QStringList>

#include <vector>

// A list of texts that either keeps the order of addition and accepts repeats, or stays sorted
// by the locale's collation and drops a text that equals one already present. Equality is
// exact, or ignores letter case for a case-insensitive list; texts the collation alone cannot
// tell apart (it ignores control characters such as CR) are ordered by their code units, so
// no distinct text is lost.
class TStringList
{
public:
    enum class Order { AsAdded, SortedIgnoringDuplicates };

    explicit TStringList(Order order = Order::AsAdded,
                         Qt::CaseSensitivity caseSensitivity = Qt::CaseSensitive,
                         const QLocale &locale = QLocale());

    // Returns the position of the text: where it was put, or where its equal already stands.
    qsizetype add(const QString &text);

    qsizetype count() const { return m_texts.size(); }
    const QString &at(qsizetype i) const { return m_texts.at(i); }
    const QStringList &texts() const { return m_texts; }

private:
    int compare(const QString &text, const QCollatorSortKey &key, qsizetype i) const;

    Order m_order;
    Qt::CaseSensitivity m_caseSensitivity;
    QCollator m_collator;
    QStringList m_texts;
    std::vector<QCollatorSortKey> m_sortKeys; // parallel to m_texts when sorted
};
