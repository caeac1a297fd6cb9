/*
 * Stubs for systems other than Windows: no folder, and no failure.
 */
#include "TrustedFolder.h"

QString trusted_folder(const QString &)
{
    return QString();
}

QString make_trusted_folder(const QString &)
{
    return QString();
}
