// The gatesim program run as a child process of a test: its working
// directory, standard streams and limits set up for one case, its output read
// as it comes, and every wait bounded so that a run that does not end fails
// the test instead of holding it up.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

struct ChildSetup {
  std::vector<std::string> args;           // after the program's name
  std::string dir = ".";                   // working directory
  std::string input{'\0'};                // standard input's bytes (a few), when no path
  std::string stdinPath;
  bool keepInputOpen = false;              // the input pipe stays open for SendInput
  bool nonBlockingStdin = false;           // the input pipe's end left non-blocking
  std::string stdoutPath;                  // empty: a pipe that the test reads
  bool stdoutAppends = false;              // stdoutPath written at its end, as ">>" does
  std::string stderrPath;                  // empty: a pipe that the test reads
  bool closeStdout = false;
  bool nonBlockingStdout = false;          // the pipe's end left non-blocking, as some callers do
  int pipeSize = 0;                        // the output pipe's size in bytes, 0 for the system's
  long long fileSizeLimit = -1;            // RLIMIT_FSIZE in bytes, -1 for none
  bool asNobody = false;                   // drop root's rights, so that file modes hold
};

class Child {
 public:
  explicit Child(const ChildSetup& setup) {
    std::vector<std::string> argv{GATESIM_BINARY};
    argv.insert(argv.end(), setup.args.begin(), setup.args.end());
    std::vector<char*> raw;
    for (std::string& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    int out[2] = {-1, -1}, in[2] = {-1, -1};
    if (setup.stdinPath.empty()) {
      // A few bytes fit the pipe at once; its end follows them.
      if (::pipe(in) != 0) return;
      bool whole = ::write(in[1], setup.input.data(), setup.input.size()) == static_cast<ssize_t>(setup.input.size());
      if (setup.keepInputOpen) {
        inFd_ = in[1];
      } else {
        ::close(in[1]);
      }
      if (!whole) return;
    }
    if (setup.stdoutPath.empty() && !setup.closeStdout && ::pipe(out) != 0) return;
    if (setup.pipeSize > 0 && out[1] >= 0 && ::fcntl(out[1], F_SETPIPE_SZ, setup.pipeSize) < 0) return;
    int err[2] = {-1, -1};
    if (setup.stderrPath.empty() && ::pipe(err) != 0) return;
    bool nobody = setup.asNobody && ::geteuid() == 0;
    pid_ = ::fork();
    if (pid_ == 0) {
      // Only async-signal-safe calls from here to exec.
      if (::chdir(setup.dir.c_str()) != 0) ::_exit(126);
      int input = setup.stdinPath.empty() ? in[0] : ::open(setup.stdinPath.c_str(), O_RDONLY);
      if (input < 0 || ::dup2(input, 0) < 0) ::_exit(126);
      if (setup.nonBlockingStdin && ::fcntl(0, F_SETFL, O_NONBLOCK) != 0) ::_exit(126);
      if (setup.closeStdout) {
        ::close(1);
      } else if (!setup.stdoutPath.empty()) {
        int fd = ::open(setup.stdoutPath.c_str(), O_WRONLY | (setup.stdoutAppends ? O_APPEND : O_TRUNC));
        if (fd < 0 || ::dup2(fd, 1) < 0) ::_exit(126);
      } else if (::dup2(out[1], 1) < 0 || (setup.nonBlockingStdout && ::fcntl(1, F_SETFL, O_NONBLOCK) != 0)) {
        ::_exit(126);
      }
      int error = setup.stderrPath.empty() ? err[1] : ::open(setup.stderrPath.c_str(), O_WRONLY | O_APPEND);
      if (error < 0 || ::dup2(error, 2) < 0) ::_exit(126);
      for (int fd = 3; fd < 64; fd++) ::close(fd);
      if (setup.fileSizeLimit >= 0) {
        rlimit limit{static_cast<rlim_t>(setup.fileSizeLimit), static_cast<rlim_t>(setup.fileSizeLimit)};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
      }
      if (nobody && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(126);
      ::execv(raw[0], raw.data());
      ::_exit(127);
    }
    if (out[1] >= 0) ::close(out[1]);
    if (in[0] >= 0) ::close(in[0]);
    if (err[1] >= 0) ::close(err[1]);
    outFd_ = out[0];
    errFd_ = err[0];
  }
  ~Child() {
    if (pid_ > 0 && status_ == kRunning) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    CloseOutput();
    if (errFd_ >= 0) ::close(errFd_);
    if (inFd_ >= 0) ::close(inFd_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  bool started() const { return pid_ > 0; }

  // Reads until stop(out) holds or both streams end or seconds pass; returns
  // whether stop(out) held.
  bool ReadUntil(const std::function<bool(const std::string&)>& stop, int seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!stop(out)) {
      if (outFd_ < 0 && errFd_ < 0) return false;
      if (std::chrono::steady_clock::now() > deadline) return false;
      ReadAvailable(100);
    }
    return true;
  }

  // Reads both streams to their end and reaps the child. Returns the exit
  // status (128 + the signal's number when a signal ended it), or -1 when it
  // did not end within seconds; it is then killed.
  int Finish(int seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (outFd_ >= 0 || errFd_ >= 0) {
      if (std::chrono::steady_clock::now() > deadline) return Kill();
      ReadAvailable(100);
    }
    // Its streams are closed: it is ending. The pause between looks grows.
    for (int pause = 50; status_ == kRunning; pause = std::min(pause * 2, 5000)) {
      int status = 0;
      pid_t done = ::waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      } else if (std::chrono::steady_clock::now() > deadline) {
        return Kill();
      } else {
        std::this_thread::sleep_for(std::chrono::microseconds(pause));
      }
    }
    return status_;
  }

  // Writes bytes to an input pipe kept open, and then closes it.
  bool SendInput(const std::string& bytes) {
    bool whole = inFd_ >= 0 && ::write(inFd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    if (inFd_ >= 0) ::close(inFd_);
    inFd_ = -1;
    return whole;
  }

  // Closes the test's end of the output pipe, as a reader that goes away.
  void CloseOutput() {
    if (outFd_ >= 0) ::close(outFd_);
    outFd_ = -1;
  }

  // Bytes written to the output pipe and not yet read, and what the pipe holds.
  int Unread() const {
    int n = 0;
    return outFd_ >= 0 && ::ioctl(outFd_, FIONREAD, &n) == 0 ? n : -1;
  }
  int PipeSize() const { return outFd_ >= 0 ? ::fcntl(outFd_, F_GETPIPE_SZ) : -1; }

  // The state letter of /proc/PID/stat: 'S' while it waits, 'R' while it runs.
  char State() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : '?';
  }

  // Whether it has its own handler for sig, and whether sig waits to be
  // delivered to it (/proc/PID/status).
  bool Catches(int sig) const { return StatusMask("SigCgt:", sig); }
  bool SignalPending(int sig) const { return StatusMask("SigPnd:", sig) || StatusMask("ShdPnd:", sig); }

  std::string out, err;

 private:
  static constexpr int kRunning = -2;

  bool StatusMask(const char* field, int sig) const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    size_t n = std::strlen(field);
    while (std::getline(status, line)) {
      if (line.compare(0, n, field) == 0) return (std::stoull(line.substr(n), nullptr, 16) >> (sig - 1)) & 1;
    }
    return false;
  }

  int Kill() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    status_ = -1;
    return -1;
  }

  void ReadAvailable(int ms) {
    pollfd fds[2];
    int n = 0;
    if (outFd_ >= 0) fds[n++] = {outFd_, POLLIN, 0};
    if (errFd_ >= 0) fds[n++] = {errFd_, POLLIN, 0};
    if (n == 0 || ::poll(fds, static_cast<nfds_t>(n), ms) <= 0) return;
    for (int i = 0; i < n; i++) {
      if (fds[i].revents == 0) continue;
      char buf[65536];
      ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
      bool isOut = fds[i].fd == outFd_;
      if (got > 0) {
        (isOut ? out : err).append(buf, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        (isOut ? outFd_ : errFd_) = -1;
      }
    }
  }

  pid_t pid_ = -1;
  int outFd_ = -1, errFd_ = -1, inFd_ = -1;
  int status_ = kRunning;
};

// A fresh directory of its own for a test, open to every user (the runs
// without root's rights read from it), removed at the end.
class ScratchDir {
 public:
  ScratchDir() {
    const char* base = std::getenv("TEST_TMPDIR");
    std::filesystem::path root = base && *base ? base : std::filesystem::temp_directory_path();
    std::filesystem::create_directories(root);
    std::string pattern = (root / "gsrun.XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    ::chmod(path_.c_str(), 0755);
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::string p = *this / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(*this / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::filesystem::path path_;
};
