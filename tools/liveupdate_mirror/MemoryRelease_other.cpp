#include "MemoryRelease.h"

// Other C libraries give freed memory back on their own terms, and cannot be asked.
void releaseFreedMemory() {}
