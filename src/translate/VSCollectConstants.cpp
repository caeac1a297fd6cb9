/*
 * Keeps one owner's fixed texts both as raw "key~value" lines and as a key-to-value dictionary,
 * and looks texts up in either direction. Words is filled from the lines, from plain strings, or
 * by copying another dictionary. The static look-ups return NotFoundText when the collection
 * pointer is null.
 */
#include "VSCollectConstants.h"

#include <QHash>

namespace {
constexpr QChar Separator = u'~';
}

TVSCollectConstants::TVSCollectConstants(QObject *AOwner)
    : QObject(AOwner)
{
}

QString TVSCollectConstants::LineKey(const QString &line)
{
    const qsizetype at = line.indexOf(Separator);
    return at < 0 ? QString() : line.first(at);
}

QString TVSCollectConstants::LineValue(const QString &line)
{
    const qsizetype at = line.indexOf(Separator);
    return at < 0 ? QString() : line.sliced(at + 1);
}

void TVSCollectConstants::CopyConstants2Words(const QString &ComponentName)
{
    Q_UNUSED(ComponentName);
    // The value of a key is the one of the first line that has "~" and this key.
    QHash<QString, QString> firstValues;
    for (const QString &line : std::as_const(m_constants)) {
        const QString key = LineKey(line);
        // Lines without "~" are skipped here but are still added in the loop below, under an empty
        // key, with the value of the first line that starts with "~", or an empty value when no
        // line does.
        if (line.contains(Separator) && !firstValues.contains(key))
            firstValues.insert(key, LineValue(line));
    }
    // This pass runs over every line, so a key that appears twice in Constants reaches add twice,
    // both times with the first value.
    for (const QString &line : std::as_const(m_constants)) {
        const QString key = LineKey(line);
        m_words.add(key, firstValues.value(key));
    }
}

void TVSCollectConstants::SetWords(const QStringList &Value)
{
    // Reserves room for the new lines on top of the current words; existing words are kept.
    m_words.reserve(m_words.count() + Value.size());
    for (const QString &line : Value)
        m_words.add(line, line);
}

void TVSCollectConstants::SetWords(const TStringDictionary &Value)
{
    if (!Value.isEmpty())
        m_words = Value;
}

QString TVSCollectConstants::NotFoundText()
{
    // The fourth letter of "нaмерен" is a Latin "a": the text is kept exactly as the suite
    // has always shown it.
    return QStringLiteral("*** (ПРЕВОД) Търсеният текст не е н\u0061мерен ***");
}

QString TVSCollectConstants::GetValue(const QString &Key) const
{
    return m_words.value(Key);
}

QString TVSCollectConstants::GetKey(const QString &Value) const
{
    const qsizetype at = m_words.indexOfValue(Value);
    // Unknown values come back unchanged, so the caller cannot tell a missing key from a key equal
    // to its value.
    return at < 0 ? Value : m_words.keyAt(at);
}

QString TVSCollectConstants::GetValue(const TVSCollectConstants *collection, const QString &Key)
{
    return collection ? collection->GetValue(Key) : NotFoundText();
}

QString TVSCollectConstants::GetKey(const TVSCollectConstants *collection, const QString &Value)
{
    return collection ? collection->GetKey(Value) : NotFoundText();
}
