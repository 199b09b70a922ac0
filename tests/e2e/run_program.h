#pragma once
// Runs a program as a user does: its own arguments (no shell), stdout and stderr together, with
// a watchdog that kills it when it runs past the time it may take. Each run keeps its preferences
// and map store in a folder of its own (XDG_DATA_HOME), so runs side by side never share them.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/temp_dir.h"

namespace e2etest {

struct Result {
  int exitCode = -1;      // -1: killed by a signal (a crash) or by the watchdog
  bool timedOut = false;  // the watchdog stopped it
  std::string output;     // stdout and stderr together
};

// A program's arguments and environment as execve takes them: the test's environment with the
// data folder (XDG_DATA_HOME) of the run's own.
struct ExecLine {
  ExecLine(const std::vector<std::string>& args, const testsupport::TempDir& data) {
    env.push_back("XDG_DATA_HOME=" + data.string());
    for (char** e = environ; *e; ++e)
      if (std::string_view(*e).substr(0, 14) != "XDG_DATA_HOME=") env.emplace_back(*e);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
  }
  std::vector<std::string> env;
  std::vector<char*> envp, argv;
};

// The rest of the line after the first `marker` in `text`, or "" when it is not there.
inline std::string LineAfter(const std::string& text, const std::string& marker) {
  const size_t at = text.find(marker);
  if (at == std::string::npos) return "";
  const size_t end = text.find('\n', at + marker.size());
  return text.substr(at + marker.size(), end == std::string::npos ? std::string::npos : end - at - marker.size());
}

// `args`: the program first; `cwd` "" keeps the test's folder.
inline Result RunProgram(const std::vector<std::string>& args, const std::string& cwd = "",
                         std::chrono::seconds limit = std::chrono::seconds(120)) {
  Result r;
  const testsupport::TempDir data("program_data");
  // Everything the child needs is made before the fork: after it, only system calls.
  ExecLine line(args, data);
  char** argv = line.argv.data();
  char** envp = line.envp.data();
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return r;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(out[1], 2);
    const int null = open("/dev/null", O_RDONLY);
    if (null >= 0) dup2(null, 0);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    execve(argv[0], argv, envp);
    _exit(127);
  }
  close(out[1]);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      r.timedOut = true;
      kill(pid, SIGKILL);
      break;
    }
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, int(left.count())) < 0) continue;
    char chunk[4096];
    const ssize_t n = read(out[0], chunk, sizeof chunk);
    if (n <= 0) break;
    r.output.append(chunk, size_t(n));
  }
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  r.exitCode = !r.timedOut && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// A program running beside the test, as RunProgram starts it (data folder of its own), with its
// stdin on a pipe the test writes and its output (stdout and stderr together) read line by line
// while it runs. Killed when it is still running at the end.
class Child {
 public:
  explicit Child(const std::vector<std::string>& args) {
    ExecLine line(args, data_);
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      dup2(out[1], 2);
      execve(line.argv[0], line.argv.data(), line.envp.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    stdout_ = out[0];
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (stdin_ >= 0) close(stdin_);
    if (!exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(stdout_);
  }

  // The next output line within `timeout`; false at the output's end or on time-out.
  bool ReadLine(std::string& line, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      if (const size_t nl = pending_.find('\n'); nl != std::string::npos) {
        line = pending_.substr(0, nl);
        pending_.erase(0, nl + 1);
        return true;
      }
      if (!Fill(deadline)) return false;
    }
  }
  // Reads lines until one holds `text`; false when none did within `timeout`.
  bool WaitForLine(std::string_view text, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string line;
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !ReadLine(line, left)) return false;
      if (line.find(text) != std::string::npos) return true;
    }
  }
  void Write(const std::string& line) {
    const std::string l = line + "\n";
    if (write(stdin_, l.data(), l.size()) != ssize_t(l.size()))
      throw std::runtime_error("write to " + std::to_string(pid_));
  }
  void Signal(int sig) { kill(pid_, sig); }
  // The exit code once the program ended (its output read to the end); -1 when a signal ended it
  // or it did not end within `timeout`.
  int Wait(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (Fill(deadline)) {
    }
    for (;;) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      if (std::chrono::steady_clock::now() >= deadline) return -1;
      poll(nullptr, 0, 5);
    }
  }
  // Everything the program wrote so far.
  const std::string& output() const { return output_; }

 private:
  // Reads what is there (waiting until `deadline`); false at the end or on time-out.
  bool Fill(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{stdout_, POLLIN, 0};
    if (poll(&p, 1, int(left.count())) <= 0) return false;
    char chunk[4096];
    const ssize_t n = read(stdout_, chunk, sizeof chunk);
    if (n <= 0) return false;
    pending_.append(chunk, size_t(n));
    output_.append(chunk, size_t(n));
    return true;
  }

  testsupport::TempDir data_{"program_data"};
  pid_t pid_ = -1;
  int stdin_ = -1, stdout_ = -1;
  bool exited_ = false;
  std::string pending_, output_;
};

}  // namespace e2etest
