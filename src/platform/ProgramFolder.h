#pragma once

#include <QString>

// Where "beside the program file" is. Tests point it at a temporary folder so that files the
// program looks for next to itself can be laid out without touching the build tree.
namespace ProgramFolder {

// The folder of the running executable (or the override), ending with a separator.
QString path();

// The installer's settings file beside the program, velmar_install.ini, where a site (or a
// test) sets what differs from the compiled-in defaults.
QString settingsFile();

// An empty folder removes the override.
void setOverride(const QString &folder);

// `folder` with a trailing separator added when it has none ("/" or the native one).
QString withTrailingSeparator(const QString &folder);

} // namespace ProgramFolder
