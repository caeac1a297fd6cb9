#pragma once

#include <QHash>
#include <QList>
#include <QString>

// A string-to-string table with exact (ordinal, case-sensitive) keys that is walked in the
// order its keys were added, so reverse look-ups and translation passes are repeatable.
class TStringDictionary
{
public:
    qsizetype count() const { return m_keys.size(); }
    bool isEmpty() const { return m_keys.isEmpty(); }
    // Makes room for `size` keys in all, so filling a large table rehashes nothing.
    void reserve(qsizetype size);

    // Raises VelmarError when `key` is already present; the table is left as it was.
    void add(const QString &key, const QString &value);
    bool contains(const QString &key) const { return m_index.contains(key); }
    // The value under `key`, or a null string when there is none.
    QString value(const QString &key) const;
    // The first key, in insertion order, whose value equals `value` exactly; -1 when none does.
    qsizetype indexOfValue(const QString &value) const;

    const QString &keyAt(qsizetype i) const { return m_keys.at(i); }
    const QString &valueAt(qsizetype i) const { return m_values.at(i); }
    void setValueAt(qsizetype i, const QString &value) { m_values[i] = value; }

private:
    QList<QString> m_keys;
    QList<QString> m_values;
    QHash<QString, qsizetype> m_index;
};
