// What a run prints depends on its input alone: thousands of runs of one
// netlist path at once (FF instances beside a column named q) print the same
// bytes, whether they share the netlist's log or find it linked to the
// netlist itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <thread>

#include "child_process.h"

namespace {

namespace fs = std::filesystem;

constexpr const char kNetlist[] =
    "40 2 2 1 0\n"
    "q  FF d CLK\n"
    "d  GATE q\n"
    "r  FF q CLK\n"
    "s  Cnt4 0 0 0 0 1 CLK\n"
    "q  HEX q\n"
    "Qr HEX r q.1\n"
    "n  HEX s.3 - - -\n";

TEST(RepeatRuns, ParallelRunsOfOneNetlistPrintTheSame) {
  ScratchDir dir;
  dir.Write("shared.txt", kNetlist);
  dir.Write("shared.log", "");
  dir.Write("linked.txt", kNetlist);
  fs::create_symlink("linked.txt", dir / "linked.log");
  const char* names[] = {"shared.txt", "linked.txt"};

#ifdef __SANITIZE_ADDRESS__
  // A sanitized run spends a tenth of a second or more starting and ending.
  constexpr int kRuns = 400;
#else
  constexpr int kRuns = 2000;
#endif
  const size_t parallel = std::clamp<size_t>(2 * std::thread::hardware_concurrency(), 4, 32);
  std::string first[2];
  int differing[2] = {0, 0};
  std::deque<std::pair<int, std::unique_ptr<Child>>> running;
  auto finishOldest = [&] {
    auto [which, child] = std::move(running.front());
    running.pop_front();
    ASSERT_EQ(child->Finish(120), 0) << child->out << child->err;
    if (first[which].empty()) first[which] = child->out;
    if (child->out != first[which]) {
      if (differing[which]++ == 0) ADD_FAILURE() << names[which] << " printed:\n" << child->out << "\nnot:\n" << first[which];
    }
  };
  for (int i = 0; i < kRuns; i++) {
    ChildSetup setup;
    setup.args = {names[i % 2]};
    setup.dir = dir.path().string();
    running.emplace_back(i % 2, std::make_unique<Child>(setup));
    ASSERT_TRUE(running.back().second->started());
    if (running.size() >= parallel) finishOldest();
  }
  while (!running.empty()) finishOldest();
  EXPECT_EQ(differing[0], 0);
  EXPECT_EQ(differing[1], 0);

  // The heading shows the columns' names as first written.
  EXPECT_NE(first[0].find("\nq Qr n  #\n"), std::string::npos) << first[0];
  // A log linked to the netlist is not written; the netlist stays.
  EXPECT_EQ(first[1], "\n---  Log not written, it is the netlist: linked.log" + first[0]);
  EXPECT_EQ(dir.Read("linked.txt"), kNetlist);
  // The shared log ends as one run's log: each run wrote the same bytes, and
  // the last to start rewrote it whole.
  std::string log = first[0];
  std::replace(log.begin(), log.end(), '\n', '\r');
  EXPECT_EQ(dir.Read("shared.log"), log);
}

}  // namespace
