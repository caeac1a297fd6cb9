#include "unStaticMessageLoader.h"

#include "CatalogueOrder.h"
#include "StringList.h"

namespace {
// A sorted list whose collation gives one of the stored orders only checks that order instead
// of sorting the catalogue. An order that does not fit the catalogue or the list is given up at
// its first misplaced text and the next one is tried; the list sorts when none fits.
bool addInStoredOrder(TStringList *list, const QStringList &catalogue)
{
    for (const TCatalogueOrder &order : StoredCatalogueOrders()) {
        const std::optional<QStringList> texts = TextsInStoredOrder(catalogue, order.places);
        if (texts && list->addAllInOrder(*texts))
            return true;
    }
    return false;
}
} // namespace

bool TStaticMessageLoader::LoadStaticMessages(TStringList *MessageList)
{
    // The first group refuses a missing list, before anything is added.
    if (!MessageList)
        return LoadExcelTemplateStaticMessages(MessageList);

    // The groups are gathered as added and handed over in one go, so that a sorted list
    // collates the whole catalogue at once rather than text by text: collating is most of the
    // cost of loading, and a fifth of the additions are repeats. Each group runs only when
    // every group before it succeeded.
    TStringList catalogue;
    const bool loaded =
        LoadExcelTemplateStaticMessages(&catalogue) && LoadPrintSettingsStaticMessages(&catalogue)
        && LoadPrintModeStaticMessages(&catalogue) && LoadPrinterChoiceStaticMessages(&catalogue)
        && LoadPrintDialogStaticMessages(&catalogue) && LoadDocumentReportStaticMessages(&catalogue)
        && LoadGeneralStaticMessages(&catalogue);
    if (!addInStoredOrder(MessageList, catalogue.texts()))
        MessageList->addAll(catalogue.texts());
    return loaded;
}
