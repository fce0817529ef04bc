// The netlist language: statements parsed into NetIndex records.
#pragma once

#include <string>
#include <vector>

#include "gatesim/output.h"

// How the lines of a text are laid out: File, as in a file (each line ends
// at LF, CR or CR LF); Pieces, as the input reader lays them out (each line
// keeps its own line end, and a CR LF stands between lines).
enum class LineLayout { File, Pieces };

// Parses length characters of text (the library or the user's netlist).
// Ends the program with status 1 when a table overflowed.
void ParseNetlist(const char* text, int length, LineLayout layout = LineLayout::File);

// ---- Shared by the statement handlers of the parser and the macro chips ----

constexpr int kLineSize = 998;  // characters of a line, a template, a statement

// One statement being dispatched.
struct Statement {
  std::vector<std::string> words;  // words[0] is word 1
  int id1 = 0;                     // interned word 1 (HEX: with a blank appended)
  int id2 = 0;                     // interned word 2
  int count() const { return static_cast<int>(words.size()); }
  // Word n (from 1), or "" when there is none.
  const char* word(int n) const { return n >= 1 && n <= count() ? words[n - 1].c_str() : ""; }
};

// Position of the open CHIP definition's record, 0 when none.
extern int OpenChip;

// The last line read that was not a template use (messages quote it).
const char* LastLine();
// Reports text as error or warning followed by the last line.
void ReportWithLine(const char* text);
// Reports a word that was not read whole as a number ("Number too large: "
// or notNumber), followed by the last line; false when read is Whole.
bool RefusedNumber(NumberRead read, const char* notNumber = "Invalid number: ");

// True when words more words fit into NetIndex; otherwise counts an overflow.
bool NetIndexFits(int words);
// Appends one word at NextNetx (callers check the fit first).
void PutNetWord(int word);

// An id as stored in a record: negated inside a CHIP definition when it is a
// local name (above the reserved ids).
int StoredName(int id);
