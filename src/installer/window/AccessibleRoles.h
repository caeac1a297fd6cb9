#pragma once

// How the installer window's own classes read to a screen reader where Qt's reading of them
// misleads it: the window TForm2 as a window (Qt reads a plain widget as a filler), the link
// TLinkLabel as a link that can be pressed. Qt keeps what it first read of a widget, and reads
// some while they are being made: install() comes before the first of them is made.
namespace AccessibleRoles {

void install();

} // namespace AccessibleRoles
