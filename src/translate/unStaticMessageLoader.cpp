#include "unStaticMessageLoader.h"

#include "StringList.h"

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
    MessageList->addAll(catalogue.texts());
    return loaded;
}
