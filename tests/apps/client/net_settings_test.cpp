/*
 * Checks how a JSON settings file becomes the client's network addresses. ApplyNetSettings takes a
 * path, and on success sets the static addresses and leaves a current framework; ParseNetSettings
 * works on the text alone and fills a NetSettings. Both return false on bad input and put the
 * reason in the error string. The file tests share a fixture that gives each test a temporary
 * folder and restores the static web address afterwards.
 */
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
  void SetUp() override { savedWeb = NetConfig::GateWayWWW_IP; }
  void TearDown() override { NetConfig::GateWayWWW_IP = savedWeb; }
  // The temporary stream closes at the end of the statement, so the text is on disk before it is
  // read. Each call replaces the earlier text.
  void Write(const std::string& text) { std::ofstream(path) << text; }
  testsupport::TempDir dir{"net_settings"};
  // Built from dir, so it must stay declared after it.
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
}

// A path that gives no settings text says why in the file's own terms, not as a parse error.
TEST_F(NetSettingsTest, APathThatIsNoReadableFileSaysWhatItIs) {
  fs::create_directories(dir / "folder.json");
  // 1 << 20 is 1048576, so this file is a single byte over the limit.
  std::ofstream(dir / "huge.json") << std::string((1 << 20) + 1, ' ');
  const std::pair<fs::path, std::string> cases[] = {
      {dir / "folder.json", "a folder, not a file"},
      {dir / "missing.json", "No such file or directory"},
      {dir / "huge.json", "1048577 bytes, over the limit of 1048576 bytes"},
  };
  for (const auto& [file, why] : cases) {
    SCOPED_TRACE(file.string());
    std::string error;
    EXPECT_FALSE(ApplyNetSettings(file.string(), error));
    // The whole message is compared, so a parser's message in its place would fail.
    EXPECT_EQ(error, "cannot read " + file.string() + ": " + why);
    EXPECT_EQ(rt::net::Framework::Current(), nullptr);
  }
}

// The text alone: only the keys it has are set.
TEST(NetSettingsText, KeysPresentAreSetOthersStayUnset) {
  NetSettings s;
  std::string error;
  ASSERT_TRUE(ParseNetSettings(R"({"relay":"127.0.0.1:9","other":[1]})", s, error)) << error;
  EXPECT_EQ(s.relay, "127.0.0.1:9");
  EXPECT_FALSE(s.web.has_value());
  // Parsing again into the same object must drop the relay from the first text, not merge the two.
  ASSERT_TRUE(ParseNetSettings(R"({"GateWayWWW_IP":""})", s, error)) << error;
  EXPECT_EQ(s.web, "");
  EXPECT_FALSE(s.relay.has_value());
  // A null under a known key is a wrong type, not a missing key.
  EXPECT_FALSE(ParseNetSettings(R"({"relay":null})", s, error));
  EXPECT_EQ(error, "\"relay\" is not a text");
}

}  // namespace
