#pragma once
// Runs the client program itself, as a user does.
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace clienttest {

struct ClientResult {
  int exitCode = -1;  // -1 when it did not exit by itself (a crash)
  std::string output;  // stdout and stderr together
};

inline ClientResult RunClient(const std::string& args) {
  ClientResult r;
  std::string cmd = "'";
  cmd += CLIENT_BINARY;
  cmd += "' ";
  cmd += args;
  cmd += " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  int status = pclose(p);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

}  // namespace clienttest
