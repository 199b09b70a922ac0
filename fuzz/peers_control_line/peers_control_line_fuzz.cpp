// Lines on the peers program's control input: each is a known command carrying the members of
// the line it needs, or refused with a reason.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "fuzz/fuzz_setup.h"
#include "runtime/engine/record_json.h"
#include "tools/peers/control_line.h"

using fuzzsetup::Check;

// Reads one input with ParseControlLine, then parses the same text again as plain JSON and holds
// the command's members against that second reading. The at() lookups throw when a member is
// absent, and nothing here catches that, so an accepted line lacking a needed member also ends the
// run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  peers::ControlCommand c;
  std::string error;
  if (!peers::ParseControlLine(line, c, error)) {
    Check(!error.empty());
    return 0;
  }
  static const std::set<std::string> known{"quit", "push", "kick", "set_host", "room", "fault", "clear_faults", "put"};
  Check(known.count(c.cmd) == 1);
  rt::Json j;
  std::string why;
  Check(rt::ParseJson(line, j, why) && j.at("cmd") == c.cmd);
  // Without "fields" the command must still hold an object; with "fields": [1] it must not hold
  // one.
  if (c.cmd == "push")
    Check(j.at("type") == c.type && c.fields.is_object() == (!j.contains("fields") || j["fields"].is_object()));
  if (c.cmd == "kick" || c.cmd == "set_host") Check(j.at("account") == c.account);
  if (c.cmd == "set_host") Check(j.at("room") == c.room);
  if (c.cmd == "fault" || c.cmd == "put") Check(j.at("path") == c.path);
  if (c.cmd == "put") Check(j.at("body") == c.body);
  if (c.cmd == "room") {
    // Equal sizes are checked first, so the loop below can index both lists by i; absent "bots"
    // counts as 0.
    Check(j.at("players").is_array() && j["players"].size() == c.players.size() && c.bots == j.value("bots", 0));
    for (size_t i = 0; i < c.players.size(); ++i) Check(j["players"][i].at("account") == c.players[i].account);
    Check(c.seed.has_value() == j.contains("seed"));
  }
  if (c.cmd == "fault") {
    const rt::Json& f = j.at("fault");
    // Optional members are compared only when the text has them.
    if (f.contains("status")) Check(f["status"] == c.fault.status);
    if (f.contains("times")) Check(f["times"] == c.fault.times);
  }
  return 0;
}
