/*
 * Supplies the per-type callbacks that eachField applies to every field, one overload for each
 * field kind. FieldReader treats a missing child and a nil one alike and leaves the field
 * untouched: unspecified for optional fields, default for numbers and dates. FieldWriter skips
 * optional fields that are not specified but always writes numbers and dates.
 */
#include "liveUpdateXml.h"

namespace LiveUpdateXml {

const XmlElement *FieldReader::present(QStringView name) const
{
    const XmlElement *child = m_parent.child(name);
    // A nil element carries no value, so it reads like an absent one.
    return child && !child->nil ? child : nullptr;
}

void FieldReader::operator()(QStringView name, Specified<QString> &field) const
{
    if (const XmlElement *child = present(name))
        field = readText(*child);
}

void FieldReader::operator()(QStringView name, Specified<QByteArray> &field) const
{
    if (const XmlElement *child = present(name))
        field = readBase64(*child);
}

void FieldReader::operator()(QStringView name, int &field) const
{
    if (const XmlElement *child = present(name))
        field = readInt(*child);
}

void FieldReader::operator()(QStringView name, qint64 &field) const
{
    if (const XmlElement *child = present(name))
        field = readLong(*child);
}

void FieldReader::operator()(QStringView name, QDateTime &field) const
{
    if (const XmlElement *child = present(name))
        field = readDateTime(*child);
}

void FieldWriter::operator()(QStringView name, const Specified<QString> &field) const
{
    // Only the flag decides: a specified empty text is still written as an element.
    if (field.isSpecified())
        m_writer.text(name.toString(), *field);
}

void FieldWriter::operator()(QStringView name, const Specified<QByteArray> &field) const
{
    if (field.isSpecified())
        m_writer.base64(name.toString(), *field);
}

// Numbers have no specified-flag, so they are always written, as 0 when never set.
void FieldWriter::operator()(QStringView name, int field) const
{
    m_writer.int32(name.toString(), field);
}

void FieldWriter::operator()(QStringView name, qint64 field) const
{
    m_writer.int64(name.toString(), field);
}

void FieldWriter::operator()(QStringView name, const QDateTime &field) const
{
    m_writer.dateTime(name.toString(), field);
}

} // namespace LiveUpdateXml
