#pragma once

#include "StateFile.h"

// Creates the state file `path` anew, to read and write, never over anything at the name
// (NotOwn then).
StateFileOpen create_state_file(QFile &file, const QString &path, QString *why);
