#pragma once

class TStringList;

// The fixed catalogue of the texts the suite's programs build in code (messages, report and
// document names, grid column titles, print dialog captions), in the base language, so the
// translation framework knows them before any is shown.
class TStaticMessageLoader
{
public:
    // Adds the whole catalogue, group by group; raises VelmarError when `MessageList` is null.
    static bool LoadStaticMessages(TStringList *MessageList);
    // Adds only the first group, the texts of the Excel print templates.
    static bool LoadExcelTemplateStaticMessages(TStringList *MessageList);

private:
    static bool LoadPrintSettingsStaticMessages(TStringList *MessageList);
    static bool LoadPrintModeStaticMessages(TStringList *MessageList);
    static bool LoadPrinterChoiceStaticMessages(TStringList *MessageList);
    static bool LoadPrintDialogStaticMessages(TStringList *MessageList);
    static bool LoadDocumentReportStaticMessages(TStringList *MessageList);
    static bool LoadGeneralStaticMessages(TStringList *MessageList);
};
