#pragma once
// The room the client plays in: what the local peers answer to their "room" control command (the
// JSON after "ok room "), which scripts/run.sh hands the client as --room FILE:
// {"relay": "host:port", "room": N, "players": [{"account", "seat", "ticket"}],
//  "bots": [{"account", "seat", "name", "color"}]}. The client is the first player unless --seat
// names another; the first is the room's host.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct RoomFile {
  struct Player {
    int64_t account = 0;
    int seat = 0;        // 1..255
    int64_t ticket = 0;  // the entry id its match push carries
  };
  struct Bot {
    int64_t account = 0;
    int seat = 0;
    std::string name;
    int color = 0;  // 0..255, a colour id
  };
  std::string relay;
  int64_t room = 0;
  std::vector<Player> players;  // at least one
  std::vector<Bot> bots;
  // The player on `seat`, or null.
  const Player* PlayerOn(int seat) const {
    for (const Player& p : players)
      if (p.seat == seat) return &p;
    return nullptr;
  }
};

// False with `error` set (naming the member) for a text that is not such an object: a member
// missing or of another kind, a number that is not whole or out of its range, no player, or two
// entries on one seat. Unknown keys are ignored.
bool ParseRoomFile(std::string_view text, RoomFile& out, std::string& error);
// Reads and parses the file; the error names the file.
bool ReadRoomFile(const std::string& path, RoomFile& out, std::string& error);
