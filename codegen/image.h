// The code image of the 16-bit stack machine: its layout, the scratch words that code
// generation keeps inside it, the frame and object layouts and the instruction encodings.
//
// Layout from address 0: the size word (main's procedure number while code is generated),
// the procedure table (entry n at 2 + 2n: the address of procedure n's first code byte
// minus 2; 0 the start-up code, 1 the library routine _Up, 2.. the user functions), the
// constant pool (blocks FF F0, size word, data; then the pool root's lone FF F0, at which
// entry 0 points), the start-up code, one record per function (name bytes, length byte,
// code) and _Up. Words are big-endian. Code ends below the scratch words.
#pragma once
#include <cstdint>

// ---- The image and its scratch words ----

constexpr int32_t ImageCells = 32768;       // byte cells 0..32767
constexpr int32_t SizeWordAddr = 0;         // main's procedure number, at the end the size
constexpr int32_t ProcTableAddr = 2;        // entry n is the word at 2 + 2n
constexpr int32_t TraceWindowAddr = 0x7FF6; // 0, or the image address that switches tracing
constexpr int32_t LastLineEndAddr = 0x7FFA; // the address just after the last line record
constexpr int32_t LastLineAddr = 0x7FFC;    // the source line of the last line record
constexpr int32_t TrapAddrAddr = 0x7FFE;    // the 21 09 of the latest full check, or 0
constexpr int32_t ScratchStart = 0x7FF6;    // code ends below: the scratch words start here
constexpr int32_t TraceWindowSpan = 256;    // tracing goes off this far past the window

constexpr int32_t StartProcNumber = 0;      // the start-up code
constexpr int32_t UpProcNumber = 1;         // the library routine _Up
constexpr int32_t FirstUserProc = 2;

// ---- Counted objects and constant tables ----
// A reference points at the first data byte; the header word stands at ref - 4, the byte
// size at ref - 2. Constant tables and string literals carry the header FF F0.
constexpr int32_t ObjectHeaderOffset = -4;
constexpr int32_t ObjectSizeOffset = -2;
constexpr int32_t ConstantMarker = 0xFFF0;
constexpr int32_t CountMask = 0xFFF0;       // _Up counts only while header & mask is 0

// ---- Frame layout ----
// Frame word n is the word at byte offset 2n from the frame base. Word 0 is what the caller
// pushed last (the global base for user functions), words 1 and 2 the call linkage, locals
// from offset 6; arguments below the base, the last one's last word at -2.
constexpr int32_t FirstLocalOffset = 6;
constexpr int32_t FirstGlobalOffset = 6;
// The one-instruction load and store forms hold a 12-bit word index: byte offsets
// -4096..4094 (even).
constexpr int32_t FrameFormLowest = -4096;
constexpr int32_t FrameFormHighest = 4094;

// ---- Opcodes ----
enum Opcode : int32_t {
  OpLine = 0x00,         // 00 hi lo: line record
  OpPushWord = 0x01,     // 01 hi lo: push the word
  OpFrame = 0x02,        // pops the operation: 0 enters a procedure, -1 pushes the frame base
  OpReturn = 0x03,       // pops N: returns, removing the frame and N words from frame word 0 down
  OpDup = 0x04,
  OpDrop = 0x05,
  OpSwap = 0x06,
  OpBound = 0x07,        // pops a limit: 0 stores a byte; else the index check
  OpTransfer = 0x08,     // task transfer
  OpSysOp = 0x09,        // the top is the system call number
  OpSignal = 0x0A,
  OpWait = 0x0B,
  OpFetch = 0x0C,
  OpStore = 0x0D,        // stores the second at the address on top
  OpMapped = 0x0E,       // prefix: the next 0C or 0D addresses the memory-mapped space
  OpJumpIndexed = 0x0F,  // pops an even offset: continues just after it plus the offset
  OpNeg = 0x10,
  OpNot = 0x11,
  OpEq = 0x12,
  OpNe = 0x13,
  OpLess = 0x14,
  OpGreater = 0x15,
  OpLessEq = 0x16,
  OpGreaterEq = 0x17,
  OpShift = 0x18,        // a positive count shifts left, a negative one right
  OpAnd = 0x19,
  OpOr = 0x1A,
  OpXor = 0x1B,
  OpAdd = 0x1C,
  OpSub = 0x1D,          // second minus top
  OpMul = 0x1E,
  OpDivMod = 0x1F,       // quotient below, remainder on top
  OpPushSmall = 0x20,    // 20+v pushes v for 0..27, 40+v pushes v for -4..-1
  OpLoadLocal = 0x40,    // 4x yy: push frame word (12-bit index)
  OpStoreLocal = 0x50,   // 5x yy: pop into frame word
  OpCall = 0x60,         // 6x yy: call procedure (13 bits); 60 00 pushes the address after it
  OpJump = 0x80,         // 80-BF yy: 14-bit displacement from the address after the jump
  OpJumpZero = 0xC0,     // C0-FF yy: pops; jumps when 0
};

// The system call numbers that the generated code uses itself.
constexpr int32_t SysRunError = 1;  // the null and index trap
constexpr int32_t SysAllocate = 2;
constexpr int32_t SysRelease = 3;

constexpr int32_t PushSmallMax = 27;   // 20..3B
constexpr int32_t PushSmallNegBase = 0x40;  // 40+v pushes v for -4..-1 (3C..3F)
constexpr int32_t PushSmallMin = -4;   // 3C..3F
constexpr int32_t PushNegatedMin = -27; // 20+|v| then 10
constexpr int32_t JumpFieldMask = 0x3FFF;
constexpr int32_t TrapReach = 0x1FF4;  // a short check may lie this far after the trap pair

// The library routine: its name, length byte and 26 code bytes.
constexpr int32_t UpRecordSize = 30;
inline constexpr uint8_t UpRecord[UpRecordSize] = {
    0x5F, 0x55, 0x70, 0x03,                    // "_Up" and its length
    0x20, 0x02,                                // entry
    0x40, 0x00, 0xC0, 0x12,                    // the reference; null: to the end
    0x40, 0x00, 0x24, 0x1D,                    // header address = reference - 4
    0x04, 0x0C, 0x30, 0x10, 0x19,              // header & 0xFFF0
    0x11, 0xC0, 0x06,                          // nonzero: to the end
    0x04, 0x0C, 0x21, 0x1C, 0x06, 0x0D,        // header + 1
    0x20, 0x03,                                // return, the reference stays
};

// Writes one of the scratch words (TraceWindow, LastLineEnd, LastLine, TrapAddr) through
// PutIntger. PutBy refuses every other write at ScratchStart and above ("Too much code @"),
// so code that grows into the scratch words ends the compile instead of being overwritten.
int PutScratchWord(int32_t value, int32_t at, int32_t* next);
