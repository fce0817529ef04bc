// One whole compile as the program runs it.
#pragma once

// One whole run: the source name (or null to ask for one), the start of the run-time
// library and the scanner, the start rule, the verdict and the finish.
// Returns the process exit status (ExitSuccess, ExitFailed, ExitCantOpen or ExitWriteFailed);
// each file that could not be written whole is shown on standard error.
int CompileRun(const char* sourceName);

// CompileRun on a thread of its own whose stack is far larger than the deepest nesting
// the rule stack admits needs, so that deep nesting in a source ends with the rule stack's
// own message, never with an overflow of the machine stack. Runs on the calling thread
// when no such thread can be had.
int CompileRunOnLargeStack(const char* sourceName);

// Frees the trees and the code image of the runs so far: for a process that runs one
// compile after another (the fuzz target), so that its memory does not grow with them.
void ReleaseRunMemory();
