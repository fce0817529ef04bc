// A run asked to stop (SIGINT, SIGTERM, its output pipe closed) ends at once
// wherever it is: mid-batch with the batch's usual end, during the build
// with nothing simulated; always with status 0, its output whole and its log
// closed. Whole means: byte for byte what a run asked for exactly as many
// steps prints.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "child_process.h"

namespace {

// A trace line every step, and a batch as long as a batch can be.
std::string Netlist(long long steps) {
  // A batch of 1 is written 01: the word is a name too, and 1 is reserved.
  return (steps == 1 ? "01" : std::to_string(steps)) +
         " 1 2 1 0\n"
         "q FF d CLK\n"
         "d GATE q\n"
         "q HEX q\n"
         "c HEX CLK\n";
}
constexpr long long kLongest = 2147483647;

size_t Lines(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

// The steps that a run's output shows: the count that ends its last trace line, plus 1.
long long StepsShown(const std::string& out) {
  size_t end = out.size();
  while (end > 0) {
    size_t start = out.rfind('\n', end - 1);
    start = start == std::string::npos ? 0 : start + 1;
    std::string line = out.substr(start, end - start);
    size_t blank = line.rfind(' ');
    std::string last = blank == std::string::npos ? "" : line.substr(blank + 1);
    if (!last.empty() && last.find_first_not_of("0123456789") == std::string::npos) return std::stoll(last) + 1;
    if (start == 0) break;
    end = start - 1;
  }
  return 0;
}

// What a run of exactly steps steps prints, in batches of batch steps
// (one batch, or one step each).
std::string Uninterrupted(long long steps, long long batch = kLongest) {
  ScratchDir dir;
  ChildSetup setup;
  if (batch >= steps) {
    dir.Write("ref.txt", Netlist(steps));
  } else {
    dir.Write("ref.txt", Netlist(1));
    setup.stdinPath = dir.Write("input", std::string(static_cast<size_t>(steps - 1), '\n') + '\0');
  }
  setup.args = {"ref.txt"};
  setup.dir = dir.path().string();
  Child child(setup);
  EXPECT_EQ(child.Finish(120), 0);
  return child.out;
}

// Where two long texts part, with a little of each from there; empty when equal.
std::string Difference(const std::string& got, const std::string& want) {
  if (got == want) return "";
  size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) at++;
  size_t from = at > 40 ? at - 40 : 0;
  return "byte " + std::to_string(at) + " of " + std::to_string(got.size()) + " (expected " +
         std::to_string(want.size()) + "):\n got: " + got.substr(from, 80) + "\nwant: " + want.substr(from, 80);
}

std::string AsLog(std::string text) {
  std::replace(text.begin(), text.end(), '\n', '\r');
  return text;
}

// A run with a log whose input has ended, so that its batches (of batch
// steps) run on until it is stopped.
struct EndlessRun {
  ScratchDir dir;
  Child child;
  explicit EndlessRun(long long batch = kLongest) : child(Setup(dir, batch)) {}
  static ChildSetup Setup(ScratchDir& dir, long long batch) {
    dir.Write("net.txt", Netlist(batch));
    dir.Write("net.log", "");
    ChildSetup setup;
    setup.args = {"net.txt"};
    setup.dir = dir.path().string();
    setup.input.clear();
    return setup;
  }
};

// Waits until the run catches SIGTERM and sleeps (on a read or an open).
void WaitAsleepCatching(Child& child) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!(child.Catches(SIGTERM) && child.State() == 'S')) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Waits until the run has written at least unread bytes that nobody read
// and waits to write more.
void WaitOnAFullPipe(Child& child, int unread) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (int stillWaiting = 0; stillWaiting < 3;) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the run never filled its pipe";
    bool waits = child.Unread() >= unread && child.State() == 'S';
    stillWaiting = waits ? stillWaiting + 1 : 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Then sends it SIGTERM and waits until the signal has reached it: nothing
// is read before, since a pipe read earlier would let the write end without
// noticing the signal.
void StopWhileThePipeIsFull(Child& child, int unread) {
  ASSERT_NO_FATAL_FAILURE(WaitOnAFullPipe(child, unread));
  ASSERT_EQ(::kill(child.pid(), SIGTERM), 0);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (child.SignalPending(SIGTERM)) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the signal was never delivered";
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

TEST(Stop, MidBatchOnSignal) {
  for (int sig : {SIGTERM, SIGINT}) {
    EndlessRun run;
    ASSERT_TRUE(run.child.ReadUntil([](const std::string& out) { return Lines(out) > 2000; }, 60));
    ASSERT_EQ(::kill(run.child.pid(), sig), 0);
    ASSERT_EQ(run.child.Finish(60), 0) << "signal " << sig;
    const std::string& out = run.child.out;
    long long steps = StepsShown(out);
    ASSERT_GT(steps, 1000);
    EXPECT_EQ(Difference(out, Uninterrupted(steps)), "") << "signal " << sig;
    EXPECT_EQ(Difference(run.dir.Read("net.log"), AsLog(out)), "");
    EXPECT_EQ(run.child.err, "");
  }
}

TEST(Stop, MidBatchWhenTheOutputPipeCloses) {
  EndlessRun run;
  ASSERT_TRUE(run.child.ReadUntil([](const std::string& out) { return Lines(out) > 2000; }, 60));
  run.child.CloseOutput();
  ASSERT_EQ(run.child.Finish(60), 0);
  // The log goes on to the batch's end.
  std::string log = run.dir.Read("net.log");
  std::string shown = log;
  std::replace(shown.begin(), shown.end(), '\r', '\n');
  long long steps = StepsShown(shown);
  ASSERT_GT(steps, 1000);
  EXPECT_EQ(Difference(log, AsLog(Uninterrupted(steps))), "");
}

TEST(Stop, WhileTheOutputPipeIsFull) {
  // The reader takes nothing until the run waits on a full pipe; the signal
  // then breaks into that write, which must go on where it stopped. In
  // batches of one step, where the stop comes after the batch, and in one
  // long batch.
  for (long long batch : {1LL, kLongest}) {
    EndlessRun run(batch);
    // Full: a short write finds no room in the last page of the pipe.
    ASSERT_NO_FATAL_FAILURE(StopWhileThePipeIsFull(run.child, run.child.PipeSize() - 4096 + 1));
    ASSERT_EQ(run.child.Finish(60), 0);
    const std::string& out = run.child.out;
    long long steps = StepsShown(out);
    ASSERT_GT(steps, 100);
    EXPECT_EQ(Difference(out, Uninterrupted(steps, batch)), "") << "batches of " << batch;
    EXPECT_EQ(Difference(run.dir.Read("net.log"), AsLog(out)), "");
  }
}

TEST(Stop, BetweenTheHeadingAndTheFirstBatch) {
  // Warnings fill all of a one-page pipe but less than the heading needs, so
  // that the run waits to write the heading when it is stopped: by a signal,
  // or by its reader going away. The build ends and no batch runs; the
  // output (or, with the pipe closed, the log) ends with a line end.
  std::string netlist = "2 1 0 1 0\na GATE 1\n";
  for (int i = 0; i < 90; i++) netlist += "e" + std::to_string(i) + " = a b\n";
  for (int i = 1; i <= 99; i++) netlist += "title" + std::to_string(1000 + i).substr(1) + " HEX a\n";
  constexpr int kPipeSize = 4096;
  ScratchDir dir;
  dir.Write("net.txt", netlist);
  ChildSetup setup;
  setup.args = {"net.txt"};
  setup.dir = dir.path().string();
  std::string whole;
  {
    Child reference(setup);
    ASSERT_EQ(reference.Finish(60), 0);
    whole = reference.out;
  }
  size_t heading = whole.find("\ntitle001");
  size_t headingEnd = whole.find('\n', heading + 1);
  ASSERT_NE(headingEnd, std::string::npos);
  ASSERT_LE(heading, static_cast<size_t>(kPipeSize));
  ASSERT_GT(headingEnd, static_cast<size_t>(kPipeSize));
  const std::string stopped = whole.substr(0, headingEnd) + "\n";
  for (bool signal : {true, false}) {
    dir.Write("net.log", "");
    setup.input.clear();
    setup.pipeSize = kPipeSize;
    Child child(setup);
    if (signal) {
      ASSERT_NO_FATAL_FAILURE(StopWhileThePipeIsFull(child, static_cast<int>(heading)));
    } else {
      ASSERT_NO_FATAL_FAILURE(WaitOnAFullPipe(child, static_cast<int>(heading)));
      child.CloseOutput();
    }
    ASSERT_EQ(child.Finish(60), 0);
    if (signal) {
      EXPECT_EQ(Difference(child.out, stopped), "");
    }
    EXPECT_EQ(Difference(dir.Read("net.log"), AsLog(stopped)), "") << (signal ? "signal" : "pipe closed");
  }
}

TEST(Stop, WhileWaitingForInputAfterABatchListing) {
  // A batch that ends with its listing ends with the heading; a stop while
  // the run then waits for input ends that line.
  ScratchDir dir;
  dir.Write("net.txt", "+DB+ 0 1\n2 1 0 1 0\nq GATE CLK\nq HEX q\n");
  dir.Write("net.log", "");
  ChildSetup setup;
  setup.args = {"net.txt"};
  setup.dir = dir.path().string();
  setup.input.clear();
  setup.keepInputOpen = true;
  Child child(setup);
  ASSERT_TRUE(child.ReadUntil([](const std::string& out) { return out.ends_with("~~~~~~~~\n\nq  #"); }, 60)) << child.out;
  ASSERT_NO_FATAL_FAILURE(WaitAsleepCatching(child));
  ASSERT_EQ(::kill(child.pid(), SIGTERM), 0);
  ASSERT_EQ(child.Finish(60), 0);
  EXPECT_TRUE(child.out.ends_with("~~~~~~~~\n\nq  #\n")) << child.out;
  EXPECT_EQ(Difference(dir.Read("net.log"), AsLog(child.out)), "");
}

TEST(Stop, DuringTheBuild) {
  // Two billion copies of a statement that adds nothing; the build reports
  // its progress every 10,000 lines.
  ScratchDir dir;
  dir.Write("net.txt", "+DB+ 0 0*\n2000000000 *\n");
  dir.Write("net.log", "");
  ChildSetup setup;
  setup.args = {"net.txt"};
  setup.dir = dir.path().string();
  Child child(setup);
  ASSERT_TRUE(child.ReadUntil([](const std::string& out) { return out.find("\n20000 source lines read") != std::string::npos; }, 60));
  ASSERT_EQ(::kill(child.pid(), SIGTERM), 0);
  ASSERT_EQ(child.Finish(60), 0);
  const std::string& out = child.out;
  EXPECT_EQ(out.back(), '\n');
  EXPECT_EQ(out.find("source lines total"), std::string::npos) << "the build went on";
  EXPECT_EQ(out.rfind("\n10000 source lines read\n20000 source lines read\n", 0), 0u);
  EXPECT_EQ(Difference(dir.Read("net.log"), AsLog(out)), "");
}

TEST(Stop, WhileWaitingForTheNetlist) {
  // A FIFO that nobody writes: the open waits until the signal.
  ScratchDir dir;
  ASSERT_EQ(::mkfifo((dir / "net.txt").c_str(), 0644), 0);
  ChildSetup setup;
  setup.args = {"net.txt"};
  setup.dir = dir.path().string();
  Child child(setup);
  ASSERT_NO_FATAL_FAILURE(WaitAsleepCatching(child));
  ASSERT_EQ(::kill(child.pid(), SIGTERM), 0);
  EXPECT_EQ(child.Finish(60), 0);
  EXPECT_EQ(child.out, "\n");
  EXPECT_EQ(child.err, "");
}

}  // namespace
