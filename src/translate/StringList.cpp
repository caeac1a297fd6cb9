#include "StringList.h"

TStringList::TStringList(Order order, Qt::CaseSensitivity caseSensitivity, const QLocale &locale)
    : m_order(order)
    , m_caseSensitivity(caseSensitivity)
    , m_collator(locale)
{
    m_collator.setCaseSensitivity(caseSensitivity);
}

int TStringList::compare(const QString &text, const QCollatorSortKey &key, qsizetype i) const
{
    // Sort keys are computed once per text: a sorted insert then costs one collation instead
    // of one per comparison of the binary search.
    const int collated = key.compare(m_sortKeys[size_t(i)]);
    if (collated != 0)
        return collated;
    return QString::compare(text, m_texts.at(i), m_caseSensitivity);
}

qsizetype TStringList::add(const QString &text)
{
    if (m_order == Order::AsAdded) {
        m_texts.append(text);
        return m_texts.size() - 1;
    }

    // A case-insensitive list collates the folded text, so texts equal but for case get equal
    // keys whatever the collation backend makes of the case setting.
    QCollatorSortKey key = m_collator.sortKey(
        m_caseSensitivity == Qt::CaseInsensitive ? text.toCaseFolded() : text);
    qsizetype low = 0;
    qsizetype high = m_texts.size();
    while (low < high) {
        const qsizetype middle = low + (high - low) / 2;
        const int c = compare(text, key, middle);
        if (c == 0)
            return middle;
        if (c < 0)
            high = middle;
        else
            low = middle + 1;
    }
    m_texts.insert(low, text);
    m_sortKeys.insert(m_sortKeys.begin() + low, std::move(key));
    return low;
}
