// The --room text: a room of at least one player, every seat taken once, is read with its members
// as the text has them; any other text is refused with a reason.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "apps/client/room_file.h"
#include "fuzz/fuzz_setup.h"
#include "runtime/engine/record_json.h"

using fuzzsetup::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  RoomFile room;
  std::string error;
  if (!ParseRoomFile(text, room, error)) {
    Check(!error.empty() && room.relay.empty() && room.players.empty() && room.bots.empty());
    return 0;
  }
  rt::Json j;
  std::string why;
  Check(rt::ParseJson(text, j, why) && j.is_object());
  Check(!room.players.empty() && j.at("relay") == room.relay && j.at("room") == room.room);
  Check(j.at("players").size() == room.players.size() && j.at("bots").size() == room.bots.size());
  std::set<int> seats;
  for (size_t i = 0; i < room.players.size(); ++i) {
    const auto& p = room.players[i];
    Check(p.seat >= 1 && p.seat <= 255 && seats.insert(p.seat).second && p.account > 0);
    Check(j["players"][i].at("ticket") == p.ticket && j["players"][i].at("account") == p.account);
  }
  for (size_t i = 0; i < room.bots.size(); ++i) {
    const auto& b = room.bots[i];
    Check(b.seat >= 1 && b.seat <= 255 && seats.insert(b.seat).second && b.color >= 0 && b.color <= 255);
    Check(j["bots"][i].at("name") == b.name);
  }
  return 0;
}
