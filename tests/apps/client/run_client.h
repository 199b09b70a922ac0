#pragma once
// Runs the client program itself, as a user does.
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "tests/support/temp_dir.h"

namespace clienttest {

struct ClientResult {
  int exitCode = -1;   // -1 when it did not exit by itself (a crash)
  std::string output;  // stdout and stderr together
};

// Each run keeps its preferences and map store in a folder of its own: runs side by side (other
// tests, other checkouts' tests) never read what another wrote.
inline ClientResult RunClient(const std::string& args) {
  ClientResult r;
  const testsupport::TempDir data("client_data");
  std::string cmd = "XDG_DATA_HOME='" + data.string() + "' '";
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
