/*
 * Outside Windows there is no shared count, so both calls give 0.
 */
#include "SharedLibraryCount.h"

int count_shared_library_up(const QString &)
{
    return 0;
}

int count_shared_library_down(const QString &)
{
    return 0;
}
