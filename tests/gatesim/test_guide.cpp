// The examples of the netlist guide (docs/netlists.md), run with the built gatesim.
//
// The guide shows a file as a ```text block under a line that ends in "`NAME.txt`:",
// and a run as a ```console block: "$ COMMAND", then what it prints, then, when the
// exit status is not 0, "$ echo $?" and the status. Each command runs with bash in a
// fresh directory that holds every file the guide showed before it (the latest text of
// each), with gatesim on the PATH, and must print exactly what the block shows.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/markdown.h"

namespace {

namespace fs = std::filesystem;

const char* const kGuide = "docs/netlists.md";

struct GuideExample {
  std::string name;  // test name, from the file the command runs
  int line = 0;      // line of the command in the guide
  std::string command;
  std::string printed;  // what the block shows, each line ended by LF
  int status = 0;
  std::map<std::string, std::string> files;  // shown before the command
};

// Names the example in test listings and messages.
void PrintTo(const GuideExample& example, std::ostream* os) { *os << example.name; }

struct Guide {
  std::vector<GuideExample> examples;
  std::map<std::string, std::string> files;  // every file shown, its last text
  std::vector<std::string> problems;         // blocks that follow neither form
  std::string text;
};

std::string ReadFile(const fs::path& path) { return testsupport::ReadText(path.string()); }

std::string Joined(std::vector<std::string>::const_iterator from, std::vector<std::string>::const_iterator to) {
  std::string text;
  for (auto it = from; it != to; ++it) text += *it + "\n";
  return text;
}

// A test name from the last "*.txt" word of the command ("examples/counter.txt" gives
// counter), made unique with a number.
std::string ExampleName(const std::string& command, std::set<std::string>& taken) {
  std::string name = "run";
  std::istringstream words(command);
  for (std::string word; words >> word;) {
    if (word.size() > 4 && word.compare(word.size() - 4, 4, ".txt") == 0) name = fs::path(word).stem().string();
  }
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  std::string unique = name;
  for (int n = 2; !taken.insert(unique).second; n++) unique = name + "_" + std::to_string(n);
  return unique;
}

Guide ReadGuide() {
  Guide guide;
  guide.text = ReadFile(fs::path(GATESIM_SOURCE_DIR) / kGuide);
  const std::regex fileTitle(".*`([^` ]+\\.txt)`:$");
  std::set<std::string> taken;
  for (const testsupport::FencedBlock& block : testsupport::FencedBlocks(guide.text)) {
    const std::vector<std::string>& lines = block.lines;
    const std::string where = std::string(kGuide) + ":" + std::to_string(block.line);
    if (!block.closed) {
      guide.problems.push_back(where + ": the block is not closed");
      break;
    }
    const bool command = !lines.empty() && lines.front().rfind("$ ", 0) == 0;
    if (block.language == "console") {
      if (!command) {
        guide.problems.push_back(where + ": a console block must begin with \"$ \" and the command");
      } else {
        GuideExample example;
        example.line = block.line + 1;
        example.command = lines.front().substr(2);
        auto shown = lines.end();
        if (lines.size() >= 3 && *(shown - 2) == "$ echo $?") {
          example.status = std::atoi((shown - 1)->c_str());
          shown -= 2;
        }
        example.printed = Joined(lines.begin() + 1, shown);
        example.files = guide.files;
        example.name = ExampleName(example.command, taken);
        guide.examples.push_back(example);
      }
    } else if (command) {
      guide.problems.push_back(where + ": a command outside a console block");
    } else if (block.language == "text") {
      std::smatch match;
      if (std::regex_match(block.before, match, fileTitle)) guide.files[match[1]] = block.Text();
    }
  }
  return guide;
}

const Guide& TheGuide() {
  static const Guide guide = ReadGuide();
  return guide;
}

struct Printed {
  std::string printed;
  int status = -1;
};

// Runs command with bash in a fresh directory that holds files; standard output and
// standard error together, as a terminal shows them.
Printed RunInScratch(const std::string& command, const std::map<std::string, std::string>& files) {
  const char* tmp = std::getenv("TEST_TMPDIR");
  fs::path base = tmp ? fs::path(tmp) : fs::temp_directory_path();
  fs::create_directories(base);
  std::string pattern = (base / "guide-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return {};
  const fs::path dir(pattern);
  const fs::path work = dir / "work";
  fs::create_directories(work);
  for (const auto& [name, text] : files) {
    fs::create_directories((work / name).parent_path());
    std::ofstream(work / name, std::ios::binary) << text;
  }
  std::ofstream(dir / "command.sh", std::ios::binary) << command << "\n";
  const std::string bin = fs::path(GATESIM_BINARY).parent_path().string();
  const std::string shell = "cd '" + work.string() + "' && PATH='" + bin + "':\"$PATH\" timeout 60 bash ../command.sh" +
                            " < /dev/null > ../printed 2>&1";
  Printed run;
  const int wait = std::system(shell.c_str());
  run.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
  run.printed = ReadFile(dir / "printed");
  fs::remove_all(dir);
  return run;
}

class NetlistGuide : public ::testing::TestWithParam<GuideExample> {};

TEST_P(NetlistGuide, PrintsWhatTheGuideShows) {
  const GuideExample& example = GetParam();
  Printed run = RunInScratch(example.command, example.files);
  // The block's last line ends with a line end; a message that ends gatesim has none.
  if (!run.printed.empty() && run.printed.back() != '\n') run.printed += '\n';
  EXPECT_EQ(example.printed, run.printed) << kGuide << ":" << example.line << ": $ " << example.command;
  EXPECT_EQ(example.status, run.status) << kGuide << ":" << example.line << ": $ " << example.command;
}

INSTANTIATE_TEST_SUITE_P(Examples, NetlistGuide, ::testing::ValuesIn(TheGuide().examples),
                         [](const ::testing::TestParamInfo<GuideExample>& info) { return info.param.name; });

TEST(NetlistGuideForm, HoldsExamplesInTheirForm) {
  const Guide& guide = TheGuide();
  EXPECT_FALSE(guide.text.empty()) << kGuide << " cannot be read";
  EXPECT_FALSE(guide.examples.empty()) << kGuide << " shows no run";
  for (const std::string& problem : guide.problems) ADD_FAILURE() << problem;
}

// A file the guide shows from examples/ is that file of the repository.
TEST(NetlistGuideForm, ShowsTheRepositoryExamplesAsTheyAre) {
  int shown = 0;
  for (const auto& [name, text] : TheGuide().files) {
    if (name.rfind("examples/", 0) != 0) continue;
    shown++;
    EXPECT_EQ(ReadFile(fs::path(GATESIM_SOURCE_DIR) / name), text) << name;
  }
  EXPECT_GT(shown, 0);
}

// Every message of the table in "## Messages" is printed by some run in the guide.
TEST(NetlistGuideForm, ShowsEveryMessageOfItsTable) {
  const Guide& guide = TheGuide();
  const std::vector<std::string> lines = testsupport::TextLines(guide.text);
  const std::regex row("^\\| `([^`]+)` \\|.*");
  int messages = 0;
  bool inSection = false;
  for (const std::string& line : lines) {
    if (line.rfind("## ", 0) == 0) inSection = line == "## Messages";
    std::smatch match;
    if (!inSection || !std::regex_match(line, match, row)) continue;
    messages++;
    bool printed = false;
    for (const GuideExample& example : guide.examples) printed = printed || example.printed.find(match[1]) != std::string::npos;
    EXPECT_TRUE(printed) << "no run in the guide prints " << match[1];
  }
  EXPECT_GT(messages, 0);
}

}  // namespace
