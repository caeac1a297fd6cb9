#pragma once

#include "SoapXml.h"
#include "liveUpdateTypes.h"

#include <type_traits>

// How the data classes travel as XML: each class's child elements in declared order, with
// their element names and array item names. fromXml() reads the children of an element,
// writeXml() writes them (the caller writes the enclosing element, whose name depends on
// where the value travels). Optional fields are written only when specified; an absent or nil
// element leaves a field unspecified, or zero for numbers.
namespace LiveUpdateXml {

// Calls visit(element, field) for each plain field and visit(element, item, field) for each
// array, in the order of the schema.
template <typename Self, typename Visit> void eachField(Self &self, Visit &&visit)
{
    using T = std::remove_const_t<Self>;
    if constexpr (std::is_same_v<T, file_information>) {
        visit(u"file_name", self.file_name);
        visit(u"length", self.length);
    } else if constexpr (std::is_same_v<T, dir_info>) {
        visit(u"name", self.name_);
        visit(u"directories", u"dir_info", self.directories);
        visit(u"files", u"file_information", self.files);
    } else if constexpr (std::is_same_v<T, update_file_information>) {
        visit(u"file", self.file_);
        visit(u"control_version", self.control_version);
        visit(u"file_name", self.file_name);
    } else if constexpr (std::is_same_v<T, options_ex_data>) {
        visit(u"file_stream", self.file_stream);
        visit(u"file_name", self.file_name);
    } else if constexpr (std::is_same_v<T, predefine_database_info>) {
        visit(u"database_name", self.database_name);
        visit(u"database_information", self.database_information);
    } else if constexpr (std::is_same_v<T, predefine_database_data>) {
        visit(u"database_stream", self.database_stream);
        visit(u"options_ex", u"options_ex_data", self.options_ex);
    } else if constexpr (std::is_same_v<T, live_update_metadata>) {
        visit(u"id", self.id);
        visit(u"script_type", self.script_type);
        visit(u"script_name", self.script_name);
        visit(u"script_metadata", self.script_metadata);
    } else if constexpr (std::is_same_v<T, live_update_store_proc>) {
        visit(u"id", self.id);
        visit(u"store_name", self.store_name);
        visit(u"store_source", self.store_source);
        visit(u"store_empty_source", self.store_empty_source);
    } else if constexpr (std::is_same_v<T, live_update_patches_info>) {
        visit(u"file_name", self.file_name);
        visit(u"folder", self.folder);
        visit(u"version_control", self.version_control);
        visit(u"file_type_id", self.file_type_id);
    } else if constexpr (std::is_same_v<T, live_update_version_scripts>) {
        visit(u"id", self.id);
        visit(u"category", self.category);
        visit(u"name", self.name_);
        visit(u"version_control", self.version_control);
        visit(u"create_date", self.create_date);
        visit(u"pcname", self.pcname);
        visit(u"script", self.script);
        visit(u"deleterow", self.deleterow);
    } else {
        static_assert(std::is_same_v<T, live_update_trigers>, "not a data class of the contract");
        visit(u"id", self.id);
        visit(u"trigger_name", self.trigger_name);
        visit(u"table_name", self.table_name);
        visit(u"trigger_source", self.trigger_source);
    }
}

template <typename T> T fromXml(const XmlElement &element);

// The items of an array element: its children named `itemName`; a nil item reads as empty.
template <typename T> std::vector<T> readItems(const XmlElement &array, QStringView itemName)
{
    std::vector<T> items;
    for (const XmlElement &item : array.children) {
        if (item.name == itemName && item.namespaceUri == array.namespaceUri)
            items.push_back(item.nil ? T() : fromXml<T>(item));
    }
    return items;
}

// Reads the child elements of one element into fields.
class FieldReader
{
public:
    explicit FieldReader(const XmlElement &parent)
        : m_parent(parent)
    {
    }

    void operator()(QStringView name, Specified<QString> &field) const;
    void operator()(QStringView name, Specified<QByteArray> &field) const;
    void operator()(QStringView name, int &field) const;
    void operator()(QStringView name, qint64 &field) const;
    void operator()(QStringView name, QDateTime &field) const;

    template <typename T>
    void operator()(QStringView name, QStringView itemName, Specified<std::vector<T>> &field) const
    {
        if (const XmlElement *array = present(name))
            field = readItems<T>(*array, itemName);
    }

private:
    const XmlElement *present(QStringView name) const;

    const XmlElement &m_parent;
};

// Writes fields as child elements.
class FieldWriter
{
public:
    explicit FieldWriter(SoapWriter &writer)
        : m_writer(writer)
    {
    }

    void operator()(QStringView name, const Specified<QString> &field) const;
    void operator()(QStringView name, const Specified<QByteArray> &field) const;
    void operator()(QStringView name, int field) const;
    void operator()(QStringView name, qint64 field) const;
    void operator()(QStringView name, const QDateTime &field) const;

    template <typename T>
    void operator()(QStringView name, QStringView itemName,
                    const Specified<std::vector<T>> &field) const;

private:
    SoapWriter &m_writer;
};

template <typename T> T fromXml(const XmlElement &element)
{
    T value;
    eachField(value, FieldReader(element));
    return value;
}

template <typename T> void writeXml(SoapWriter &writer, const T &value)
{
    eachField(value, FieldWriter(writer));
}

template <typename T>
void FieldWriter::operator()(QStringView name, QStringView itemName,
                             const Specified<std::vector<T>> &field) const
{
    if (!field.isSpecified())
        return;
    m_writer.begin(name.toString());
    for (const T &item : *field) {
        m_writer.begin(itemName.toString());
        writeXml(m_writer, item);
        m_writer.end();
    }
    m_writer.end();
}

} // namespace LiveUpdateXml
