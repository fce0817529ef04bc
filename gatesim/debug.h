// Debug listings of the internal tables, chosen by the debug level.
#pragma once

// The parsed records, the nets, the memories and the trace heading.
void DumpNet();
// The raw tables: strings, symbols, NetIndex, hash heads, NetInvert, NetList.
void DumpNetTables();
