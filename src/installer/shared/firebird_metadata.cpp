/*
 * Maps between the installer's languages, shortcut tree nodes, shortcut values and the key names
 * written to VelmarStart.ini. Node ids 3 to 11 equal the shortcut values, while 1, 2, 12 and 13
 * are mapped by hand. The reverse lookups search the forward maps instead of keeping tables of
 * their own, so each stays in step with its forward map.
 */
#include "firebird_metadata.h"

TLanguage language_from_index(int index)
{
    switch (index) {
    case 1:
        return lEnglish;
    case 2:
        return lRussian;
    default:
        return lBulgara;
    }
}

QString language_code(TLanguage language)
{
    switch (language) {
    case lEnglish:
        return QStringLiteral("en");
    case lRussian:
        return QStringLiteral("ru");
    case lBulgara:
        // Bulgarian falls through to the common return, as does a value outside the enum: both
        // give "bg".
        break;
    }
    return QStringLiteral("bg");
}

std::optional<TLanguage> language_from_code(QStringView code)
{
    // The match is exact, so "EN" gives nothing.
    for (TLanguage language : {lBulgara, lEnglish, lRussian}) {
        if (code == language_code(language))
            return language;
    }
    return std::nullopt;
}

std::optional<TActiveShortCut> shortcut_of_node(int node_id)
{
    switch (node_id) {
    case 1:
        return ascProgramaVelmar;
    case 2:
        return ascProdajbi;
    case 12:
        return ascHotel;
    case 13:
        return ascOtchitane_na_oborot;
    default:
        // Ids 3 to 11 cast straight to the shortcut of the same value; 0, negatives and anything
        // above 13 give nothing.
        if (node_id >= 3 && node_id <= 11)
            return TActiveShortCut(node_id);
        return std::nullopt;
    }
}

std::optional<int> node_of_shortcut(TActiveShortCut shortcut)
{
    // Tries each id through shortcut_of_node: ascHotel (2) is found at id 12, while
    // ascProverkaNaDocumenti and ascDelivery have no node and give nothing.
    for (int id = 1; id <= 13; ++id) {
        if (shortcut_of_node(id) == shortcut)
            return id;
    }
    return std::nullopt;
}

const std::array<TShortcutNode, 13> &shortcut_tree_nodes()
{
    // In the order the tree shows them, so id 12 comes third; ids 1, 2 and 5 start checked.
    static constexpr std::array<TShortcutNode, 13> Nodes = {{
        {1, true},
        {2, true},
        {12, false},
        {3, false},
        {4, false},
        {5, true},
        {6, false},
        {7, false},
        {8, false},
        {9, false},
        {10, false},
        {11, false},
        {13, false},
    }};
    return Nodes;
}

TActiveShortCuts default_active_shortcuts()
{
    TActiveShortCuts shortcuts;
    for (const TShortcutNode &node : shortcut_tree_nodes()) {
        // Every listed id maps to a shortcut, so the dereference holds; ids 1, 2 and 5 give values
        // 0, 1 and 5.
        if (node.checked)
            shortcuts.insert(*shortcut_of_node(node.id));
    }
    return shortcuts;
}

const std::array<TActiveShortCut, 13> &installation_shortcuts()
{
    // The values 0 to 12 in order; the two not offered are left out and so never written.
    static constexpr std::array<TActiveShortCut, 13> Written = {
        ascProgramaVelmar,
        ascProdajbi,
        ascHotel,
        ascEtiketi,
        ascProizvodstvo,
        ascDirektna_vryzka,
        ascKuhnenski_terminal,
        ascPriemane_na_stoka,
        ascPotvyrjdavane_na_priemaneto,
        ascSchetovodstvo,
        ascVelmarStart,
        ascTransferen_server,
        ascOtchitane_na_oborot,
    };
    return Written;
}

QString shortcut_name(TActiveShortCut shortcut)
{
    switch (shortcut) {
    case ascProgramaVelmar:
        return QStringLiteral("ascProgramaVelmar");
    case ascProdajbi:
        return QStringLiteral("ascProdajbi");
    case ascHotel:
        return QStringLiteral("ascHotel");
    case ascEtiketi:
        return QStringLiteral("ascEtiketi");
    case ascProizvodstvo:
        return QStringLiteral("ascProizvodstvo");
    case ascDirektna_vryzka:
        return QStringLiteral("ascDirektna_vryzka");
    case ascKuhnenski_terminal:
        return QStringLiteral("ascKuhnenski_terminal");
    case ascPriemane_na_stoka:
        return QStringLiteral("ascPriemane_na_stoka");
    case ascPotvyrjdavane_na_priemaneto:
        return QStringLiteral("ascPotvyrjdavane_na_priemaneto");
    case ascSchetovodstvo:
        return QStringLiteral("ascSchetovodstvo");
    case ascVelmarStart:
        return QStringLiteral("ascVelmarStart");
    case ascTransferen_server:
        return QStringLiteral("ascTransferen_server");
    case ascOtchitane_na_oborot:
        return QStringLiteral("ascOtchitane_na_oborot");
    case ascProverkaNaDocumenti:
        return QStringLiteral("ascProverkaNaDocumenti");
    case ascDelivery:
        return QStringLiteral("ascDelivery");
    }
    // Reached only for a value outside the enum, which gets an empty name.
    return QString();
}

QStringList shortcut_names(TActiveShortCuts set)
{
    QStringList names;
    // Walking the written list sets the order and drops bits 13 to 15 of the set.
    for (TActiveShortCut shortcut : installation_shortcuts()) {
        if (set.contains(shortcut))
            names << shortcut_name(shortcut);
    }
    return names;
}

std::optional<TActiveShortCut> shortcut_from_name(QStringView name)
{
    for (TActiveShortCut shortcut : installation_shortcuts()) {
        if (name == shortcut_name(shortcut))
            return shortcut;
    }
    return std::nullopt;
}
