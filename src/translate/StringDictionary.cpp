/*
 * Keeps keys and values in two parallel lists in insertion order, with a hash from each key to its
 * position. value() goes through the hash, while indexOfValue() scans the values.
 */
#include "StringDictionary.h"

#include "platform/VelmarError.h"

void TStringDictionary::reserve(qsizetype size)
{
    m_keys.reserve(size);
    m_values.reserve(size);
    m_index.reserve(size);
}

void TStringDictionary::add(const QString &key, const QString &value)
{
    // One hash look-up: a new key grows the index, a present one leaves its size as it was.
    const qsizetype before = m_index.size();
    qsizetype &slot = m_index[key];
    // An unchanged size means operator[] found the key and inserted nothing, so throwing here
    // leaves all three containers as they were.
    if (m_index.size() == before)
        throw VelmarError(QStringLiteral("Duplicates not allowed: the key \"%1\" is already in "
                                         "the table.")
                              .arg(key));
    // The position is taken before appending, so the first key gets 0.
    slot = m_keys.size();
    m_keys.append(key);
    m_values.append(value);
}

QString TStringDictionary::value(const QString &key) const
{
    const auto found = m_index.constFind(key);
    return found == m_index.cend() ? QString() : m_values.at(*found);
}

qsizetype TStringDictionary::indexOfValue(const QString &value) const
{
    return m_values.indexOf(value);
}
