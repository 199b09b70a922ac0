// The script road as the user runs it: scripts/run.sh --road script starts the peers, the client
// logs in and takes the room of its match, and our Lua file drives it through the bridge: settings, the selector, the
// battle as host with bots, the scoreboard rows, one message of its own, the quit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "runtime/prefs/player_prefs.h"
#include "tests/e2e/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The stored preference, read from the prefs file the run left in its data folder.
int StoredInt(const fs::path& dataDir, const std::string& key) {
  for (const auto& e : fs::recursive_directory_iterator(dataDir))
    if (e.path().filename() == "prefs.dat") {
      rt::PlayerPrefs::SetFilePath(e.path().string());
      const int v = rt::PlayerPrefs::GetInt(key, -1);
      rt::PlayerPrefs::SetFilePath("");
      return v;
    }
  return -1;
}

e2etest::Result RunScript(const fs::path& dataDir, const std::string& script) {
  setenv("RT_BIN_DIR", BIN_DIR, 1);
  std::vector<std::string> args = {
      std::string(SOURCE_DIR) + "/scripts/run.sh", "--road", "script", "--seed", "3", "--data-dir", dataDir.string()};
  if (!script.empty()) args.insert(args.end(), {"--script", script});
  e2etest::Result r = e2etest::RunProgram(args, "", std::chrono::seconds(240));
  unsetenv("RT_BIN_DIR");
  return r;
}

TEST(ScriptRoad, OurScriptPlaysTheBattleAndQuitsWithTheQualityStored) {
  const testsupport::TempDir dir("script_road");
  const e2etest::Result r = RunScript(dir.path(), "");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("battle: matched as host on seat 1 with 3 bots"), std::string::npos)
      << "the room comes from the account server's match\n"
      << r.output;
  EXPECT_NE(r.output.find("script: row UpdateRankList|"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("script: row UpdateRankListSelf|"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("script: 1 battle message(s) sent, battle mode RandomJoinOrCreate"), std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("client: script road: done"), std::string::npos) << r.output;
  EXPECT_EQ(StoredInt(dir.path(), "QualitySetting"), 1) << "Low is stored as 1";
}

// A script that goes wrong fails the run and says how.
TEST(ScriptRoad, AScriptThatGoesWrongFailsTheRun) {
  const std::string ours = ReadText(fs::path(SOURCE_DIR) / "tests/scripts/facade_road.lua");
  ASSERT_NE(ours.find("B.QuitGame()"), std::string::npos);
  ASSERT_NE(ours.find("B.GameSelectorJoinOrCreateRoom("), std::string::npos);
  struct Case {
    const char* what;
    std::string from, to;
    const char* says;
  } cases[] = {
      {"an error on entering", "B.GameSelectorJoinOrCreateRoom(", "error('no way in') B.GameSelectorJoinOrCreateRoom(",
       "client: script road: the script failed: "},
      {"no quit", "B.QuitGame()", "", "client: script road: the script did not quit the game"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const testsupport::TempDir dir("script_road_bad");
    std::string text = ours;
    text.replace(text.find(c.from), c.from.size(), c.to);
    const fs::path script = dir / "bad.lua";
    std::ofstream(script) << text;
    const e2etest::Result r = RunScript(dir.path(), script.string());
    EXPECT_NE(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
  }
}

}  // namespace
