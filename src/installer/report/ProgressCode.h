#pragma once

// What one progress message of an installation asks of whoever shows it (the window or the
// terminal), with its value or text. The numbers are those of the window message the
// installer's worker has always sent; a code that a front end does not know is ignored.
enum class ProgressCode : int {
    FilePercent = 1,    // the file's bar shows the value, 0 to 100 (0 as each file starts)
    OverallPercent = 2, // the overall bar shows the value
    OverallMaximum = 3, // the overall bar's maximum becomes the value
    FileText = 4,       // the line above the file's bar shows the text
    Error = 5,          // the error box shows the text
    OverallText = 6,    // the line above the overall bar shows the text
    Caption = 7,        // the window's title becomes the text
    ClockStart = 8,     // the elapsed-time clock starts
    ClockStop = 9,      // the clock stops
};
