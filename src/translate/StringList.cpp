#include "StringList.h"

#include <QSet>

#include <algorithm>
#include <vector>

TStringList::TStringList(Order order, Qt::CaseSensitivity caseSensitivity, const QLocale &locale)
    : m_order(order)
    , m_caseSensitivity(caseSensitivity)
    , m_collator(locale)
    , m_sorted(Less{&m_collator, caseSensitivity})
{
    m_collator.setCaseSensitivity(caseSensitivity);
}

bool TStringList::Less::operator()(const Entry &a, const Entry &b) const
{
    const int collated = collator->compare(a.collated, b.collated);
    if (collated != 0)
        return collated < 0;
    return QString::compare(a.text, b.text, caseSensitivity) < 0;
}

TStringList::Entry TStringList::entry(const QString &text) const
{
    // A case-insensitive list collates the folded text, so texts equal but for case get equal
    // keys whatever the collation backend makes of the case setting.
    return Entry{m_caseSensitivity == Qt::CaseInsensitive ? text.toCaseFolded() : text, text};
}

bool TStringList::add(const QString &text)
{
    if (m_order == Order::AsAdded) {
        m_texts.append(text);
        return true;
    }
    const bool added = m_sorted.insert(entry(text)).second;
    m_textsStale = m_textsStale || added;
    return added;
}

void TStringList::addAll(const QStringList &texts)
{
    if (m_order == Order::AsAdded) {
        m_texts.append(texts);
        return;
    }
    // Collating is the cost here (the catalogue of the translation manager takes tens of
    // thousands of comparisons). An exact repeat is dropped without collating it, and the rest
    // is sorted once, which takes about a quarter fewer comparisons than placing each text in
    // the tree on its own. A stable sort keeps the first added of equal texts first, so that it
    // is the one the tree keeps, as with add().
    std::vector<Entry> batch;
    batch.reserve(size_t(texts.size()));
    QSet<QString> seen;
    seen.reserve(texts.size());
    for (const QString &text : texts) {
        const qsizetype before = seen.size();
        seen.insert(text);
        if (seen.size() == before)
            continue;
        batch.push_back(entry(text));
    }
    std::stable_sort(batch.begin(), batch.end(), m_sorted.key_comp());
    // In sorted order each text belongs after the last one; the hint lets the tree check that
    // with one comparison instead of a walk from its root.
    for (Entry &item : batch) {
        const size_t before = m_sorted.size();
        m_sorted.insert(m_sorted.end(), std::move(item));
        m_textsStale = m_textsStale || m_sorted.size() != before;
    }
}

qsizetype TStringList::count() const
{
    return m_order == Order::AsAdded ? m_texts.size() : qsizetype(m_sorted.size());
}

const QStringList &TStringList::texts() const
{
    if (m_textsStale) {
        m_texts.clear();
        m_texts.reserve(qsizetype(m_sorted.size()));
        for (const Entry &entry : m_sorted)
            m_texts.append(entry.text);
        m_textsStale = false;
    }
    return m_texts;
}
