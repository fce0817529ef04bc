// A test machine that runs code images, so that code tests check what the generated code
// computes, not only its bytes.
//
//   testsupport::Machine m(testsupport::ImageOfSize());   // or Machine::FromFtx(text)
//   m.Run();                                               // to the end, or 1e6 steps
//   EXPECT_EQ(m.End(), testsupport::RunEnd::Halt) << m.Report();
//   EXPECT_EQ(m.Output(), "hi");                           // bytes stored to Print
//   EXPECT_EQ(m.StackDepth(), 1);  EXPECT_EQ(m.Top(), 42);
//
// The machine, where the instruction set leaves it open:
// - 64 KB of byte memory, words big-endian. The image lies at 0; the stack lies above it
//   (from the image's end, made even) and grows upward to HeapStart; the heap lies from
//   HeapStart up to the devices at 0xFFD0..0xFFFF. A separate 64 KB space is the
//   memory-mapped one (0E 0C, 0E 0D); it starts all zero.
// - A frame: word 0 at the frame base is what the caller pushed last, word 1 the return
//   address (pushed by the call), word 2 the caller's frame base (pushed by 20 02); the
//   procedure pushes its locals from offset 6. The start-up code (procedure 0) runs with
//   its frame word 0 holding its own frame base (the global base); its return ends the run
//   (Halt), leaving its own words on the stack.
// - Comparisons are signed. A negative shift count shifts right, arithmetically. Division
//   truncates toward zero, the remainder takes the dividend's sign; a zero divisor is a
//   run-time error.
// - 07 with a nonzero limit L: L > 0 passes 0 <= i < L; L < 0 passes 0 <= i and
//   i + |L| <= the byte size at base - 2 (i the scaled index, both signed).
// - System call 1 stops the run with a run-time error at the line of the last line record.
//   2 allocates: zeroed data, count header 0, byte size at ref - 2. 3 releases: null and a
//   header with a bit above the low four set are ignored; else the count goes down (not
//   below 0) and the block is freed at 0. The call's words stay on the stack, the result in
//   the deepest of them. A fetch or store (0C, 0D, the byte store 20 07) or an index check
//   (07, which reads the size word) that touches a freed block, header and size words
//   included, stops the run with a Fault, until the block's memory is allocated again: a
//   use of a released object or array shows at once.
// - A word stored at 0xFFF6 (Print) appends its low byte to the output.
// - Task transfer (08), semaphores (0A, 0B), the file and other system calls, an unknown
//   opcode, a call through an entry that is no procedure, code run outside the image, a
//   stack that overflows or a pop below the current frame's locals, a full heap: the run
//   stops with a Fault that says what happened.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/code_image.h"

namespace testsupport {

enum class RunEnd { Running, Halt, RunError, StepLimit, Fault };
const char* RunEndName(RunEnd end);

class Machine {
 public:
  static constexpr int32_t HeapStart = 0xC000;
  static constexpr int32_t DeviceStart = 0xFFD0;
  static constexpr int32_t PrintDevice = 0xFFF6;
  static constexpr int64_t DefaultSteps = 1000000;

  // Loads the image at address 0.
  explicit Machine(const Bytes& image);
  static Machine FromFtx(const std::string& ftxText);

  // Runs until the run ends or stepLimit more instructions have run; a run stopped by the
  // step limit goes on with the next call.
  RunEnd Run(int64_t stepLimit = DefaultSteps);

  RunEnd End() const { return end_; }
  int32_t ErrorLine() const { return errorLine_; }  // the line of a run-time error
  const std::string& FaultText() const { return fault_; }
  const std::string& Output() const { return output_; }
  int64_t Steps() const { return steps_; }
  int32_t Pc() const { return pc_; }
  int32_t Line() const { return line_; }  // of the last line record run

  // Memory: a byte, an unsigned word, a signed word.
  int32_t Byte(int32_t addr) const { return mem_[addr & 0xFFFF]; }
  int32_t Word(int32_t addr) const;
  int32_t SignedWord(int32_t addr) const;
  void SetByte(int32_t addr, int32_t v) { mem_[addr & 0xFFFF] = static_cast<uint8_t>(v); }
  void SetWord(int32_t addr, int32_t v);
  int32_t MappedWord(int32_t addr) const;

  // The start-up code's frame base, which is also the global base: global offset g is the
  // word at GlobalBase() + g.
  int32_t GlobalBase() const { return stackBase_; }
  // Words on the stack above the start-up code's frame linkage (its locals and temporaries;
  // at a halt what the start-up code left).
  int32_t StackDepth() const { return (sp_ - (stackBase_ + 6)) / 2; }
  // The signed word i places below the top (0 the top).
  int32_t Top(int32_t i = 0) const { return SignedWord(sp_ - 2 - 2 * i); }
  // Heap blocks allocated and not freed.
  int32_t LiveBlocks() const { return static_cast<int32_t>(live_.size()); }
  // The highest procedure number of the image's procedure table, -1 when none was found.
  int32_t HighestProc() const { return highestProc_; }

  // How the run ended, for failure messages: end, line, fault, steps, pc, output.
  std::string Report() const;

 private:
  void Step();
  void Push(int32_t v);
  int32_t Pop();
  int32_t Fetch(int32_t addr);   // reads code bytes at pc
  void StoreWord(int32_t addr, int32_t v);
  void Stop(RunEnd end, const std::string& fault = "");
  void RunError();
  void SysOp();
  int32_t Allocate(int32_t size);
  void Release(int32_t ref);
  // Whether any of the bytes addr..addr + count - 1 lies in a freed block; when one does,
  // the run stops with a Fault that says what touched it.
  bool TouchesFreed(int32_t addr, int32_t count, const char* what);

  std::vector<uint8_t> mem_;
  std::vector<uint8_t> mapped_;
  int32_t imageSize_ = 0;
  int32_t highestProc_ = -1;
  int32_t stackBase_ = 0;
  int32_t sp_ = 0;  // the next free stack byte
  int32_t fp_ = 0;
  int32_t pc_ = 0;
  int32_t opPc_ = 0;  // where the running instruction began
  int32_t line_ = 0;
  int32_t errorLine_ = 0;
  int64_t steps_ = 0;
  RunEnd end_ = RunEnd::Running;
  std::string fault_;
  std::string output_;
  std::map<int32_t, int32_t> free_;  // heap holes: start -> length
  std::map<int32_t, int32_t> live_;  // allocated blocks: reference -> block length
  std::vector<uint8_t> freed_;       // 1 for each byte of a freed block not allocated since
};

// A program shell around generated code, written into ImageMemory with the compiler's own
// writers: the size word, procedure table entries 0..highestProc (entry 0 filled, the
// others left to the caller and to EndShell), the empty constant pool and the 20 02 that
// opens the start-up code. Gives the address where the start-up code goes on.
int32_t BeginShell(int32_t highestProc = 1);
// Ends the start-up code at `at` with 20 03, appends _Up (procedure 1) and stores the size;
// gives the size.
int32_t EndShell(int32_t at);

}  // namespace testsupport
