/*
 * Turns one line of JSON into a ControlCommand. The `cmd` member picks a branch, and each branch
 * reads just the members that command uses, so the others stay at their defaults and extra ones in
 * the line are ignored. Whatever is thrown on the way, by the JSON library or by the number and
 * fault readers, comes back as false with its message in `error`.
 */
#include "tools/peers/control_line.h"

#include "runtime/engine/record_json.h"
#include "tools/peers/json_numbers.h"

namespace peers {

bool ParseControlLine(std::string_view line, ControlCommand& out, std::string& error) {
  // A caller may reuse one object: nothing of the line before survives. After a false return `out`
  // can be half filled.
  out = {};
  nlohmann::ordered_json j;
  if (!rt::ParseJson(line, j, error)) return false;
  try {
    out.cmd = j.at("cmd").get<std::string>();
    if (out.cmd == "quit" || out.cmd == "clear_faults" || out.cmd == "freeze") return true;
    if (out.cmd == "push") {
      out.account = WholeNumberOr(j, "account", int64_t(0));
      out.type = j.at("type").get<std::string>();
      out.fields = j.value("fields", nlohmann::ordered_json::object());
    } else if (out.cmd == "kick" || out.cmd == "drop_gate") {
      out.account = WholeNumber<int64_t>(j.at("account"), "account");
    } else if (out.cmd == "set_host") {
      out.room = WholeNumber<int64_t>(j.at("room"), "room");
      out.account = WholeNumber<int64_t>(j.at("account"), "account");
    } else if (out.cmd == "room") {
      const auto& players = j.at("players");
      if (!players.is_array()) throw std::invalid_argument("players: expected an array");
      for (const auto& p : players) {
        if (!p.is_object()) throw std::invalid_argument("a player is not a JSON object");
        RelayPlayer player;
        player.account = WholeNumber<int64_t>(p.at("account"), "account");
        // The player is not in the list yet, hence the + 1: the first one without a name or colour
        // becomes "Player 1" with colour 1.
        player.name = p.value("name", "Player " + std::to_string(out.players.size() + 1));
        player.color = WholeNumberOr(p, "color", int(out.players.size() + 1));
        out.players.push_back(std::move(player));
      }
      out.bots = WholeNumberOr(j, "bots", 0);
      if (j.contains("seed")) out.seed = WholeNumber<uint32_t>(j.at("seed"), "seed");
    } else if (out.cmd == "fault") {
      out.path = j.at("path").get<std::string>();
      // The fault reader takes text, so the member is written out again for it.
      out.fault = HttpFaultFromJson(j.at("fault").dump());
    } else if (out.cmd == "put") {
      out.path = j.at("path").get<std::string>();
      out.body = j.at("body").get<std::string>();
    } else {
      error = "unknown command " + out.cmd;
      return false;
    }
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  return true;
}

}  // namespace peers
