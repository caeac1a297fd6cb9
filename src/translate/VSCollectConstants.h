#pragma once

#include "StringDictionary.h"

#include <QObject>
#include <QStringList>

// The fixed texts of one owner, as designed ("key~value" lines in `Constants`) and as the
// key-to-value table `Words` that the translation routines, the translation manager and the
// translation editor work on. The owner is the QObject parent and `Name` the object name.
class TVSCollectConstants : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList Constants READ Constants WRITE SetConstants)
    Q_PROPERTY(int Tag READ Tag WRITE SetTag)

public:
    explicit TVSCollectConstants(QObject *AOwner = nullptr);

    QString Name() const { return objectName(); }
    void SetName(const QString &name) { setObjectName(name); }
    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }

    const QStringList &Constants() const { return m_constants; }
    QStringList &Constants() { return m_constants; }
    void SetConstants(const QStringList &Value) { m_constants = Value; }

    TStringDictionary &Words() { return m_words; }
    const TStringDictionary &Words() const { return m_words; }

    // The key of a "key~value" line (the text before the first "~"; empty without one) and its
    // value (the text after it; none without one).
    static QString LineKey(const QString &line);
    static QString LineValue(const QString &line);

    // Fills `Words` from `Constants`, a pair per line in line order; a key already present
    // stops it with a VelmarError, keeping the pairs added before.
    void CopyConstants2Words(const QString &ComponentName);
    // Adds each line as both key and value ("~" is not interpreted); stops like the above.
    void SetWords(const QStringList &Value);
    // Replaces `Words` by a copy of `Value`, unless `Value` is empty.
    void SetWords(const TStringDictionary &Value);

    // The text shown for every look-up through a missing collection.
    static QString NotFoundText();

    // The value under `Key`, or an empty string when there is none.
    QString GetValue(const QString &Key) const;
    // The key of the first word whose value is `Value`, or `Value` itself when none is.
    QString GetKey(const QString &Value) const;
    // The same look-ups through a collection that may be missing.
    static QString GetValue(const TVSCollectConstants *collection, const QString &Key);
    static QString GetKey(const TVSCollectConstants *collection, const QString &Value);

private:
    int m_tag = 0;
    QStringList m_constants;
    TStringDictionary m_words;
};
