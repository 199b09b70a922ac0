// The peers' JSON readers (configuration, web faults, control lines) take whole numbers that fit
// their members and refuse any other number with the member's name.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "runtime/engine/record_json.h"
#include "tools/peers/account_server.h"
#include "tools/peers/battle_relay.h"
#include "tools/peers/control_line.h"
#include "tools/peers/http_file_server.h"

namespace {

// A text that does not parse is recorded as a test failure in its own right, with the parser's
// reason. kFault and kControl hand their text on unparsed, since those readers take the text
// itself.
rt::Json Parse(const std::string& text) {
  rt::Json j;
  std::string why;
  if (!rt::ParseJson(text, j, why)) ADD_FAILURE() << why;
  return j;
}

// Runs a reader; the refusal's text, or "" when it read the text.
using Reader = std::function<void(const std::string&)>;
// Catches any std::exception, so errors thrown by the JSON library count as refusals just like the
// readers' own messages.
std::string Refusal(const Reader& read, const std::string& text) {
  try {
    read(text);
    return "";
  } catch (const std::exception& e) {
    return e.what();
  }
}

// What is read is thrown away: these wrappers only show whether a reader throws, and they give all
// four the same shape for the table.
const Reader kRelay = [](const std::string& t) { peers::RelayConfig::FromJson(Parse(t)); };
const Reader kAccount = [](const std::string& t) { peers::AccountConfig::FromJson(Parse(t)); };
const Reader kFault = [](const std::string& t) { peers::HttpFaultFromJson(t); };
// ParseControlLine reports by return value and error text, so a false is turned into an exception
// that Refusal can catch like the others.
const Reader kControl = [](const std::string& t) {
  peers::ControlCommand c;
  std::string error;
  if (!peers::ParseControlLine(t, c, error)) throw std::invalid_argument(error);
};

// Many rows sit at the edges of the members' types. 4.0 is whole and accepted, 2.5 is not.
// 2147483648 is one past the largest 32-bit int and refused for seats; 4294967295 is the largest
// uint32 and accepted for the seeds, 4294967296 is refused; 9223372036854775808 is one past int64.
// Values such as 1e300 must be refused before any conversion, because turning a double into an
// integer type it does not fit is undefined in C++.
TEST(PeersJson, NumbersMustBeWholeAndFitTheirMember) {
  struct Case {
    const char* what;
    const Reader* reader;
    std::string text;
    std::string refusal;  // part of the error text; "" for a text that is read
  } cases[] = {
      {"seats", &kRelay, R"({"seats": 4})", ""},
      {"seats as a whole float", &kRelay, R"({"seats": 4.0})", ""},
      {"seats too many", &kRelay, R"({"seats": 1e300})", "seats: expected a whole number that fits, got 1e+300"},
      {"seats a fraction", &kRelay, R"({"seats": 2.5})", "seats: expected a whole number"},
      {"seats past int", &kRelay, R"({"seats": 2147483648})", "seats: expected a whole number"},
      {"seats a text", &kRelay, R"({"seats": "4"})", "seats: expected a whole number"},
      {"seed negative", &kRelay, R"({"seed": -1})", "seed: expected a whole number"},
      {"seed the largest", &kRelay, R"({"seed": 4294967295})", ""},
      {"level scene", &kRelay, R"({"levels": [{"scene": 1e10}]})", "scene: expected a whole number"},
      {"level not an object", &kRelay, R"({"levels": [3]})", "a relay level is not a JSON object"},
      {"host-only type", &kRelay, R"({"hostOnly": [9, -1e99]})", "hostOnly: expected a whole number"},
      {"relay not an object", &kRelay, R"([1])", "the relay configuration is not a JSON object"},
      {"first account", &kAccount, R"({"firstAccount": 9223372036854775807})", ""},
      {"first account past int64", &kAccount, R"({"firstAccount": 9223372036854775808})",
       "firstAccount: expected a whole number"},
      {"first account huge", &kAccount, R"({"firstAccount": 1e300})", "firstAccount: expected a whole number"},
      {"match players", &kAccount, R"({"matchPlayers": 0})", "matchPlayers must be at least 1"},
      {"match bots", &kAccount, R"({"matchBots": -3e40})", "matchBots: expected a whole number"},
      {"match seed the largest", &kAccount, R"({"matchSeed": 4294967295})", ""},
      {"match seed past uint32", &kAccount, R"({"matchSeed": 4294967296})", "matchSeed: expected a whole number"},
      {"fault", &kFault, R"({"status": 503, "times": 2, "truncateAt": 9007199254740992})", ""},
      {"fault status", &kFault, R"({"status": 5e38})", "status: expected a whole number"},
      {"fault delay", &kFault, R"({"delayMs": 0.5})", "delayMs: expected a whole number"},
      {"fault cut", &kFault, R"({"truncateAt": 1e19})", "truncateAt: expected a whole number"},
      {"fault not JSON", &kFault, "{", "fault: "},
      {"fault not an object", &kFault, "[]", "fault: not a JSON object"},
      {"kick", &kControl, R"({"cmd":"kick","account":10001})", ""},
      {"kick huge", &kControl, R"({"cmd":"kick","account":1e300})", "account: expected a whole number"},
      {"set host room", &kControl, R"({"cmd":"set_host","room":-1e19,"account":1})", "room: expected a whole number"},
      {"push account", &kControl, R"({"cmd":"push","account":1.5,"type":"X"})", "account: expected a whole number"},
      {"fault line", &kControl, R"({"cmd":"fault","path":"/n","fault":{"times":1e10}})",
       "times: expected a whole number"},
      {"unknown command", &kControl, R"({"cmd":"dance"})", "unknown command dance"},
      {"room", &kControl, R"({"cmd":"room","players":[{"account":7}],"bots":3,"seed":4294967295})", ""},
      {"room without players", &kControl, R"({"cmd":"room","bots":3})", "players"},
      {"room players not a list", &kControl, R"({"cmd":"room","players":{"account":7}})", "players: expected an array"},
      {"room player not an object", &kControl, R"({"cmd":"room","players":[7]})", "a player is not a JSON object"},
      {"room account", &kControl, R"({"cmd":"room","players":[{"account":7.5}]})", "account: expected a whole number"},
      {"room colour", &kControl, R"({"cmd":"room","players":[{"account":7,"color":1e12}]})",
       "color: expected a whole number"},
      {"room name", &kControl, R"({"cmd":"room","players":[{"account":7,"name":3}]})", "string"},
      {"room bots", &kControl, R"({"cmd":"room","players":[],"bots":2.5})", "bots: expected a whole number"},
      {"room seed", &kControl, R"({"cmd":"room","players":[],"seed":-5})", "seed: expected a whole number"},
      {"start delay", &kRelay, R"({"startDelayHeartbeats": 0.5})", "startDelayHeartbeats: expected a whole number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string refusal = Refusal(*c.reader, c.text);
    // An empty text is found in every string, so the search below would accept any refusal; rows
    // that must be read need an exact comparison.
    if (c.refusal.empty()) {
      EXPECT_EQ(refusal, "");
    } else {
      EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
    }
  }
}

TEST(PeersJson, ControlLinesCarryTheirMembers) {
  // One command object serves all the lines below, so a value left over from an earlier line would
  // show up in the later checks of defaults.
  peers::ControlCommand c;
  std::string error;
  ASSERT_TRUE(peers::ParseControlLine(R"({"cmd":"set_host","room":3,"account":500001})", c, error)) << error;
  EXPECT_EQ(c.cmd, "set_host");
  EXPECT_EQ(c.room, 3);
  EXPECT_EQ(c.account, 500001);
  ASSERT_TRUE(peers::ParseControlLine(R"({"cmd":"fault","path":"/n","fault":{"status":404,"times":2}})", c, error));
  EXPECT_EQ(c.path, "/n");
  EXPECT_EQ(c.fault.status, 404);
  EXPECT_EQ(c.fault.times, 2);
  ASSERT_TRUE(peers::ParseControlLine(R"({"cmd":"push","type":"MP2C_KickGamer","fields":{"type":2}})", c, error));
  // This line names no account, and the 500001 of the first line must not remain.
  EXPECT_EQ(c.account, 0);
  EXPECT_EQ(c.type, "MP2C_KickGamer");
  // The inner "type" stays in the fields as JSON, apart from the command's own type.
  EXPECT_EQ(c.fields.dump(), R"({"type":2})");
  ASSERT_TRUE(peers::ParseControlLine(
      R"({"cmd":"room","players":[{"account":10001,"name":"Ann","color":2},{"account":10002}],"bots":2,"seed":5})", c,
      error))
      << error;
  ASSERT_EQ(c.players.size(), 2u);
  EXPECT_EQ(c.players[0].account, 10001);
  EXPECT_EQ(c.players[0].name, "Ann");
  EXPECT_EQ(c.players[0].color, 2);
  EXPECT_EQ(c.players[1].account, 10002);
  EXPECT_EQ(c.players[1].name, "Player 2") << "a player without a name is named after its place";
  // Its place is 2, counted from 1. The first player chose colour 2 as well, so the default does
  // not look for a colour that is still free.
  EXPECT_EQ(c.players[1].color, 2) << "and coloured after it";
  EXPECT_EQ(c.bots, 2);
  EXPECT_EQ(c.seed, 5u);
  // An empty player list is accepted, while a room line without the member is refused in the table
  // above. The bots and seed of the line before, 2 and 5, must be gone.
  ASSERT_TRUE(peers::ParseControlLine(R"({"cmd":"room","players":[]})", c, error));
  EXPECT_EQ(c.bots, 0);
  EXPECT_FALSE(c.seed) << "without a seed the relay's own";
  // A put line needs a body, and the error has to name the missing member.
  EXPECT_FALSE(peers::ParseControlLine(R"({"cmd":"put","path":"/x"})", c, error));
  EXPECT_NE(error.find("body"), std::string::npos) << error;
}

// The main job's relay: four seats, the two package levels drawn at random, three a round, a
// ticket needed, the start counted in the host's heartbeats.
TEST(PeersJson, TheMainJobsRelayConfigurationReads) {
  // Reads the configuration from the source tree, so a change to main-job.json that alters the
  // values checked below has to be made here too.
  std::ifstream in(std::string(SOURCE_DIR) + "/tools/peers/main-job.json");
  ASSERT_TRUE(in);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const rt::Json j = Parse(text);
  // Needed before j["relay"]: j is const, and nlohmann's const operator[] requires the key to
  // exist, where the non-const one would add it.
  ASSERT_TRUE(j.is_object() && j.contains("relay"));
  const peers::RelayConfig c = peers::RelayConfig::FromJson(j["relay"]);
  EXPECT_EQ(c.seats, 4);
  ASSERT_EQ(c.levels.size(), 2u);
  EXPECT_EQ(c.levels[0].scene, 101);
  EXPECT_EQ(c.levels[1].scene, 102);
  EXPECT_TRUE(c.randomLevels);
  // Three levels a round out of a list of two means that at least one comes up again within the
  // round.
  EXPECT_EQ(c.levelsPerRound, 3);
  EXPECT_FALSE(c.openRooms);
  EXPECT_GT(c.startDelayHeartbeats, 0);
  // Its battle comes from matchmaking: one player a match, the other seats bots.
  ASSERT_TRUE(j.contains("account"));
  const peers::AccountConfig a = peers::AccountConfig::FromJson(j["account"]);
  EXPECT_EQ(a.matchPlayers, 1);
  // With four seats this is 4 - 1 = 3 bots, which together with the one matched player fill the
  // relay.
  EXPECT_EQ(a.matchBots, c.seats - 1);
  EXPECT_FALSE(a.matchSeed) << "the run's seed comes with --match-seed";
}

}  // namespace
