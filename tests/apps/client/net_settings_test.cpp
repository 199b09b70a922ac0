#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "apps/client/net_settings.h"
#include "foundation/config/dev_config.h"
#include "net/battle/et_gate_bridge.h"
#include "runtime/netfw/framework.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class NetSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedWeb = NetConfig::GateWayWWW_IP;
  }
  void TearDown() override {
    NetConfig::GateWayWWW_IP = savedWeb;
  }
  void Write(const std::string& text) { std::ofstream(path) << text; }
  testsupport::TempDir dir{"net_settings"};
  fs::path path = dir / "settings.json";

  std::string savedWeb;
};

TEST_F(NetSettingsTest, ThePeersFileSetsTheAddressesAndStartsTheFramework) {
  Write(R"({"GateWayWWW_IP":"http://127.0.0.1:4000","realm":"127.0.0.1:4001","relay":"127.0.0.1:4003","extra":1})");
  std::string error;
  ASSERT_TRUE(ApplyNetSettings(path.string(), error)) << error;
  EXPECT_EQ(NetConfig::GateWayWWW_IP, "http://127.0.0.1:4000");
  EXPECT_EQ(ETGateBridge::BattleAdress, "127.0.0.1:4003");
  ASSERT_NE(rt::net::Framework::Current(), nullptr);
  EXPECT_GT(rt::net::Framework::Current()->opcodes().size(), 20u);
  EXPECT_TRUE(ETGateBridge::CreateSession);
}

TEST_F(NetSettingsTest, UnreadableOrWrongFilesAreRefusedAndChangeNothing) {
  const std::pair<const char*, const char*> cases[] = {
      {"not json", "syntax"},
      {"[1,2]", "not a JSON object"},
      {R"({"GateWayWWW_IP":5})", "\"GateWayWWW_IP\" is not a text"},
      {R"({"relay":"127.0.0.1:1"} trailing)", ""},
  };
  for (auto [text, why] : cases) {
    Write(text);
    std::string error;
    EXPECT_FALSE(ApplyNetSettings(path.string(), error)) << text;
    EXPECT_NE(error.find(why), std::string::npos) << text << ": " << error;
    EXPECT_EQ(NetConfig::GateWayWWW_IP, savedWeb);
    EXPECT_EQ(rt::net::Framework::Current(), nullptr);
  }
  std::string error;
  EXPECT_FALSE(ApplyNetSettings((path.string() + ".missing"), error));
  EXPECT_NE(error.find("cannot read"), std::string::npos);
}

}  // namespace
