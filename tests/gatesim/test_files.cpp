// Every file gatesim reads or writes (the netlist, the default description,
// the log, standard output) met as a directory, a FIFO, a link, an unreadable
// file, a device or a full disk: each either works as the regular file
// would, or is refused with its message, and never hangs, crashes or
// overwrites an input.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"

namespace {

namespace fs = std::filesystem;

constexpr const char kNetlist[] =
    "2 1 2 1 0\n"
    "q FF d CLK\n"
    "d GATE q\n"
    "q HEX q\n";

std::string Source(const std::string& relative) {
  std::ifstream in(std::string(GATESIM_SOURCE_DIR) + "/" + relative, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// What a window line of a run looks like in its log: lines end in CR.
std::string AsLog(std::string text) {
  std::replace(text.begin(), text.end(), '\n', '\r');
  return text;
}

struct Outcome {
  int status;
  std::string out, err;
};

ChildSetup WithArgs(std::vector<std::string> args) {
  ChildSetup setup;
  setup.args = std::move(args);
  return setup;
}

Outcome RunIn(const ScratchDir& dir, ChildSetup setup, const std::function<void()>& whileRunning = nullptr) {
  setup.dir = dir.path().string();
  Child child(setup);
  if (whileRunning) whileRunning();
  int status = child.Finish(60);
  return {status, child.out, child.err};
}

// The output of the netlist in a directory of its own with nothing else.
std::string PlainOutput(const std::string& netlist, std::vector<std::string> args = {"net.txt"}) {
  ScratchDir dir;
  dir.Write("net.txt", netlist);
  return RunIn(dir, WithArgs(args)).out;
}

// The things other than a regular file that may stand where one is expected,
// each made at a path.
struct OtherKind {
  const char* name;
  void (*make)(const std::string& path);
};
const OtherKind kOtherKinds[] = {
    {"a directory", [](const std::string& p) { fs::create_directory(p); }},
    {"a FIFO that nobody opens", [](const std::string& p) { ::mkfifo(p.c_str(), 0644); }},
    {"a link to a device", [](const std::string& p) { fs::create_symlink("/dev/full", p); }},
};

struct FileCase {
  const char* name;
  std::function<void(ScratchDir&, ChildSetup&)> setup;
  int status;
  std::string out;  // the whole of standard output, or (when it starts with "...") its end
  std::string err;
  std::function<void(const ScratchDir&, const Outcome&)> check = nullptr;
};

void Expect(const FileCase& c, const Outcome& run);

// Each case in a directory of its own: made, run, compared, checked.
void RunCases(const std::vector<FileCase>& cases) {
  for (const FileCase& c : cases) {
    ScratchDir dir;
    ChildSetup setup;
    c.setup(dir, setup);
    Outcome run = RunIn(dir, setup);
    Expect(c, run);
    if (c.check) c.check(dir, run);
  }
}

void Expect(const FileCase& c, const Outcome& run) {
  EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.out << run.err;
  if (c.out.rfind("...", 0) == 0) {
    std::string tail = c.out.substr(3);
    EXPECT_TRUE(run.out.size() >= tail.size() && run.out.compare(run.out.size() - tail.size(), tail.size(), tail) == 0)
        << c.name << ": output ends\n" << run.out.substr(run.out.size() > 400 ? run.out.size() - 400 : 0);
  } else {
    EXPECT_EQ(run.out, c.out) << c.name;
  }
  EXPECT_EQ(run.err, c.err) << c.name;
}

TEST(Files, NetlistOfEveryKind) {
  const std::string plain = PlainOutput(kNetlist);
  std::vector<FileCase> cases = {
      {"a link to the netlist, with a log of the link's name",
       [](ScratchDir& d, ChildSetup& s) {
         d.Write("real.txt", kNetlist);
         fs::create_symlink("real.txt", d / "link.txt");
         d.Write("link.log", "old");
         s.args = {"link.txt"};
       },
       0, plain, "", [&](const ScratchDir& d, const Outcome&) { EXPECT_EQ(d.Read("link.log"), AsLog(plain)); }},
      {"unreadable",
       [](ScratchDir& d, ChildSetup& s) {
         ::chmod(d.Write("net.txt", kNetlist).c_str(), 0);
         s.args = {"net.txt"};
         s.asNobody = true;
       },
       1, "\n*** Can't read the input file: net.txt: Permission denied\n*** Aborting, due to 1 errors", ""},
      // Endless bytes without a line end: read no further than the text holds.
      {"a device without end", [](ScratchDir&, ChildSetup& s) { s.args = {"/dev/full"}; }, 1,
       "\n*** Line longer than 998 characters: line 1\n*** Input longer than 100000 bytes, dropped from line 1"
       "\n0 source lines total\n173 nodes total, for 0 gates\nStr=0/200, Sym=0/50, Net=0/50\n\n #"
       "\n*** Aborting, due to 2 errors",
       ""},
  };
  RunCases(cases);
}

TEST(Files, NetlistFromAFifo) {
  // What a shell's process substitution hands over: read as it arrives.
  ScratchDir dir;
  ASSERT_EQ(::mkfifo((dir / "pipe.txt").c_str(), 0644), 0);
  std::thread writer;
  Outcome run = RunIn(dir, WithArgs({"pipe.txt"}), [&] {
    writer = std::thread([&] {
      // Opened without waiting, so that a run that never reads lets it end.
      int fd = -1;
      for (int tries = 0; fd < 0 && tries < 6000; tries++) {
        fd = ::open((dir / "pipe.txt").c_str(), O_WRONLY | O_NONBLOCK);
        if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (fd < 0) return;
      ::fcntl(fd, F_SETFL, 0);
      EXPECT_EQ(::write(fd, kNetlist, sizeof kNetlist - 1), static_cast<ssize_t>(sizeof kNetlist - 1));
      ::close(fd);
    });
  });
  writer.join();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, PlainOutput(kNetlist));
}

TEST(Files, DefaultDescriptionOfEveryKind) {
  const std::string dump = Source("tests/e2e/gatesim/dump-basic/files/dump.txt");
  const std::string description = Source("tests/e2e/gatesim/dump-basic/files/description.txt");
  ASSERT_FALSE(dump.empty());
  ASSERT_FALSE(description.empty());
  const std::string built = [&] {
    ScratchDir d;
    d.Write("dump.txt", dump);
    d.Write("description.txt", description);
    return RunIn(d, WithArgs({"--default-description", "description.txt", "dump.txt"})).out;
  }();
  ASSERT_NE(built.find(" #"), std::string::npos);
  auto refused = [](const char* path) {
    return std::string("...\n*** Can't read the default description file: ") + path + "\n*** Aborting, due to 1 errors";
  };
  auto uses = [&](std::function<void(ScratchDir&)> make) {
    return [=](ScratchDir& d, ChildSetup& s) {
      d.Write("dump.txt", dump);
      make(d);
      s.args = {"--default-description", "description.txt", "dump.txt"};
    };
  };
  std::vector<FileCase> cases = {
      {"unreadable",
       [&](ScratchDir& d, ChildSetup& s) {
         uses([&](ScratchDir& dd) { ::chmod(dd.Write("description.txt", description).c_str(), 0); })(d, s);
         s.asNobody = true;
       },
       1, refused("description.txt"), ""},
      {"a link to the description", uses([&](ScratchDir& d) {
         d.Write("real.txt", description);
         fs::create_symlink("real.txt", d / "description.txt");
       }),
       0, built, ""},
  };
  for (const OtherKind& kind : kOtherKinds) {
    cases.push_back({kind.name, uses([&](ScratchDir& d) { kind.make(d / "description.txt"); }), 1,
                     refused("description.txt"), ""});
  }
  RunCases(cases);
}

TEST(Files, DefaultDescriptionThatIsAStandardStream) {
  // The run's echo of the dump's DATA lines would land in a description that
  // is its standard output before it is read; one that is standard input or
  // error is refused the same way, under every name that reaches it.
  const std::string dump = Source("tests/e2e/gatesim/dump-basic/files/dump.txt");
  const std::string description = Source("tests/e2e/gatesim/dump-basic/files/description.txt");
  ASSERT_FALSE(dump.empty());
  const std::string ending = "\n*** Aborting, due to 1 errors";
  auto refused = [&](const std::string& path) { return "\n*** Can't read the default description file: " + path + ending; };
  // The description, unchanged, with the run's output after it.
  auto outputAppended = [&](const std::string& path) {
    return [=](const ScratchDir& d, const Outcome&) {
      std::string text = d.Read("description.txt");
      EXPECT_EQ(text.rfind(description, 0), 0u) << path;
      EXPECT_TRUE(text.ends_with(refused(path))) << path << ":\n" << text.substr(text.size() > 300 ? text.size() - 300 : 0);
    };
  };
  auto appendedTo = [&](std::vector<std::string> args) {
    return [=](ScratchDir& d, ChildSetup& s) {
      d.Write("dump.txt", dump);
      s.stdoutPath = d.Write("description.txt", description);
      s.stdoutAppends = true;
      s.args = args;
    };
  };
  std::vector<FileCase> cases = {
      {"standard output", appendedTo({"--default-description", "description.txt", "dump.txt"}), 1, "", "",
       outputAppended("description.txt")},
      {"standard output through a link",
       [&](ScratchDir& d, ChildSetup& s) {
         appendedTo({"--default-description", "link.txt", "dump.txt"})(d, s);
         fs::create_symlink("description.txt", d / "link.txt");
       },
       1, "", "", outputAppended("link.txt")},
      {"standard output as /dev/fd/1", appendedTo({"--default-description", "/dev/fd/1", "dump.txt"}), 1, "", "",
       outputAppended("/dev/fd/1")},
      {"standard output under the default name",
       [&](ScratchDir& d, ChildSetup& s) {
         appendedTo({"dump.txt"})(d, s);
         fs::rename(d / "description.txt", d / "gatesim-description.txt");
         fs::create_symlink("gatesim-description.txt", d / "description.txt");
       },
       1, "", "", outputAppended("gatesim-description.txt")},
      {"standard input",
       [&](ScratchDir& d, ChildSetup& s) {
         d.Write("dump.txt", dump);
         s.stdinPath = d.Write("description.txt", description);
         s.args = {"--default-description", "description.txt", "dump.txt"};
       },
       1, "..." + refused("description.txt"), ""},
      {"standard error",
       [&](ScratchDir& d, ChildSetup& s) {
         d.Write("dump.txt", dump);
         s.stderrPath = d.Write("description.txt", description);
         s.args = {"--default-description", "description.txt", "dump.txt"};
       },
       1, "..." + refused("description.txt"), "",
       [&](const ScratchDir& d, const Outcome&) { EXPECT_EQ(d.Read("description.txt"), description); }},
  };
  RunCases(cases);
  // Named by the environment, which the run inherits.
  ASSERT_EQ(::setenv("GATESIM_DEFAULT_DESCRIPTION", "description.txt", 1), 0);
  RunCases({{"standard output named by the environment", appendedTo({"dump.txt"}), 1, "", "",
             outputAppended("description.txt")}});
  ::unsetenv("GATESIM_DEFAULT_DESCRIPTION");
}

TEST(Files, LogOfEveryKind) {
  const std::string plain = PlainOutput(kNetlist);
  auto warned = [&](const std::string& why) { return "\n---  Log not written" + why + ": net.log" + plain; };
  auto withNetlist = [](std::function<void(ScratchDir&)> make) {
    return [=](ScratchDir& d, ChildSetup& s) {
      d.Write("net.txt", kNetlist);
      make(d);
      s.args = {"net.txt"};
    };
  };
  auto unchanged = [](const char* name, std::string bytes) {
    return [=](const ScratchDir& d, const Outcome&) { EXPECT_EQ(d.Read(name), bytes) << name; };
  };
  std::vector<FileCase> cases = {
      {"a link to the netlist", withNetlist([](ScratchDir& d) { fs::create_symlink("net.txt", d / "net.log"); }), 0,
       warned(", it is the netlist"), "", unchanged("net.txt", kNetlist)},
      {"a hard link to the netlist", withNetlist([](ScratchDir& d) { fs::create_hard_link(d / "net.txt", d / "net.log"); }),
       0, warned(", it is the netlist"), "", unchanged("net.txt", kNetlist)},
      {"a link to the default description", withNetlist([](ScratchDir& d) {
         d.Write("gatesim-description.txt", "m RAM 4 1\n");
         fs::create_symlink("gatesim-description.txt", d / "net.log");
       }),
       0, warned(", it is the default description"), "", unchanged("gatesim-description.txt", "m RAM 4 1\n")},
      {"not writable",
       [&](ScratchDir& d, ChildSetup& s) {
         withNetlist([](ScratchDir& dd) { ::chmod(dd.Write("net.log", "keep").c_str(), 0444); })(d, s);
         s.asNobody = true;
       },
       0, "\n---  Log not written: net.log: Permission denied" + plain, "", unchanged("net.log", "keep")},
      // Standard input would lose its bytes, standard error write over the log.
      {"standard input",
       [&](ScratchDir& d, ChildSetup& s) {
         withNetlist([](ScratchDir&) {})(d, s);
         s.stdinPath = d.Write("net.log", std::string(1, '\0'));
       },
       0, warned(", it is standard input"), "", unchanged("net.log", std::string(1, '\0'))},
      {"standard error",
       [&](ScratchDir& d, ChildSetup& s) {
         withNetlist([](ScratchDir&) {})(d, s);
         s.stderrPath = d.Write("net.log", "keep");
       },
       0, warned(", it is standard error"), "", unchanged("net.log", "keep")},
      {"a loop of links", withNetlist([](ScratchDir& d) { fs::create_symlink("net.log", d / "net.log"); }), 0,
       "\n---  Log not written: net.log: Too many levels of symbolic links" + plain, ""},
      // A log is never created, through a dangling link neither.
      {"a dangling link", withNetlist([](ScratchDir& d) { fs::create_symlink("gone.log", d / "net.log"); }), 0, plain,
       "", [](const ScratchDir& d, const Outcome&) { EXPECT_FALSE(fs::exists(d / "gone.log")); }},
      {"a link to another file", withNetlist([](ScratchDir& d) {
         d.Write("other", "an older and much longer text than the log");
         fs::create_symlink("other", d / "net.log");
       }),
       0, plain, "", [&](const ScratchDir& d, const Outcome&) { EXPECT_EQ(d.Read("other"), AsLog(plain)); }},
      // A disk that fills up while the log is written.
      {"a full disk",
       [&](ScratchDir& d, ChildSetup& s) {
         withNetlist([](ScratchDir& dd) { dd.Write("net.log", ""); })(d, s);
         s.fileSizeLimit = 20;
       },
       3, "...", "*** Can't write the log: net.log: File too large\n"},
  };
  for (const OtherKind& kind : kOtherKinds) {
    cases.push_back({kind.name, withNetlist([&](ScratchDir& d) { kind.make(d / "net.log"); }), 0,
                     warned(", not a regular file"), ""});
  }
  RunCases(cases);
}

TEST(Files, StandardOutputThatCannotBeWritten) {
  std::vector<FileCase> cases = {
      {"a full device",
       [](ScratchDir& d, ChildSetup& s) {
         d.Write("net.txt", kNetlist);
         s.args = {"net.txt"};
         s.stdoutPath = "/dev/full";
       },
       3, "", "*** Can't write the output: No space left on device\n"},
      // A closed standard output, and a log that no file opened later may
      // take its place in.
      {"closed",
       [](ScratchDir& d, ChildSetup& s) {
         d.Write("net.txt", kNetlist);
         d.Write("net.log", "keep");
         s.args = {"net.txt"};
         s.closeStdout = true;
       },
       3, "", "*** Can't write the output: Bad file descriptor\n",
       [](const ScratchDir& d, const Outcome&) { EXPECT_EQ(d.Read("net.log"), "keep"); }},
  };
  RunCases(cases);
}

TEST(Files, StandardOutputSentToTheLog) {
  // Two writers of one file at two offsets would overwrite each other.
  ScratchDir dir;
  dir.Write("net.txt", kNetlist);
  ChildSetup setup = WithArgs({"net.txt"});
  setup.stdoutPath = dir.Write("net.log", "");
  Outcome run = RunIn(dir, setup);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(dir.Read("net.log"), "\n---  Log not written, it is standard output: net.log" + PlainOutput(kNetlist));
}

TEST(Files, StandardOutputLeftNonBlocking) {
  // A pipe left non-blocking refuses a write while it is full: the write
  // waits for room instead of dropping the text. Nothing is read until the
  // pipe has filled.
  const std::string netlist = std::string("20000") + (kNetlist + 1);  // 20,000 steps a batch
  ScratchDir dir;
  dir.Write("net.txt", netlist);
  ChildSetup setup = WithArgs({"net.txt"});
  setup.dir = dir.path().string();
  setup.nonBlockingStdout = true;
  Child child(setup);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (child.Unread() <= child.PipeSize() - 4096 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(child.Finish(60), 0);
  std::string whole = PlainOutput(netlist);
  EXPECT_GT(whole.size(), 2u * 65536);
  EXPECT_TRUE(child.out == whole) << child.out.size() << " bytes, not " << whole.size();
}

TEST(Files, StandardInputLeftNonBlocking) {
  // A pipe left non-blocking that has nothing to give yet is waited on: its
  // bytes, the NUL that ends the run too, come later and are read.
  ScratchDir dir;
  dir.Write("net.txt", kNetlist);
  ChildSetup setup = WithArgs({"net.txt"});
  setup.dir = dir.path().string();
  setup.input.clear();
  setup.keepInputOpen = true;
  setup.nonBlockingStdin = true;
  Child child(setup);
  ASSERT_TRUE(child.ReadUntil([](const std::string& out) { return out.find("X  1\n") != std::string::npos; }, 60));
  // Sent once the run waits for input (or, when it takes its input for ended,
  // after a while).
  for (int i = 0; i < 200 && child.State() != 'S'; i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(child.SendInput(std::string("\n\0", 2)));
  ASSERT_EQ(child.Finish(60), 0);
  ChildSetup whole = WithArgs({"net.txt"});
  whole.dir = dir.path().string();
  whole.input = std::string("\n\0", 2);
  Child reference(whole);
  ASSERT_EQ(reference.Finish(60), 0);
  EXPECT_EQ(child.out, reference.out);
}

}  // namespace
