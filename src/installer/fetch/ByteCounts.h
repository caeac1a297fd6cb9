#pragma once

#include <QtGlobal>

// Sizes come from the service: a negative one counts as nothing, and sums cannot overflow.
qint64 add_size(qint64 sum, qint64 length);

// `part` of `whole` in percent, rounded to the nearest integer, halves to the even neighbour,
// within 0 to 100. Nothing to download counts as done.
qint64 percent(qint64 part, qint64 whole);
