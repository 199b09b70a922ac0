/*
 * Turns the room's JSON text into a RoomFile, stopping at the first fault. The small readers throw
 * a private exception whose text names the member at fault, and the parser catches it and hands
 * that text back as the error. The room is built in a local and moved out once the last entry has
 * passed, so a caller does not see a half-filled one. The file reader adds a size limit and puts
 * the path in front of the message.
 */
#include "apps/client/room_file.h"

#include <limits>
#include <set>
#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>

#include "runtime/engine/file_io.h"
#include "runtime/engine/record_json.h"

namespace {

// Far above any room the peers describe.
constexpr size_t kMaxRoomFileBytes = 1 << 20;

// A type of its own, so that the parser's catch takes these refusals and lets other exceptions,
// such as a failed allocation, pass through.
struct Refused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The result refers into `j`, which must outlive it. `where` opens the message and carries its own
// trailing space: "player 2 " gives: player 2 has no "seat".
const rt::Json& Member(const rt::Json& j, const char* key, const std::string& where) {
  auto it = j.find(key);
  if (it == j.end()) throw Refused(where + "has no \"" + key + "\"");
  return *it;
}

// A whole JSON number (written as one) in [lo, hi].
int64_t Whole(const rt::Json& j, const char* key, const std::string& where, int64_t lo, int64_t hi) {
  const rt::Json& v = Member(j, key, where);
  bool fits = false;
  int64_t n = 0;
  // Tested first because is_number_integer is also true for unsigned values. A number of 2^63 or
  // more is refused here instead of wrapping to a negative one. A number written as 3.0 enters
  // neither branch and is refused as well.
  if (v.is_number_unsigned()) {
    const uint64_t u = v.get<uint64_t>();
    fits = u <= uint64_t(std::numeric_limits<int64_t>::max());
    n = fits ? int64_t(u) : 0;
  } else if (v.is_number_integer()) {
    fits = true;
    n = v.get<int64_t>();
  }
  if (!fits || n < lo || n > hi)
    throw Refused(where + "\"" + key + "\" is not a whole number from " + std::to_string(lo) + " to " +
                  std::to_string(hi) + ": " + rt::DescribeJson(v));
  return n;
}

std::string Text(const rt::Json& j, const char* key, const std::string& where) {
  const rt::Json& v = Member(j, key, where);
  if (!v.is_string()) throw Refused(where + "\"" + key + "\" is not a text");
  return v.get<std::string>();
}

const rt::Json& List(const rt::Json& j, const char* key) {
  const rt::Json& v = Member(j, key, "the room ");
  if (!v.is_array()) throw Refused("\"" + std::string(key) + "\" is not a list");
  return v;
}

// As an upper bound this leaves just the lower one to test.
constexpr int64_t kAny = std::numeric_limits<int64_t>::max();

}  // namespace

bool ParseRoomFile(std::string_view text, RoomFile& out, std::string& error) {
  // Cleared before parsing, so a failure leaves an empty room and not the caller's previous one.
  out = {};
  rt::Json j;
  if (!rt::ParseJson(text, j, error)) return false;
  try {
    if (!j.is_object()) throw Refused("not a JSON object");
    RoomFile room;
    room.relay = Text(j, "relay", "the room ");
    if (room.relay.empty()) throw Refused("\"relay\" is empty");
    room.room = Whole(j, "room", "the room ", 0, kAny);
    // Players and bots share this set: with a player on seat 1, a first bot on seat 1 is refused
    // with "bot 1 takes seat 1, which is taken".
    std::set<int> seats;
    const auto seat = [&](const rt::Json& entry, const std::string& where) {
      const int s = int(Whole(entry, "seat", where, 1, 255));
      if (!seats.insert(s).second) throw Refused(where + "takes seat " + std::to_string(s) + ", which is taken");
      return s;
    };
    const rt::Json& players = List(j, "players");
    for (size_t i = 0; i < players.size(); ++i) {
      const std::string where = "player " + std::to_string(i + 1) + " ";
      const rt::Json& p = players[i];
      if (!p.is_object()) throw Refused(where + "is not a JSON object");
      // The braces evaluate left to right, so a bad account is reported before a bad seat or
      // ticket.
      room.players.push_back({Whole(p, "account", where, 1, kAny), seat(p, where), Whole(p, "ticket", where, 0, kAny)});
    }
    if (room.players.empty()) throw Refused("the room has no player");
    const rt::Json& bots = List(j, "bots");
    for (size_t i = 0; i < bots.size(); ++i) {
      const std::string where = "bot " + std::to_string(i + 1) + " ";
      const rt::Json& b = bots[i];
      if (!b.is_object()) throw Refused(where + "is not a JSON object");
      RoomFile::Bot bot;
      bot.account = Whole(b, "account", where, 1, kAny);
      bot.seat = seat(b, where);
      bot.name = Text(b, "name", where);
      bot.color = int(Whole(b, "color", where, 0, 255));
      room.bots.push_back(std::move(bot));
    }
    out = std::move(room);
    return true;
  } catch (const Refused& e) {
    error = e.what();
    return false;
  }
}

// If reading fails, `out` keeps its old content; if parsing fails, it has been cleared.
bool ReadRoomFile(const std::string& path, RoomFile& out, std::string& error) {
  std::vector<uint8_t> bytes;
  std::string why;
  if (!rt::ReadWholeFile(path, kMaxRoomFileBytes, bytes, &why)) {
    error = "cannot read " + path + ": " + why;
    return false;
  }
  if (!ParseRoomFile(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), out, why)) {
    error = path + ": " + why;
    return false;
  }
  return true;
}
