#pragma once

class QProcess;

// Makes the program that `process` is about to start end with this one, also when this one
// dies without ending it (a test that aborts): a server left running would hold the port and
// the test's output open. Call before start().
void end_with_this_process(QProcess &process);
