#pragma once

#include <QtGlobal>

// Sizes come from the service: a negative one counts as nothing, and sums cannot overflow.
qint64 add_size(qint64 sum, qint64 length);

// `part` of `whole` in percent, rounded to the nearest integer, halves to the even neighbour,
// within 0 to 100. Nothing to download counts as done.
qint64 percent(qint64 part, qint64 whole);

// The tree's bytes as the overall bar counts them: all that the listing names, those counted so
// far (come, or done with otherwise), and of those the ones that did not come from the service
// on this run (kept, confirmed in place, taken up from a partial file, or never to come).
struct ByteTally
{
    qint64 all = 0;
    qint64 done = 0;
    qint64 not_fetched = 0;

    // What came from the service so far, of what it is to send: for a rate and a time left.
    qint64 received() const { return done - not_fetched; }
    qint64 to_receive() const { return all - not_fetched; }
};
