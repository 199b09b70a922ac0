#pragma once
// The commands the peers program takes on its standard input with --control: one JSON object a
// line, {"cmd": NAME, ...members}.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "tools/peers/battle_relay.h"
#include "tools/peers/http_file_server.h"

namespace peers {

struct ControlCommand {
  // "quit", "push", "kick", "drop_gate", "set_host", "room", "fault", "clear_faults" or "put".
  std::string cmd;
  int64_t account = 0;  // push (0: every gate session), kick, drop_gate, set_host
  int64_t room = 0;     // set_host
  std::string type;     // push: the message class
  nlohmann::ordered_json fields = nlohmann::ordered_json::object();  // push
  std::string path;                                                  // fault, put
  HttpFault fault;                                                   // fault
  std::string body;                                                  // put
  // room: the players ({"account", "name", "color"}; name and colour optional), the bots and the
  // seed of the room's random levels (the configuration's without one).
  std::vector<RelayPlayer> players;
  int bots = 0;
  std::optional<uint32_t> seed;
};

// False with `error` set (the program answers "error <error>") for a line that is not JSON, not a
// known command, or lacks a member the command needs or has one of another kind.
bool ParseControlLine(std::string_view line, ControlCommand& out, std::string& error);

}  // namespace peers
