#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <initializer_list>
#include <optional>

// The types shared by the installer's main form, its worker and the unattended front end:
// the user's choices and the desktop shortcuts to create.

enum TLanguage : quint8 { lBulgara = 0, lEnglish = 1, lRussian = 2 };

enum TFirebird_mode : quint8 { fmNone = 0, fmSuperServer = 1, fmClasic = 2 };

enum TInstall_mode : quint8 { imServer = 0, imClient = 1 };

struct TInstalation_mode_info
{
    TInstall_mode Install_mode = imServer;
    QString Server;        // client only: the server address as typed
    QString Database_path; // client only: the database path on the server as typed
};

// The user's choices, copied into the worker.
struct TInstalation_info
{
    QString install_folder;                // ends with a separator
    TFirebird_mode Firebird_mode = fmNone; // nothing reads it
    TLanguage Language = lBulgara;
    TInstalation_mode_info Instalation_mode_info;
};

// The language box's choice: index 1 English, 2 Russian, any other Bulgarian.
TLanguage language_from_index(int index);
// The folder of a language under "Options/Languages": "bg", "en" or "ru".
QString language_code(TLanguage language);
std::optional<TLanguage> language_from_code(QStringView code);

enum TActiveShortCut : quint8 {
    ascProgramaVelmar = 0,
    ascProdajbi = 1,
    ascHotel = 2,
    ascEtiketi = 3,
    ascProizvodstvo = 4,
    ascDirektna_vryzka = 5,
    ascKuhnenski_terminal = 6,
    ascPriemane_na_stoka = 7,
    ascPotvyrjdavane_na_priemaneto = 8,
    ascSchetovodstvo = 9,
    ascVelmarStart = 10,
    ascTransferen_server = 11,
    ascOtchitane_na_oborot = 12,
    ascProverkaNaDocumenti = 13, // not offered by the installer
    ascDelivery = 14,            // not offered by the installer
};

// A set of shortcuts held in 16 bits, bit n for value n.
class TActiveShortCuts
{
public:
    constexpr TActiveShortCuts() = default;
    constexpr TActiveShortCuts(std::initializer_list<TActiveShortCut> shortcuts)
    {
        for (TActiveShortCut shortcut : shortcuts)
            insert(shortcut);
    }
    static constexpr TActiveShortCuts fromBits(quint16 bits)
    {
        TActiveShortCuts set;
        set.m_bits = bits;
        return set;
    }

    constexpr quint16 bits() const { return m_bits; }
    constexpr bool contains(TActiveShortCut shortcut) const { return (m_bits >> shortcut) & 1u; }
    constexpr void insert(TActiveShortCut shortcut) { m_bits |= quint16(1u << shortcut); }

    constexpr bool operator==(const TActiveShortCuts &) const = default;

private:
    quint16 m_bits = 0;
};

// The shortcut tree's nodes carry ids that differ from the bits for two of them: "Хотел" has
// id 12 and bit 2, "Отчитане на оборот" id 13 and bit 12. Id 0 is the tree's root.
std::optional<TActiveShortCut> shortcut_of_node(int node_id);
std::optional<int> node_of_shortcut(TActiveShortCut shortcut);

// The shortcut tree's child nodes in their order, with their state when the form opens.
struct TShortcutNode
{
    int id;
    bool checked;
};
const std::array<TShortcutNode, 13> &shortcut_tree_nodes();
// The shortcuts of the nodes checked when the form opens: ProgramaVelmar, Prodajbi,
// Direktna_vryzka.
TActiveShortCuts default_active_shortcuts();

// The shortcuts written as keys of section "installation" of VelmarStart.ini, in the order
// they are written; the key is the shortcut's name.
const std::array<TActiveShortCut, 13> &installation_shortcuts();
// "ascProgramaVelmar" and so on.
QString shortcut_name(TActiveShortCut shortcut);
// The names of the shortcuts in `set`, in the order VelmarStart.ini lists them.
QStringList shortcut_names(TActiveShortCuts set);
// The shortcut of an "installation" key name (exact case), or nothing.
std::optional<TActiveShortCut> shortcut_from_name(QStringView name);
