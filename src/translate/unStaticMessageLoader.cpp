#include "unStaticMessageLoader.h"

bool TStaticMessageLoader::LoadStaticMessages(TStringList *MessageList)
{
    // Each group runs only when every group before it succeeded; the first one refuses a
    // missing list before anything is added.
    return LoadExcelTemplateStaticMessages(MessageList)
           && LoadPrintSettingsStaticMessages(MessageList)
           && LoadPrintModeStaticMessages(MessageList)
           && LoadPrinterChoiceStaticMessages(MessageList)
           && LoadPrintDialogStaticMessages(MessageList)
           && LoadDocumentReportStaticMessages(MessageList)
           && LoadGeneralStaticMessages(MessageList);
}
