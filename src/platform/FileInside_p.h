#pragma once

#include <QString>

// Why FileInside does not reach an entry behind a folder on its way that is a link or junction.
inline QString file_inside_through_link()
{
    return QStringLiteral("a folder on its way is a link, which a removal does not go through");
}
