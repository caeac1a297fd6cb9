/*
 * Gives the window's three accessible names in the chosen language. Each language's set is a
 * function static, built on first use and returned by reference, so callers share one copy for the
 * program's life.
 */
#include "AccessibleNames.h"

const TAccessibleNames &accessible_names(TLanguage language)
{
    static const TAccessibleNames Bulgarian{QStringLiteral("Избор на папка за инсталиране"),
                                            QStringLiteral("Избор на файла на базата данни"),
                                            QStringLiteral("Настройки на инсталацията")};
    static const TAccessibleNames English{QStringLiteral("Browse for the installation folder"),
                                          QStringLiteral("Browse for the database file"),
                                          QStringLiteral("Installation settings")};
    static const TAccessibleNames Russian{QStringLiteral("Выбор папки для установки"),
                                          QStringLiteral("Выбор файла базы данных"),
                                          QStringLiteral("Параметры установки")};
    switch (language) {
    case lEnglish:
        return English;
    case lRussian:
        return Russian;
    // Any other value, Bulgarian or one outside the enum, gets the Bulgarian names.
    default:
        return Bulgarian;
    }
}
