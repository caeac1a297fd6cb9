#include "ProfileIni.h"

#include "IniDocument.h"

// Elsewhere than on Windows the file is read and written here, by the same rules.
struct ProfileIni::Private
{
    explicit Private(const QString &fileName)
        : document(fileName)
    {
    }
    IniDocument document;
};

ProfileIni::ProfileIni(const QString &fileName)
    : d(std::make_unique<Private>(fileName))
{
}

ProfileIni::~ProfileIni() = default;

const QString &ProfileIni::fileName() const
{
    return d->document.fileName();
}

std::optional<QString> ProfileIni::find(const QString &section, const QString &key) const
{
    return d->document.find(section, key);
}

void ProfileIni::writeString(const QString &section, const QString &key, const QString &value)
{
    d->document.write(section, key, value);
}

void ProfileIni::save()
{
    d->document.save();
}
