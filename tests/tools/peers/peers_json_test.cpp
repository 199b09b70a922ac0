// The peers' JSON readers (configuration, web faults, control lines) take whole numbers that fit
// their members and refuse any other number with the member's name.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "runtime/engine/record_json.h"
#include "tools/peers/account_server.h"
#include "tools/peers/battle_relay.h"
#include "tools/peers/control_line.h"
#include "tools/peers/http_file_server.h"

namespace {

rt::Json Parse(const std::string& text) {
  rt::Json j;
  std::string why;
  if (!rt::ParseJson(text, j, why)) ADD_FAILURE() << why;
  return j;
}

// Runs a reader; the refusal's text, or "" when it read the text.
using Reader = std::function<void(const std::string&)>;
std::string Refusal(const Reader& read, const std::string& text) {
  try {
    read(text);
    return "";
  } catch (const std::exception& e) {
    return e.what();
  }
}

const Reader kRelay = [](const std::string& t) { peers::RelayConfig::FromJson(Parse(t)); };
const Reader kAccount = [](const std::string& t) { peers::AccountConfig::FromJson(Parse(t)); };
const Reader kFault = [](const std::string& t) { peers::HttpFaultFromJson(t); };
const Reader kControl = [](const std::string& t) {
  peers::ControlCommand c;
  std::string error;
  if (!peers::ParseControlLine(t, c, error)) throw std::invalid_argument(error);
};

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
      {"fault line", &kControl, R"({"cmd":"fault","path":"/n","fault":{"times":1e10}})", "times: expected a whole number"},
      {"unknown command", &kControl, R"({"cmd":"dance"})", "unknown command dance"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string refusal = Refusal(*c.reader, c.text);
    if (c.refusal.empty()) {
      EXPECT_EQ(refusal, "");
    } else {
      EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
    }
  }
}

TEST(PeersJson, ControlLinesCarryTheirMembers) {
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
  EXPECT_EQ(c.account, 0);
  EXPECT_EQ(c.type, "MP2C_KickGamer");
  EXPECT_EQ(c.fields.dump(), R"({"type":2})");
  EXPECT_FALSE(peers::ParseControlLine(R"({"cmd":"put","path":"/x"})", c, error));
  EXPECT_NE(error.find("body"), std::string::npos) << error;
}

}  // namespace
