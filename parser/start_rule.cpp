// Start rule stand-in until the parser rules land: restarts the scanner on the
// source from its beginning and reports success.
#include "parser/parser.h"
#include "scanner/scanner.h"

int YRNang() {
  RestartScanner();
  return 1;
}
