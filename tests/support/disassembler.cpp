// The disassembler of code images.
#include "tests/support/disassembler.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "codegen/image.h"

namespace testsupport {

namespace {

// The names of the opcodes 0x00..0x1F, indexed by opcode; Text uses them for every op below
// OpPushSmall.
const char* const kSimpleNames[0x20] = {
    "line",   "push",  "frame", "return", "dup",  "drop", "swap", "bound",
    "transfer", "sysop", "signal", "wait", "fetch", "store", "mapped", "jumpindexed",
    "neg",    "not",   "eq",    "ne",     "lt",   "gt",   "le",   "ge",
    "shift",  "and",   "or",    "xor",    "add",  "sub",  "mul",  "divmod",
};

// Reads a bits-wide field as two's complement. For example, Signed(0xFFF, 12) = 4095 - 4096 = -1.
int32_t Signed(int32_t v, int32_t bits) {
  const int32_t half = 1 << (bits - 1);
  return v >= half ? v - 2 * half : v;
}

// Line and the word push carry a two-byte operand; every opcode from OpLoadLocal up carries one
// operand byte.
int32_t Length(int32_t op) {
  if (op == OpLine || op == OpPushWord) return 3;
  if (op >= OpLoadLocal) return 2;
  return 1;
}

std::string Text(int32_t op, const Bytes& m, int32_t at) {
  // Operand bytes past the end of memory read as 0, so a truncated buffer never indexes out of
  // range here.
  const int32_t b1 = at + 1 < static_cast<int32_t>(m.size()) ? m[at + 1] : 0;
  const int32_t b2 = at + 2 < static_cast<int32_t>(m.size()) ? m[at + 2] : 0;
  if (op == OpLine) return "line " + std::to_string(b1 * 256 + b2);
  if (op == OpPushWord) return "push " + std::to_string(Signed(b1 * 256 + b2, 16));
  if (op < OpPushSmall) return kSimpleNames[op];
  if (op < OpLoadLocal) {
    // Small pushes below 0x3C count up from OpPushSmall; the rest are measured from
    // PushSmallNegBase.
    return "push " + std::to_string(op < 0x3C ? op - OpPushSmall : op - PushSmallNegBase);
  }
  const int32_t after = at + 2;
  if (op < OpCall) {
    // A 12-bit signed word count, made from the opcode's low nibble and the next byte, is doubled
    // into a byte offset. For example, nibble 0 with byte 03 gives 6.
    const int32_t offset = 2 * Signed(((op & 0x0F) << 8) | b1, 12);
    return std::string(op < OpStoreLocal ? "loadlocal " : "storelocal ") + std::to_string(offset);
  }
  if (op < OpJump) {
    const int32_t n = ((op & 0x1F) << 8) | b1;
    // A call number of 0 is shown as "here" with the address after the instruction.
    if (n == 0) return "here " + std::to_string(after);
    return "call " + std::to_string(n);
  }
  // A 14-bit signed displacement is added to the address after the two-byte instruction and
  // wrapped to 16 bits. For example, an instruction at 98 with field 0x3FFE has displacement -2,
  // so its target is 100 - 2 = 98.
  const int32_t target = (after + Signed(((op & 0x3F) << 8) | b1, 14)) & 0xFFFF;
  return std::string(op < OpJumpZero ? "jump " : "jumpzero ") + std::to_string(target);
}

std::string Line(const Bytes& m, int32_t at, int32_t length, const std::string& text) {
  char head[16];
  std::snprintf(head, sizeof head, "%6d: ", at);
  std::string bytes;
  for (int32_t i = 0; i < length; ++i) {
    char b[4];
    std::snprintf(b, sizeof b, "%02X ", at + i < static_cast<int32_t>(m.size()) ? m[at + i] : 0);
    bytes += b;
  }
  // The hex column is padded to at least 10 characters, so the text of instructions up to three
  // bytes long ("00 00 04 " is 9) lines up.
  bytes.resize(std::max<size_t>(bytes.size(), 10), ' ');
  return head + bytes + text + "\n";
}

// Returns -1 unless both bytes lie inside the buffer.
int32_t WordAt(const Bytes& m, int32_t at) {
  if (at < 0 || at + 1 >= static_cast<int32_t>(m.size())) return -1;
  return m[at] * 256 + m[at + 1];
}

}  // namespace

std::string DisassembleCode(const Bytes& memory, int32_t from, int32_t to) {
  std::string out;
  // The end is clamped to the buffer and the start to 0. An instruction that runs past the end
  // prints its remaining bytes with "?" and stops the walk.
  const int32_t end = std::min<int32_t>(to, static_cast<int32_t>(memory.size()));
  for (int32_t at = std::max(from, 0); at < end;) {
    const int32_t op = memory[at];
    const int32_t length = Length(op);
    if (at + length > end) {
      out += Line(memory, at, end - at, "?");
      break;
    }
    out += Line(memory, at, length, Text(op, memory, at));
    at += length;
  }
  return out;
}

std::string DisassembleCells(int32_t from, int32_t to) {
  // The image is read from cell 0, so the printed addresses are the real cell addresses.
  return DisassembleCode(ImageBytes(0, to), from, to);
}

std::string DisassembleImage(const Bytes& image) {
  const int32_t size = static_cast<int32_t>(image.size());
  std::string out;
  if (size < 2) return "(no image)\n";
  out += Line(image, 0, 2, "size " + std::to_string(WordAt(image, 0)));
  // The procedure table runs up to the first FF F0, the start of the constant pool.
  int32_t pool = -1;
  // The search starts at 4, after the size word, and steps a word at a time, so it finds only a
  // marker that is aligned to an even address.
  for (int32_t at = 4; at + 1 < size; at += 2) {
    if (WordAt(image, at) == ConstantMarker) {
      pool = at;
      break;
    }
  }
  if (pool < 0) return out + "(no procedure table)\n" + DisassembleCode(image, 2, size);
  std::vector<std::pair<int32_t, int32_t>> procs;  // first code byte, number
  // Table entries run from ProcTableAddr up to the pool. An entry that points at or past the pool
  // and inside the image marks code starting 2 bytes after it.
  for (int32_t n = 0; ProcTableAddr + 2 * n < pool; ++n) {
    const int32_t entry = WordAt(image, ProcTableAddr + 2 * n);
    out += Line(image, ProcTableAddr + 2 * n, 2,
                "proc " + std::to_string(n) + " code at " + std::to_string(entry + 2));
    if (entry >= pool && entry + 2 < size) procs.emplace_back(entry + 2, n);
  }
  // Constant-pool blocks up to the root's marker, at which entry 0 points.
  const int32_t root = WordAt(image, ProcTableAddr);
  int32_t at = pool;
  while (at + 1 < size && at < root) {
    // Each block has a 4-byte header whose second word is the byte count; its data is then dumped
    // in rows of at most 16 bytes.
    const int32_t bytes = WordAt(image, at + 2);
    out += Line(image, at, 4, "block of " + std::to_string(bytes) + " bytes at " +
                                  std::to_string(at + 4));
    at += 4;
    for (int32_t row = 0; row < bytes && at < size; row += 16) {
      // A row is limited by 16, by what remains of the block and by what remains of the image.
      const int32_t n = std::min({16, bytes - row, size - at});
      std::string data;
      for (int32_t i = 0; i < n; ++i) {
        char b[4];
        std::snprintf(b, sizeof b, "%02X ", image[at + i]);
        data += b;
      }
      char head[16];
      std::snprintf(head, sizeof head, "%6d: ", at);
      out += head + data + "\n";
      at += n;
    }
  }
  if (at + 1 < size) out += Line(image, at, 2, "pool root");
  // Procedures are sorted by code start, so each one can end where the next record begins.
  std::sort(procs.begin(), procs.end());
  for (size_t i = 0; i < procs.size(); ++i) {
    const int32_t start = procs[i].first;
    int32_t end = size;
    if (i + 1 < procs.size()) {
      const int32_t next = procs[i + 1].first;  // its name and length byte stand before it
      // The byte just before the next code start is that record's name length, and the name
      // precedes it. Code therefore ends before the name, and max keeps the end no lower than
      // start.
      end = std::max(start, next - 1 - image[next - 1]);
    }
    if (procs[i].second == StartProcNumber) {
      out += "start-up code:\n";
    } else {
      const int32_t nameLength = image[start - 1];
      std::string name;
      for (int32_t k = start - 1 - nameLength; k < start - 1; ++k) {
        // The k >= 0 guard skips name bytes that would lie before the image.
        if (k >= 0) name += static_cast<char>(image[k]);
      }
      out += "proc " + std::to_string(procs[i].second) + " " + name + ":\n";
    }
    out += DisassembleCode(image, start, end);
  }
  return out;
}

}  // namespace testsupport
