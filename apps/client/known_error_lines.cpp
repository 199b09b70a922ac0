#include "apps/client/known_error_lines.h"

#include <array>

namespace {

using Form = KnownErrorLine::Form;

constexpr std::array kLines{
    // A join's room state and the players it queues until the level is ready.
    KnownErrorLine{Form::Exact, "CustomMsgType.join_room"},
    KnownErrorLine{Form::Exact, "lazyCreatePlayers"},
    KnownErrorLine{Form::PrefixSeat, "player_leave "},
    // A late join into a running level of the Team1 and wild-melee modes.
    KnownErrorLine{Form::Exact, "UIPanelTeam1PreLoading   2222222"},
    KnownErrorLine{Form::Exact, "UIPanelTeam1PreLoading   1111111"},
    // The lobby's terrain going with a forced level change, and with a late join's first level.
    KnownErrorLine{Form::Exact, "TerrainBox2222222222"},
    KnownErrorLine{Form::Exact, "TerrainBox333333333"},
    KnownErrorLine{Form::PrefixSeat, "GAME_PLAYER_RELIVE====="},
    // The udp_info port.
    KnownErrorLine{Form::Number, ""},
    // The gateway supervisor names the server list it fetches.
    KnownErrorLine{Form::Prefix, "GatewayServer:"},
    // The data service's answers that the profile and reward requests write out.
    KnownErrorLine{Form::Prefix, "{\"ret\":"},
    KnownErrorLine{Form::Prefix, "GeneralReward: "},
};

bool Digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// The port is an int32 as the server sent it: digits, or a minus and digits.
bool Integer(std::string_view s) { return Digits(!s.empty() && s.front() == '-' ? s.substr(1) : s); }

}  // namespace

std::span<const KnownErrorLine> KnownErrorLines() { return kLines; }

const KnownErrorLine* FindKnownErrorLine(std::string_view line) {
  for (const KnownErrorLine& k : kLines) {
    switch (k.form) {
      case Form::Exact:
        if (line == k.text) return &k;
        break;
      case Form::PrefixSeat:
        if (line.starts_with(k.text) && Digits(line.substr(k.text.size()))) return &k;
        break;
      case Form::Prefix:
        if (line.starts_with(k.text)) return &k;
        break;
      case Form::Number:
        if (Integer(line)) return &k;
        break;
    }
  }
  return nullptr;
}
