#include "StringList.h"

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

bool TStringList::add(const QString &text)
{
    if (m_order == Order::AsAdded) {
        m_texts.append(text);
        return true;
    }
    // A case-insensitive list collates the folded text, so texts equal but for case get equal
    // keys whatever the collation backend makes of the case setting.
    QString collated = m_caseSensitivity == Qt::CaseInsensitive ? text.toCaseFolded() : text;
    const bool added = m_sorted.insert(Entry{std::move(collated), text}).second;
    m_textsStale = m_textsStale || added;
    return added;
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
