#include "MemoryRelease.h"

#include <malloc.h>

void releaseFreedMemory()
{
    // glibc gives back the top of its heap on its own, the free pages below only when asked.
    malloc_trim(0);
}
