#pragma once

class QMargins;
class QRect;
class QSize;
class QWidget;

// A window of a fixed design on a screen too small for it, such as a small screen scaled to
// 200%: the design is scaled down, places, sizes and fonts alike, so that it shows whole.

// The frame the window system draws around `window`, or, while it has not said, as much as
// a title bar and borders take.
QMargins frame_of(const QWidget &window);

// The factor, at most 1, by which a window of `design` size in `frame` fits into `room`.
double fit_factor(const QSize &design, const QMargins &frame, const QRect &room);

// Scales `form` and its designed widgets by `factor`: every widget placed on the form, on a
// page or on a plain panel, with its font and its pictures; not the inner parts that a
// widget lays out itself.
void scale_design(QWidget &form, double factor);
