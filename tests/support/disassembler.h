// Readable code for failure messages: one instruction a line, the address in decimal, the
// bytes in hex, then the instruction.
//
//     26: 20        push 0
//     27: 02        frame
//     30: 00 00 04  line 4
//     35: 50 03     storelocal 6
//     40: C0 12     jumpzero 62
//
//   EXPECT_EQ(ImageHex(at, end), "...") << testsupport::DisassembleCells(at, end);
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/code_image.h"

namespace testsupport {

// The instructions of bytes from..to-1 of memory (addresses as in memory); an instruction
// cut off by `to` shows its bytes and "?".
std::string DisassembleCode(const Bytes& memory, int32_t from, int32_t to);
// The same for cells from..to-1 of ImageMemory.
std::string DisassembleCells(int32_t from, int32_t to);
// A whole image: the size word, the procedure table, the constant-pool blocks, then the
// start-up code and each procedure record (its name, then its code up to the next record).
std::string DisassembleImage(const Bytes& image);

}  // namespace testsupport
