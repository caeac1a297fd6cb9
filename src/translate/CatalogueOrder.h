#pragma once

#include <QStringList>

#include <optional>
#include <span>

// The message catalogue's distinct texts in the collation orders of the locales the suite's
// users run, kept with the catalogue. Sorting those texts is most of the translation manager's
// loading time; a sorted list handed them already in its own order only checks that order,
// with one collation a text (TStringList::addAllInOrder).
struct TCatalogueOrder
{
    // The locales and the system whose collation gives this order: "bg_BG ru_RU on linux".
    const char *label;
    // One place for each addition of the catalogue, in the order of additions: the place of its
    // text among the distinct texts. Repeats of a text share its place.
    std::span<const quint16> places;
};

// The stored orders, in CatalogueOrder_stored.cpp, which tst_unstaticmessageloader writes anew
// when the catalogue has changed. Windows collates without ICU, and orders these texts
// otherwise: its orders are written on Windows and kept beside the others.
std::span<const TCatalogueOrder> StoredCatalogueOrders();

// The distinct texts of `additions` in the order `places` gives them. None when the places do
// not fit the additions, as when the catalogue changed after they were stored: a count other
// than the additions', a place left empty, or one place for two different texts. A text given
// two places comes out twice, which the sorted list's check of the order refuses.
std::optional<QStringList> TextsInStoredOrder(const QStringList &additions,
                                              std::span<const quint16> places);
