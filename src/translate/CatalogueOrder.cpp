/*
 * Rebuilds the distinct texts from stored places, failing on any mismatch between the places and
 * the additions.
 */
#include "CatalogueOrder.h"

#include <algorithm>
#include <vector>

std::optional<QStringList> TextsInStoredOrder(const QStringList &additions,
                                              std::span<const quint16> places)
{
    if (qsizetype(places.size()) != additions.size())
        return std::nullopt;
    std::vector<const QString *> byPlace(places.size(), nullptr);
    size_t distinct = 0;
    for (qsizetype i = 0; i < additions.size(); ++i) {
        // A place beyond the number of additions cannot belong to a list of distinct texts that is
        // no longer than the additions.
        const size_t place = places[size_t(i)];
        if (place >= byPlace.size())
            return std::nullopt;
        const QString *&text = byPlace[place];
        if (!text)
            text = &additions[i];
        else if (*text != additions[i])
            return std::nullopt;
        // For additions [a, b, a] with places [1, 0, 1], byPlace becomes [b, a], distinct becomes
        // 2, and the result is [b, a].
        distinct = std::max(distinct, place + 1);
    }
    QStringList ordered;
    ordered.reserve(qsizetype(distinct));
    for (size_t place = 0; place < distinct; ++place) {
        // A gap below the highest place means the places no longer fit the additions.
        if (!byPlace[place])
            return std::nullopt;
        ordered.append(*byPlace[place]);
    }
    return ordered;
}
