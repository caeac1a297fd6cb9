#pragma once

// Hands back to the system the memory the program has freed. The C library may keep it for the
// program's next use: after 200 clients that read nothing had gone, it kept 49 of the 63 MB
// their replies had held.
void releaseFreedMemory();
