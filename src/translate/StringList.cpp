#include "StringList.h"

#include <QSet>

#include <algorithm>
#include <iterator>

TStringList::TStringList(Order order, Qt::CaseSensitivity caseSensitivity, const QLocale &locale)
    : m_order(order)
    , m_caseSensitivity(caseSensitivity)
    , m_collator(locale)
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
    Entry item = entry(text);
    const auto at = std::lower_bound(m_sorted.begin(), m_sorted.end(), item, less());
    if (at != m_sorted.end() && !less()(item, *at))
        return false;
    m_sorted.insert(at, std::move(item));
    m_textsStale = true;
    return true;
}

void TStringList::addAll(const QStringList &texts)
{
    if (m_order == Order::AsAdded) {
        m_texts.append(texts);
        return;
    }
    // Collating is the cost here (the catalogue of the translation manager takes tens of
    // thousands of comparisons). An exact repeat is dropped without collating it, and the rest
    // is sorted once, which takes about a quarter fewer comparisons than placing each text on
    // its own. A stable sort keeps the first added of equal texts first, so that it is the one
    // kept, as with add().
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
    const Less less = this->less();
    std::stable_sort(batch.begin(), batch.end(), less);
    // Texts a case-insensitive list holds equal now stand together, the first added first.
    batch.erase(
        std::unique(batch.begin(), batch.end(),
                    [&less](const Entry &kept, const Entry &next) { return !less(kept, next); }),
        batch.end());
    insertAscending(std::move(batch));
}

bool TStringList::addAllInOrder(const QStringList &texts)
{
    if (m_order == Order::AsAdded)
        return false;
    std::vector<Entry> batch;
    batch.reserve(size_t(texts.size()));
    const Less less = this->less();
    for (const QString &text : texts) {
        batch.push_back(entry(text));
        if (batch.size() > 1 && !less(batch[batch.size() - 2], batch.back()))
            return false;
    }
    insertAscending(std::move(batch));
    return true;
}

void TStringList::insertAscending(std::vector<Entry> &&batch)
{
    if (batch.empty())
        return;
    m_textsStale = true;
    if (m_sorted.empty()) {
        m_sorted = std::move(batch);
        return;
    }
    // Merged with the texts added before, which stay and keep an equal text of the batch out.
    const Less less = this->less();
    std::vector<Entry> merged;
    merged.reserve(m_sorted.size() + batch.size());
    auto earlier = m_sorted.begin();
    for (Entry &item : batch) {
        while (earlier != m_sorted.end() && less(*earlier, item))
            merged.push_back(std::move(*earlier++));
        if (earlier == m_sorted.end() || less(item, *earlier))
            merged.push_back(std::move(item));
    }
    std::move(earlier, m_sorted.end(), std::back_inserter(merged));
    m_sorted = std::move(merged);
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
