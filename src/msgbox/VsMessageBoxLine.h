#pragma once

#include <QList>
#include <QString>

// One line of a message box's text, in its colour (0x00BBGGRR; 0 is black).
struct TVsMessageBoxLineInformation
{
    QString text;
    qint32 color = 0;
};

using TVsMessageBoxLines = QList<TVsMessageBoxLineInformation>;

// Modal results the boxes return, as the suite's callers compare them.
enum TModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
};
