#pragma once

#include "installer/shared/firebird_metadata.h"

#include <QString>

// What a screen reader reads for the window's parts that show no words of their own: the two
// browse buttons ("...") and the settings page, whose tab is hidden. The install page reads as
// its heading (TInstallerTexts::Label5), and the shortcut tree as its root's caption.
struct TAccessibleNames
{
    QString Button3; // picks the installation folder
    QString Button6; // picks the database file
    QString settings_page;
};

// The names in `language`; any value other than English or Russian gives the Bulgarian ones.
const TAccessibleNames &accessible_names(TLanguage language);
