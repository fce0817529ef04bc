// yrnc_limits: how large each part of a program can be before one of the compiler's fixed
// tables (the rule stack, the string pool, the set table, the image) or the input budget
// ends the compile. For each shape the program is written with a count n; the largest n that
// compiles is found by doubling and halving, and the compile of n + 1 must end with a
// message (exit status 1 and the message in the output file), never a crash.
//
//   yrnc_limits --yrnc PATH [--workdir DIR]
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The compiler's path, made absolute in main because each child changes into Workdir before it
// runs the compiler.
std::string Yrnc;
// Made absolute in main after it is created, so the paths of the source and output files stay
// valid for both parent and child.
fs::path Workdir = "limits-work";

struct Outcome {
  int status = -1;      // the exit status, or -1 after a signal
  std::string message;  // the last line of the output file before "Nested error", or its last line
  size_t bytes = 0;     // source bytes
};

// Writes the source to limit.yrn, runs the compiler on it inside Workdir with its standard output
// discarded, waits for it, then reads limit.ftx to find the message that ended the compile.
Outcome Compile(const std::string& source) {
  Outcome o;
  o.bytes = source.size();
  {
    std::ofstream out(Workdir / "limit.yrn", std::ios::binary | std::ios::trunc);
    out << source;
  }
  // freopen in the child flushes stdout before replacing it, so any table text still buffered here
  // would be printed a second time.
  std::fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    // Status 127 from a failed chdir or redirect counts as a failed compile in main's search, and
    // as a crash when it ends the next larger program.
    if (chdir(Workdir.c_str()) != 0 || !freopen("/dev/null", "w", stdout)) _exit(127);
    execl(Yrnc.c_str(), Yrnc.c_str(), "limit.yrn", static_cast<char*>(nullptr));
    _exit(127);
  }
  int raw = 0;
  waitpid(pid, &raw, 0);
  o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::ifstream in(Workdir / "limit.ftx", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Splits only on "\r\n" and drops empty pieces; for "A\r\nNested error\r\n" the lines are "A"
  // and "Nested error", so the message becomes "A".
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    if (end > at) lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  if (!lines.empty()) {
    o.message = lines.back();
    if (o.message == "Nested error" && lines.size() > 1) o.message = lines[lines.size() - 2];
  }
  return o;
}

// n copies of text, e.g. Repeat("{", 3) gives "{{{"; the reserve avoids regrowing for the large
// counts the search tries.
std::string Repeat(const std::string& text, long n) {
  std::string s;
  s.reserve(text.size() * static_cast<size_t>(n));
  for (long i = 0; i < n; i++) s += text;
  return s;
}

// A program family: what labels its table row, and program writes the whole source for a count n.
struct Shape {
  const char* what;
  std::function<std::string(long)> program;
};

const std::string Head = "// limits\r\n";

std::vector<Shape> Shapes() {
  return {
      {"statements in one method body",
       [](long n) { return Head + "void main() {\r\n  int x;\r\n" + Repeat("  x = x + 1;\r\n", n) + "}\r\n"; }},
      {"statements in one nested block",
       [](long n) {
         return Head + "void main() {\r\n  int x;\r\n  {\r\n" + Repeat("    x = x + 1;\r\n", n) + "  }\r\n}\r\n";
       }},
      {"statements in one while body",
       [](long n) {
         return Head + "void main() {\r\n  int x;\r\n  while (x < 9) {\r\n" + Repeat("    x = x + 1;\r\n", n) +
                "  }\r\n}\r\n";
       }},
      {"nested blocks",
       [](long n) { return Head + "void main() {\r\n  int x;\r\n" + Repeat("{", n) + " x = 1; " + Repeat("}", n) + "\r\n}\r\n"; }},
      {"nested if statements",
       [](long n) { return Head + "void main() {\r\n  int x;\r\n" + Repeat("if (x < 5) ", n) + "x = 1;\r\n}\r\n"; }},
      {"nested parentheses in an expression",
       [](long n) { return Head + "void main() {\r\n  int x;\r\n  x = " + Repeat("(", n) + "x" + Repeat(")", n) + ";\r\n}\r\n"; }},
      {"operands in one expression (x + x + ...)",
       [](long n) { return Head + "void main() {\r\n  int x;\r\n  x = x" + Repeat(" + x", n) + ";\r\n}\r\n"; }},
      {"case groups in one switch",
       [](long n) {
         std::string s = Head + "void main() {\r\n  int x;\r\n  switch (x) {\r\n";
         // Labels 0 to n-1, so no two case groups share a value.
         for (long i = 0; i < n; i++) s += "    case " + std::to_string(i) + ": x = 1; break;\r\n";
         return s + "  }\r\n}\r\n";
       }},
      {"switches of three labels each",
       [](long n) {
         std::string s = Head + "void main() {\r\n  int x;\r\n";
         for (long i = 0; i < n; i++) {
           // Labels 3i to 3i+2 keep each switch's labels apart from every other switch's; for i =
           // 2 they are 6, 7 and 8.
           std::string k = std::to_string(i * 3);
           s += "  switch (x) { case " + k + ": break; case " + std::to_string(i * 3 + 1) + ": break; case " +
                std::to_string(i * 3 + 2) + ": break; }\r\n";
         }
         return s + "}\r\n";
       }},
      {"functions in one program",
       [](long n) {
         std::string s = Head;
         for (long i = 0; i < n; i++) s += "void f" + std::to_string(i) + "() { }\r\n";
         return s + "void main() { }\r\n";
       }},
      {"global int variables",
       [](long n) {
         std::string s = Head;
         for (long i = 0; i < n; i++) s += "int g" + std::to_string(i) + ";\r\n";
         return s + "void main() { }\r\n";
       }},
      {"distinct string literals",
       [](long n) {
         std::string s = Head + "void main() {\r\n  String s;\r\n";
         // Each literal "t0", "t1", ... differs, so every one needs its own entry.
         for (long i = 0; i < n; i++) s += "  s = \"t" + std::to_string(i) + "\";\r\n";
         return s + "}\r\n";
       }},
      {"local int variables in one function",
       [](long n) {
         std::string s = Head + "void main() {\r\n";
         for (long i = 0; i < n; i++) s += "  int v" + std::to_string(i) + ";\r\n";
         return s + "}\r\n";
       }},
  };
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if (a == "--yrnc" && i + 1 < argc) {
      Yrnc = fs::absolute(argv[++i]).string();
    } else if (a == "--workdir" && i + 1 < argc) {
      Workdir = argv[++i];
    } else {
      std::fprintf(stderr, "usage: yrnc_limits --yrnc PATH [--workdir DIR]\n");
      return 2;
    }
  }
  // Without --yrnc the tool exits with status 2 without printing the usage line.
  if (Yrnc.empty()) return 2;
  fs::create_directories(Workdir);
  Workdir = fs::absolute(Workdir);
  int crashes = 0;
  std::printf("| what | largest that compiles | source bytes | what ends the next one |\n|---|---|---|---|\n");
  for (const Shape& shape : Shapes()) {
    // good is the largest count known to compile and bad a count known or about to be tried to
    // fail; 0 is taken as compiling without a run.
    long good = 0, bad = 1;
    // Double until a compile fails (or the source passes the input budget), then halve.
    for (;;) {
      Outcome o = Compile(shape.program(bad));
      // A source over the 999,999-byte input budget is treated as a failure even when the compile
      // exits 0.
      if (o.status != 0 || o.bytes > 999999) break;
      good = bad;
      // Counts go 1, 2, 4, 8, ...; if 6 compiles and 7 does not, doubling stops with good 4 and
      // bad 8.
      bad *= 2;
    }
    // Halving from good 4, bad 8: 6 compiles so good becomes 6, 7 fails so bad becomes 7, and the
    // loop stops with 6.
    while (bad - good > 1) {
      long mid = good + (bad - good) / 2;
      Outcome o = Compile(shape.program(mid));
      if (o.status == 0 && o.bytes <= 999999) {
        good = mid;
      } else {
        bad = mid;
      }
    }
    // Recompiles good for its byte count and good + 1 for its message; when even 1 fails, good is
    // 0 and its program has no repeated part.
    Outcome ok = Compile(shape.program(good));
    Outcome next = Compile(shape.program(good + 1));
    std::string why = next.bytes > 999999 ? "the input budget (999,999 bytes read)" : "\"" + next.message + "\"";
    // A crash is a signal, or any exit status other than 1 from a source within the budget.
    if (next.status < 0 || (next.status != 1 && next.bytes <= 999999)) {
      why += " (CRASH: status " + std::to_string(next.status) + ")";
      crashes++;
    }
    std::printf("| %s | %ld | %zu | %s |\n", shape.what, good, ok.bytes, why.c_str());
    std::fflush(stdout);
  }
  return crashes == 0 ? 0 : 1;
}
