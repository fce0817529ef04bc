// The test machine: runs a code image instruction by instruction.
#include "tests/support/machine.h"

#include <cstdio>

#include "codegen/codegen.h"
#include "codegen/image.h"
#include "runtime/driver.h"

namespace testsupport {

namespace {

// Keeps the low 16 bits and sign-extends them, so 0xFFFE gives 65534 - 65536 = -2 and 0x7FFF stays
// 32767.
int32_t Signed16(int32_t v) {
  v &= 0xFFFF;
  return v >= 0x8000 ? v - 0x10000 : v;
}

std::string Num(int32_t v) { return std::to_string(v); }

// Only the low byte is printed, as two uppercase hex digits, for the opcode faults.
std::string HexByte(int32_t b) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", b & 0xFF);
  return text;
}

// The highest procedure number: the procedure table runs from word 2 up to the constant
// pool's first FF F0 (table entries are addresses below 0x8000, never FF F0).
int32_t FindHighestProc(const std::vector<uint8_t>& mem, int32_t size) {
  // Scans even addresses from byte 4 for the marker word that follows the last table entry; a
  // marker at byte 10 gives (10 - 4) / 2 = 3. With no marker inside the image the result is -1,
  // and Step then skips its table-bound check on calls.
  for (int32_t at = 4; at + 1 < size; at += 2) {
    if (mem[at] == 0xFF && mem[at + 1] == 0xF0) return (at - 4) / 2;
  }
  return -1;
}

}  // namespace

const char* RunEndName(RunEnd end) {
  switch (end) {
    case RunEnd::Running: return "running";
    case RunEnd::Halt: return "halt";
    case RunEnd::RunError: return "run-time error";
    case RunEnd::StepLimit: return "step limit";
    case RunEnd::Fault: return "fault";
  }
  // Reached only for a value outside the enumerators.
  return "?";
}

Machine::Machine(const Bytes& image)
    : mem_(0x10000, 0), mapped_(0x10000, 0), freed_(0x10000, 0) {
  // Images longer than 0x8000 bytes are cut there, so code above that address faults in Fetch.
  imageSize_ = static_cast<int32_t>(image.size() < 0x8000 ? image.size() : 0x8000);
  for (int32_t i = 0; i < imageSize_; ++i) mem_[i] = image[i];
  highestProc_ = FindHighestProc(mem_, imageSize_);
  // The heap starts as one hole covering HeapStart up to the devices.
  free_[HeapStart] = DeviceStart - HeapStart;
  // The stack starts at the image's end made even: an image of 101 bytes puts the stack base at
  // 102.
  stackBase_ = (imageSize_ + 1) & ~1;
  sp_ = stackBase_;
  fp_ = 0;
  // The start-up frame: word 0 holds its own base; a return address that is never used.
  Push(stackBase_);
  Push(0);
  // Entry 0 points at a word that comes just before the start-up code, so execution begins two
  // bytes past it, as a call to any procedure does; the start-up code's own 20 02 then completes
  // the frame so that fp equals stackBase_, which OpReturn tests for the halt.
  pc_ = Word(ProcTableAddr) + 2;
}

Machine Machine::FromFtx(const std::string& ftxText) { return Machine(ParseFtx(ftxText)); }

int32_t Machine::Word(int32_t addr) const {
  // Big-endian and wrapping: Word(0xFFFF) reads byte 0xFFFF as the high byte and byte 0 as the low
  // one.
  return mem_[addr & 0xFFFF] * 256 + mem_[(addr + 1) & 0xFFFF];
}

int32_t Machine::SignedWord(int32_t addr) const { return Signed16(Word(addr)); }

int32_t Machine::MappedWord(int32_t addr) const {
  return mapped_[addr & 0xFFFF] * 256 + mapped_[(addr + 1) & 0xFFFF];
}

void Machine::SetWord(int32_t addr, int32_t v) {
  mem_[addr & 0xFFFF] = static_cast<uint8_t>((v >> 8) & 0xFF);
  mem_[(addr + 1) & 0xFFFF] = static_cast<uint8_t>(v & 0xFF);
}

void Machine::StoreWord(int32_t addr, int32_t v) {
  addr &= 0xFFFF;
  SetWord(addr, v);
  // Only stores made through here feed the output; the byte store and the mapped store write
  // memory directly and never print.
  if (addr == PrintDevice) output_ += static_cast<char>(v & 0xFF);
}

void Machine::Stop(RunEnd end, const std::string& fault) {
  if (end_ != RunEnd::Running) return;  // the first stop of an instruction counts
  end_ = end;
  // The " at" suffix is added only for fault texts; halts and run-time errors keep an empty text.
  fault_ = fault.empty() ? fault : fault + " at " + Num(opPc_);
}

void Machine::RunError() {
  errorLine_ = line_;
  Stop(RunEnd::RunError);
}

void Machine::Push(int32_t v) {
  // On overflow neither the word is written nor sp moved, and the Fault ends the run after the
  // current instruction.
  if (sp_ + 2 > HeapStart) {
    Stop(RunEnd::Fault, "stack overflow");
    return;
  }
  SetWord(sp_, v);
  sp_ += 2;
}

int32_t Machine::Pop() {
  // The three linkage words at fp..fp+5 can never be popped; on this fault the caller gets 0, but
  // the first stop already decides the end.
  if (sp_ - 2 < fp_ + 6) {
    Stop(RunEnd::Fault, "pop below the frame's locals");
    return 0;
  }
  sp_ -= 2;
  return SignedWord(sp_);
}

int32_t Machine::Fetch(int32_t addr) {
  // Only code bytes go through this check; data reads use Word and may touch any address.
  if (addr < 0 || addr >= imageSize_) {
    Stop(RunEnd::Fault, "code outside the image (" + Num(addr) + ")");
    return 0;
  }
  return mem_[addr];
}

RunEnd Machine::Run(int64_t stepLimit) {
  // Only a step-limit stop is resumed; a halt, run-time error or fault stays, and Run returns it
  // at once.
  if (end_ == RunEnd::StepLimit) end_ = RunEnd::Running;
  // n counts the instructions of this call only, steps_ those of the whole run.
  for (int64_t n = 0; end_ == RunEnd::Running; ++n) {
    if (n >= stepLimit) {
      end_ = RunEnd::StepLimit;
      break;
    }
    Step();
    ++steps_;
  }
  return end_;
}

void Machine::Step() {
  opPc_ = pc_;
  const int32_t op = Fetch(pc_++);
  if (end_ != RunEnd::Running) return;
  auto operand = [&] {  // the 16-bit word after the opcode
    const int32_t hi = Fetch(pc_);
    const int32_t lo = Fetch(pc_ + 1);
    pc_ += 2;
    return (hi << 8) | lo;
  };
  auto binary = [&](auto f) {
    const int32_t top = Pop();
    const int32_t second = Pop();
    Push(f(second, top));
  };
  // Opcodes are decoded by range from the highest down, so each test may assume the ones above
  // failed.
  if (op >= OpJump) {  // 80-FF: jumps with a 14-bit displacement
    const int32_t field = ((op & 0x3F) << 8) | Fetch(pc_);
    pc_ += 1;
    // The field's bit 13 is the sign: opcode 0xBF with byte 0xFE gives 0x3FFE, a displacement of
    // -2 from the address after the two-byte jump.
    const int32_t disp = field >= 0x2000 ? field - 0x4000 : field;
    // Opcodes below OpJumpZero jump always and pop nothing; the short circuit pops only for the
    // conditional ones, which jump when the popped value is 0.
    const bool jump = op < OpJumpZero || Pop() == 0;
    if (jump) pc_ = (pc_ + disp) & 0xFFFF;
    return;
  }
  if (op >= OpCall) {  // 60-7F: call
    const int32_t n = ((op & 0x1F) << 8) | Fetch(pc_);
    pc_ += 1;
    // Call 0 jumps nowhere; it pushes the address of the next instruction.
    if (n == 0) {
      Push(pc_);
      return;
    }
    const int32_t entry = Word(ProcTableAddr + 2 * n);
    if (highestProc_ >= 0 && n > highestProc_) {
      Stop(RunEnd::Fault, "call of procedure " + Num(n) + " beyond the procedure table");
      return;
    }
    // Every procedure entry must have 20 02 two bytes past it, the same shape that the start-up
    // code has.
    if (entry + 3 >= imageSize_ || mem_[entry + 2] != 0x20 || mem_[entry + 3] != OpFrame) {
      Stop(RunEnd::Fault, "call of procedure " + Num(n) + " whose entry " + Num(entry) +
                              " is no procedure");
      return;
    }
    // The return address becomes frame word 1; the 20 02 at the entry then pushes the old frame
    // base as word 2.
    Push(pc_);
    pc_ = entry + 2;
    return;
  }
  if (op >= OpLoadLocal) {  // 40-5F: frame words
    const int32_t field = ((op & 0x0F) << 8) | Fetch(pc_);
    pc_ += 1;
    // A signed 12-bit word index from the frame base: 3 reaches fp + 6, the first local, and -1
    // reaches fp - 2, the caller's word pushed before the last one.
    const int32_t index = field >= 0x800 ? field - 0x1000 : field;
    const int32_t addr = (fp_ + 2 * index) & 0xFFFF;
    if (op < OpStoreLocal) {
      Push(Word(addr));
    } else {
      StoreWord(addr, Pop());
    }
    return;
  }
  if (op >= OpPushSmall) {  // 20-3F
    // 0x20 through 0x3B push 0 through 27; the last four opcodes subtract PushSmallNegBase
    // instead.
    Push(op < 0x3C ? op - OpPushSmall : op - PushSmallNegBase);
    return;
  }
  switch (op) {
    case OpLine:
      line_ = operand();
      return;
    case OpPushWord:
      Push(operand());
      return;
    case OpFrame: {
      const int32_t what = Pop();
      if (what == 0) {
        Push(fp_);
        // The caller's last push becomes word 0, since word 1 (return address) and word 2 (the
        // just-pushed old base) lie above it.
        fp_ = sp_ - 6;
      } else if (what == -1) {
        Push(fp_);
      } else {
        Stop(RunEnd::Fault, "frame operation " + Num(what));
      }
      return;
    }
    case OpReturn: {
      const int32_t n = Pop();
      if (end_ != RunEnd::Running) return;
      if (fp_ == stackBase_) {
        Stop(RunEnd::Halt);
        return;
      }
      const int32_t ret = Word(fp_ + 2);
      const int32_t old = Word(fp_ + 4);
      // sp drops to fp + 2 - 2n: n = 0 keeps frame word 0, the caller's last push, which can carry
      // a result, and each further unit removes one more caller word below it.
      sp_ = fp_ + 2 - 2 * n;
      fp_ = old;
      pc_ = ret;
      if (sp_ < fp_ + 6) Stop(RunEnd::Fault, "return removing " + Num(n) + " words");
      return;
    }
    case OpDup: {
      const int32_t v = Pop();
      Push(v);
      Push(v);
      return;
    }
    case OpDrop:
      Pop();
      return;
    case OpSwap: {
      const int32_t top = Pop();
      const int32_t second = Pop();
      Push(top);
      Push(second);
      return;
    }
    case OpBound: {
      const int32_t limit = Pop();
      // A limit of 0 turns the check into a byte store: the address is on top and the value under
      // it.
      if (limit == 0) {  // byte store
        const int32_t addr = Pop();
        const int32_t value = Pop();
        if (TouchesFreed(addr, 1, "byte store into")) return;
        mem_[addr & 0xFFFF] = static_cast<uint8_t>(value);
        return;
      }
      const int32_t index = Pop();
      const int32_t base = Pop();
      bool pass = false;
      if (limit > 0) {
        pass = index >= 0 && index < limit;
      } else {
        if (TouchesFreed(base - 2, 2, "index check in")) return;
        // Open arrays: with size word 20 and limit -2, index 18 passes (18 + 2 <= 20) and index 19
        // fails.
        pass = index >= 0 && index - limit <= Word(base - 2);
      }
      // The check does not stop the run; it leaves the element address and a flag for the
      // generated code to act on.
      Push(base + index);
      Push(pass ? 1 : 0);
      return;
    }
    case OpTransfer:
      Stop(RunEnd::Fault, "task transfer");
      return;
    case OpSysOp:
      SysOp();
      return;
    case OpSignal:
    case OpWait:
      Stop(RunEnd::Fault, op == OpSignal ? "semaphore Signal" : "semaphore Wait");
      return;
    case OpFetch: {
      const int32_t addr = Pop();
      if (TouchesFreed(addr, 2, "fetch from")) return;
      Push(Word(addr));
      return;
    }
    case OpStore: {
      const int32_t addr = Pop();
      const int32_t value = Pop();
      if (TouchesFreed(addr, 2, "store into")) return;
      StoreWord(addr, value);
      return;
    }
    case OpMapped: {
      // The prefix consumes the next byte, which must be a fetch or store; mapped accesses skip
      // the freed-memory checks and the output.
      const int32_t next = Fetch(pc_++);
      if (next == OpFetch) {
        Push(MappedWord(Pop()));
      } else if (next == OpStore) {
        const int32_t addr = Pop() & 0xFFFF;
        const int32_t v = Pop();
        mapped_[addr] = static_cast<uint8_t>((v >> 8) & 0xFF);
        mapped_[(addr + 1) & 0xFFFF] = static_cast<uint8_t>(v & 0xFF);
      } else if (end_ == RunEnd::Running) {
        Stop(RunEnd::Fault, "0E before " + HexByte(next));
      }
      return;
    }
    case OpJumpIndexed: {
      const int32_t offset = Pop();
      // The popped offset is relative to the address right after this opcode.
      pc_ = (pc_ + offset) & 0xFFFF;
      return;
    }
    case OpNeg:
      Push(-Pop());
      return;
    case OpNot:
      Push(Pop() == 0 ? 1 : 0);
      return;
    case OpEq: binary([](int32_t a, int32_t b) { return a == b ? 1 : 0; }); return;
    case OpNe: binary([](int32_t a, int32_t b) { return a != b ? 1 : 0; }); return;
    case OpLess: binary([](int32_t a, int32_t b) { return a < b ? 1 : 0; }); return;
    case OpGreater: binary([](int32_t a, int32_t b) { return a > b ? 1 : 0; }); return;
    case OpLessEq: binary([](int32_t a, int32_t b) { return a <= b ? 1 : 0; }); return;
    case OpGreaterEq: binary([](int32_t a, int32_t b) { return a >= b ? 1 : 0; }); return;
    case OpShift:
      binary([](int32_t v, int32_t count) {
        if (count >= 16) return 0;
        // Counts of 16 or more give 0, and negative ones shift right arithmetically: -8 shifted by
        // -1 gives -4.
        if (count >= 0) return (v << count) & 0xFFFF;
        if (count <= -16) return v < 0 ? -1 : 0;
        return v >> -count;  // v is a sign-extended 16-bit value: an arithmetic shift
      });
      return;
    case OpAnd: binary([](int32_t a, int32_t b) { return a & b; }); return;
    case OpOr: binary([](int32_t a, int32_t b) { return a | b; }); return;
    case OpXor: binary([](int32_t a, int32_t b) { return a ^ b; }); return;
    case OpAdd: binary([](int32_t a, int32_t b) { return a + b; }); return;
    case OpSub: binary([](int32_t a, int32_t b) { return a - b; }); return;
    // The int32_t product can exceed 16 bits; Push keeps the low 16 and Pop sign-extends, so 300 *
    // 300 = 90000 reads back as 24464.
    case OpMul: binary([](int32_t a, int32_t b) { return a * b; }); return;  // 16-bit operands
    case OpDivMod: {
      const int32_t divisor = Pop();
      const int32_t dividend = Pop();
      // A faulted pop returns 0, and this test keeps that 0 from being reported as a run-time
      // error instead of the fault.
      if (end_ != RunEnd::Running) return;
      if (divisor == 0) {
        RunError();
        return;
      }
      Push(dividend / divisor);  // C++ truncates toward zero; -32768 / -1 fits in int32_t
      // The remainder ends on top: -7 and 2 leave -3 under -1.
      Push(dividend % divisor);
      return;
    }
    default:
      Stop(RunEnd::Fault, "unknown opcode " + HexByte(op));
      return;
  }
}

void Machine::SysOp() {
  // The call number is read from the top word without popping it; the call's words stay on the
  // stack.
  const int32_t n = Signed16(Word(sp_ - 2));
  if (sp_ - 2 < fp_ + 6) {
    Stop(RunEnd::Fault, "system call without its number");
    return;
  }
  switch (n) {
    case SysRunError:
      RunError();
      return;
    case SysAllocate:
    case SysRelease: {
      if (sp_ - 4 < fp_ + 6) {
        Stop(RunEnd::Fault, "system call " + Num(n) + " without its argument");
        return;
      }
      const int32_t arg = Word(sp_ - 4);
      if (n == SysAllocate) {
        // The new reference overwrites the argument word, so it is left under the call number.
        SetWord(sp_ - 4, Allocate(arg));
      } else {
        Release(arg);
      }
      return;
    }
    default:
      Stop(RunEnd::Fault, "system call " + Num(n));
      return;
  }
}

// A block is the header word, the size word and the data, rounded up to whole words.
int32_t Machine::Allocate(int32_t size) {
  // Size 5 gives 4 + 6 = 10 bytes: a header word, the size word, then data rounded to whole words.
  const int32_t length = 4 + ((size + 1) & ~1);
  // First fit in address order, since the map is sorted by hole start.
  for (auto it = free_.begin(); it != free_.end(); ++it) {
    if (it->second < length) continue;
    const int32_t start = it->first;
    const int32_t rest = it->second - length;
    free_.erase(it);
    if (rest > 0) free_[start + length] = rest;
    // The data is zeroed and the freed marks cleared, so later uses of reused memory no longer
    // fault.
    for (int32_t i = 0; i < length; ++i) {
      mem_[start + i] = 0;
      freed_[start + i] = 0;
    }
    SetWord(start + 2, size);
    live_[start + 4] = length;
    return start + 4;
  }
  Stop(RunEnd::Fault, "heap full (" + Num(size) + " bytes asked)");
  return 0;
}

void Machine::Release(int32_t ref) {
  if (ref == 0) return;
  const int32_t header = Word(ref - 4);
  // Headers with a bit of CountMask set are left alone.
  if ((header & CountMask) != 0) return;
  // The count never goes below 0, so a header of 0 is freed on its first release and 3 just
  // becomes 2.
  const int32_t count = header > 0 ? header - 1 : 0;
  SetWord(ref - 4, count);
  auto block = live_.find(ref);
  // Only the reference of a block that is still live can be freed; other addresses only get their
  // header word rewritten.
  if (count != 0 || block == live_.end()) return;
  const int32_t start = ref - 4;
  int32_t length = block->second;
  live_.erase(block);
  SetWord(start, 0x8000);  // freed: later releases ignore it
  for (int32_t i = 0; i < length; ++i) freed_[start + i] = 1;
  // Join with the holes on either side.
  auto after = free_.find(start + length);
  if (after != free_.end()) {
    length += after->second;
    free_.erase(after);
  }
  // lower_bound finds the first hole at or past start; the one before it merges only when it ends
  // exactly at start.
  auto before = free_.lower_bound(start);
  if (before != free_.begin()) {
    --before;
    if (before->first + before->second == start) {
      before->second += length;
      return;
    }
  }
  free_[start] = length;
}

bool Machine::TouchesFreed(int32_t addr, int32_t count, const char* what) {
  for (int32_t i = 0; i < count; ++i) {
    // Addresses wrap at 64 KB as Word does, so a check near 0xFFFF also looks at byte 0.
    const int32_t at = (addr + i) & 0xFFFF;
    if (freed_[at] != 0) {
      Stop(RunEnd::Fault, std::string(what) + " freed memory (" + Num(at) + ")");
      return true;
    }
  }
  return false;
}

std::string Machine::Report() const {
  std::string text = RunEndName(end_);
  if (end_ == RunEnd::RunError) text += " at line " + Num(errorLine_);
  if (end_ == RunEnd::Fault) text += ": " + fault_;
  text += "; " + Num(static_cast<int32_t>(steps_)) + " steps, pc " + Num(pc_) + ", line " +
          Num(line_) + ", stack depth " + Num(StackDepth());
  if (StackDepth() > 0) text += ", top " + Num(Top());
  text += ", output \"" + output_ + "\"";
  return text;
}

int32_t BeginShell(int32_t highestProc) {
  int32_t next = 0;
  // The pool begins just after entry highestProc, where FindHighestProc looks for its marker:
  // highestProc 1 puts it four bytes past ProcTableAddr.
  const int32_t pool = ProcTableAddr + 2 * (highestProc + 1);
  PutIntger(pool, ProcTableAddr, &next);  // entry 0: the pool root, just before the code
  PutIntger(ConstantMarker, pool, &next);
  PutConstant(0, next, &next);
  PutBy(OpFrame, next, &next);
  return next;
}

int32_t EndShell(int32_t at) {
  int32_t next = 0;
  int32_t size = 0;
  // The start-up code ends by returning with 0 words to remove, which halts the machine at its own
  // frame.
  PutConstant(0, at, &next);
  PutBy(OpReturn, next, &next);
  DoLibe(next, &size);
  // The size is known only after the appended code, so it is written into the size word last.
  PutIntger(size, SizeWordAddr, &next);
  return size;
}

}  // namespace testsupport
