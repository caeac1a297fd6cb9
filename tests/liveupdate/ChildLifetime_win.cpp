#include "ChildLifetime.h"

// The Windows tests start no server of their own: the mirror they use runs beside them and is
// stopped by the script that started it.
void end_with_this_process(QProcess &) {}
