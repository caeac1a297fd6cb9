#pragma once

#include "InstallRecord.h"

#include <QString>
#include <QStringView>

// How a file of an installation stands against its entry in the installation's record.

// Whether `path` (relative to the installation folder, "/" between folders) is the site's data:
// everything under DataBases, the login database included. An installation's upkeep and removal
// leave it as the suite made it.
bool is_site_data(QStringView path);

// Whether the file at `path` is the one `recorded`: a file, not a link, of the recorded length
// and SHA-256.
bool is_as_recorded(const QString &path, const InstallRecord::File &recorded);
