// One whole compile as the program runs it.
#pragma once

// One whole run: the source name (or null to ask for one), the start of the run-time
// library and the scanner, the start rule, the verdict and the finish.
// Returns the process exit status (ExitSuccess, ExitFailed or ExitCantOpen).
int CompileRun(const char* sourceName);
