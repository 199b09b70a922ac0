// The error lines a run counts instead of failing on: exact texts, a prefix with a seat, the port.
#include <gtest/gtest.h>

#include "apps/client/known_error_lines.h"

namespace {

// Runs near misses beside real lines to pin where each form stops. An exact text fails on one
// trailing space; a seat must be digits to the end, so "player_leave 12" is known and
// "player_leave 3x" is not; "GatewayServer:" may be followed by anything or nothing, but must open
// the line.
TEST(KnownErrorLines, EachFormMatchesItsLinesAndNothingElse) {
  struct Case {
    const char* line;
    bool known;
  };
  const Case cases[] = {
      {"CustomMsgType.join_room", true},
      {"CustomMsgType.join_room ", false},
      {"lazyCreatePlayers", true},
      {"player_leave 3", true},
      {"player_leave 12", true},
      {"player_leave ", false},
      {"player_leave -1", false},
      {"player_leave 3x", false},
      {"UIPanelTeam1PreLoading   2222222", true},
      {"UIPanelTeam1PreLoading   1111111", true},
      {"UIPanelTeam1PreLoading   3333333", false},
      {"TerrainBox2222222222", true},
      {"TerrainBox333333333", true},
      {"GAME_PLAYER_RELIVE=====2", true},
      {"GAME_PLAYER_RELIVE=====", false},
      {"30517", true},
      {"-1", true},
      {"-", false},
      {"", false},
      {"parse type:GAME_PARKOUR_GAMERESTART", false},
      {"unknow custom cmd type:CUSTOM_CMD   21", false},
      // The server list the gateway supervisor fetches, whatever its address.
      {"GatewayServer:http://127.0.0.1:4711/1.0.0/serverlist_1.json", true},
      {"GatewayServer:", true},
      {"GatewayServer", false},
      {"{\"ret\":1,\"sex\":2}", true},
      {"{\"sex\":2}", false},
      {"GeneralReward: Coin: 5", true},
      {" GatewayServer:http://x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsKnownErrorLine(c.line), c.known) << '"' << c.line << '"';
}

TEST(KnownErrorLines, EveryEntryIsFoundAsItself) {
  for (const KnownErrorLine& k : KnownErrorLines()) {
    std::string line(k.text);
    // A digit suits a form that wants a number as well as one that takes any rest, so one suffix
    // serves both.
    if (k.form != KnownErrorLine::Form::Exact) line += "7";
    // Compares addresses, not texts: the lookup must return the list's own element, and an entry
    // that an earlier one also matches would fail here.
    EXPECT_EQ(FindKnownErrorLine(line), &k) << line;
  }
}

}  // namespace
