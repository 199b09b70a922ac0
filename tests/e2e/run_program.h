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

// `args`: the program first; `cwd` "" keeps the test's folder.
inline Result RunProgram(const std::vector<std::string>& args, const std::string& cwd = "",
                         std::chrono::seconds limit = std::chrono::seconds(120)) {
  Result r;
  const testsupport::TempDir data("program_data");
  // Everything the child needs is made before the fork: after it, only system calls.
  std::vector<std::string> env = {"XDG_DATA_HOME=" + data.string()};
  for (char** e = environ; *e; ++e)
    if (std::string_view(*e).substr(0, 14) != "XDG_DATA_HOME=") env.emplace_back(*e);
  std::vector<char*> envp, argv;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return r;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(out[1], 2);
    const int null = open("/dev/null", O_RDONLY);
    if (null >= 0) dup2(null, 0);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(out[1]);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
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

}  // namespace e2etest
