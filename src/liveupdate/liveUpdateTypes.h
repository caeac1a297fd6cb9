#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <vector>

// A field that the schema marks optional (texts, byte arrays and arrays). Assigning a value
// raises its specified-flag, and only specified fields are written to XML; reading an absent
// element leaves the flag down and the value empty.
template <typename T> class Specified
{
public:
    Specified() = default;
    Specified(T value)
        : m_value(std::move(value))
        , m_specified(true)
    {
    }

    Specified &operator=(T value)
    {
        m_value = std::move(value);
        m_specified = true;
        return *this;
    }

    const T &operator*() const { return m_value; }
    const T *operator->() const { return &m_value; }
    const T &value() const { return m_value; }
    // For filling a value in place (appending array items); raises the flag like a setter.
    T &edit()
    {
        m_specified = true;
        return m_value;
    }
    bool isSpecified() const { return m_specified; }

    bool operator==(const Specified &) const = default;

private:
    T m_value{};
    bool m_specified = false;
};

// The data classes of the live-update contract. Fields are declared in the order of their XML
// child elements (liveUpdateXml.h maps them); arrays own their items by value, so freeing a
// dir_info frees its whole subtree.

// One remote file.
class file_information
{
public:
    Specified<QString> file_name; // "file_name": the name get_stream asks for
    qint64 length = 0;

    bool operator==(const file_information &) const = default;
};

// One folder of the remote installation tree.
class dir_info
{
public:
    Specified<QString> name_;                     // XML element "name"
    Specified<std::vector<dir_info>> directories; // ArrayOfDir_info, items "dir_info"
    Specified<std::vector<file_information>>
        files; // ArrayOfFile_information, items "file_information"

    bool operator==(const dir_info &) const = default;
};

class update_file_information
{
public:
    Specified<QByteArray> file_; // XML element "file"
    qint64 control_version = 0;
    Specified<QString> file_name;

    bool operator==(const update_file_information &) const = default;
};

class options_ex_data
{
public:
    Specified<QByteArray> file_stream;
    Specified<QByteArray> file_name;

    bool operator==(const options_ex_data &) const = default;
};

class predefine_database_info
{
public:
    Specified<QByteArray> database_name;
    Specified<QByteArray> database_information;

    bool operator==(const predefine_database_info &) const = default;
};

class predefine_database_data
{
public:
    Specified<QByteArray> database_stream;
    Specified<std::vector<options_ex_data>> options_ex; // items "options_ex_data"

    bool operator==(const predefine_database_data &) const = default;
};

class live_update_metadata
{
public:
    int id = 0;
    int script_type = 0;
    Specified<QString> script_name;
    Specified<QByteArray> script_metadata;

    bool operator==(const live_update_metadata &) const = default;
};

class live_update_store_proc
{
public:
    int id = 0;
    Specified<QString> store_name;
    Specified<QByteArray> store_source;
    Specified<QByteArray> store_empty_source;

    bool operator==(const live_update_store_proc &) const = default;
};

class live_update_patches_info
{
public:
    Specified<QString> file_name;
    Specified<QString> folder;
    qint64 version_control = 0;
    int file_type_id = 0;

    bool operator==(const live_update_patches_info &) const = default;
};

class live_update_version_scripts
{
public:
    int id = 0;
    int category = 0;
    Specified<QString> name_; // XML element "name"
    qint64 version_control = 0;
    QDateTime create_date;
    Specified<QString> pcname;
    Specified<QByteArray> script;
    int deleterow = 0;

    bool operator==(const live_update_version_scripts &) const = default;
};

class live_update_trigers
{
public:
    int id = 0;
    Specified<QString> trigger_name;
    Specified<QString> table_name;
    Specified<QByteArray> trigger_source;

    bool operator==(const live_update_trigers &) const = default;
};

// The array types of the contract, by their registered names.
using ArrayOfDir_info = std::vector<dir_info>;
using ArrayOfFile_information = std::vector<file_information>;
using ArrayOfLive_update_metadata = std::vector<live_update_metadata>;
using ArrayOfLive_update_store_proc = std::vector<live_update_store_proc>;
using ArrayOfLive_update_patches_info = std::vector<live_update_patches_info>;
using ArrayOfLive_update_version_scripts = std::vector<live_update_version_scripts>;
using ArrayOfLive_update_trigers = std::vector<live_update_trigers>;
using ArrayOfOptions_ex_data = std::vector<options_ex_data>;
using ArrayOfPredefine_database_info = std::vector<predefine_database_info>;
