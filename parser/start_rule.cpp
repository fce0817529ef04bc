// Start rule stand-in until the parser rules land: restarts the reading of the
// source from its beginning and reports success.
#include "parser/start_rule.h"

#include "runtime/streams.h"

int YRNang() {
  CloseStream(StreamInput);
  OpenStream(StreamInput, "");
  return 1;
}
