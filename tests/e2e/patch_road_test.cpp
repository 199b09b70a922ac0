// The patch road as programs: scripts/run.sh --patch-demo updates the client from a newer release
// and restarts it into the new scripts, and a second run finds nothing to fetch; the client killed
// at any moment of an update leaves the patch folder old or new, and the next run completes it.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include <fmt/format.h>

#include "tests/e2e/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Reads the bytes unchanged in binary mode. A file that cannot be opened gives an empty string,
// which matches no extra file of the release since those all hold text.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(PatchRoad, RunShUpdatesAndRestartsThenASecondRunFindsNothingToFetch) {
  const testsupport::TempDir dir("patch_demo");
  // RunProgram gives each run a fresh XDG_DATA_HOME, so this folder, passed to both runs, is what
  // carries the patch from the first to the second.
  const std::string data = (dir.path() / "data").string();
  setenv("RT_BIN_DIR", BIN_DIR, 1);
  const std::string script = std::string(SOURCE_DIR) + "/scripts/run.sh";
  const e2etest::Result first =
      e2etest::RunProgram({script, "--patch-demo", "--data-dir", data}, "", std::chrono::seconds(120));
  ASSERT_EQ(first.exitCode, 0) << first.output;
  // In this order: the check, the files to fetch, the download, the restart, the new scripts, the menu.
  size_t at = 0;
  for (const char* line :
       {"scripts: version check result 2\n", "scripts: file check done 1, 0.01MB\n", "scripts: downloaded 1 of 1 files",
        "scripts: download done 2\n", "scripts: restarting into the new content\n",
        "scripts: the scripts of release 1.30.1\n", "GameLogin", ", 0 errors\n",
        "client: patch road at 'GameLogin', 1 files in the patch folder\n"}) {
    // Each search starts where the previous match began, so a line that is printed only before its
    // predecessor is not found and the order is checked along with the presence.
    const size_t found = first.output.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << " after " << at << ":\n" << first.output;
    at = found;
  }

  const e2etest::Result second =
      e2etest::RunProgram({script, "--patch-demo", "--data-dir", data}, "", std::chrono::seconds(120));
  ASSERT_EQ(second.exitCode, 0) << second.output;
  EXPECT_NE(second.output.find("scripts: version check result 2\n"), std::string::npos) << second.output;
  EXPECT_NE(second.output.find("scripts: file check done 0, 0\n"), std::string::npos) << second.output;
  EXPECT_EQ(second.output.find("PATCHER_DL_START"), std::string::npos) << second.output;
  EXPECT_NE(second.output.find(", 0 errors\n"), std::string::npos) << second.output;
  EXPECT_NE(second.output.find("client: patch road at 'GameLogin'"), std::string::npos) << second.output;
}

// A release of 200 small extra files beside the package's bundles, its peers, and a data folder.
class PatchCrash : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path package = dir.path() / "package";
    fs::copy(fs::path(BIN_DIR) / ".." / "package", package, fs::copy_options::recursive);
    for (int i = 0; i < kExtra; ++i) {
      const std::string name = fmt::format("AssetBundles/extra/f{:03}.ab", i);
      // The padding grows with the index, so no two extra files have the same size or bytes, and
      // f199 is the largest of them.
      const std::string bytes = fmt::format("extra file {} of release 1.30.1 ", i) + std::string(size_t(500 + i), 'x');
      fs::create_directories((package / name).parent_path());
      // The temporary stream closes at the end of the statement, so the bytes are on disk before
      // the publish step reads the package.
      std::ofstream(package / name, std::ios::binary) << bytes;
      release[name] = bytes;
    }
    const e2etest::Result published =
        e2etest::RunProgram({BUNDLE_PACK, "publish", package.string(), (dir.path() / "release").string(), "--version",
                             "1.30.1", "--channel", "0"});
    ASSERT_EQ(published.exitCode, 0) << published.output;
    peers = std::make_unique<e2etest::Child>(std::vector<std::string>{PEERS_PROGRAM, "--release",
                                                                      (dir.path() / "release").string(), "--control",
                                                                      "--write-settings", settings.string()});
    std::string line;
    // ReadLine gives false at the end of the output or after 20 s of silence; line then still
    // holds something other than "ready" and the check below fails instead of hanging.
    while (peers->ReadLine(line) && line != "ready") {
    }
    ASSERT_EQ(line, "ready");
  }
  void TearDown() override {
    // SetUp can stop at a failed assertion before the peers are started, and TearDown runs even
    // then.
    if (peers) peers->Write(R"({"cmd":"quit"})");
  }
  // Starts the client directly rather than through run.sh, so a SIGKILL hits the client itself and
  // the peers live on. Every client gets the same data folder: what a killed one leaves is what
  // the next one finds.
  std::unique_ptr<e2etest::Child> Client() {
    return std::make_unique<e2etest::Child>(std::vector<std::string>{CLIENT_BINARY, "--road", "patch", "--net-settings",
                                                                     settings.string(), "--data-dir", data.string()});
  }
  // Sends one command and waits for its answer, so that the peers have taken a fault or its
  // clearing before the test goes on.
  void Control(const std::string& line) {
    peers->Write(line);
    std::string answer;
    ASSERT_TRUE(peers->ReadLine(answer));
    ASSERT_EQ(answer.rfind("ok", 0), 0u) << answer;
  }
  // The extra files the patch folder holds, and whether each has the release's bytes.
  std::map<std::string, bool> Extras() const {
    std::map<std::string, bool> out;
    const fs::path root = data / "Patch3";
    if (!fs::exists(root / "AssetBundles" / "extra")) return out;
    for (const auto& e : fs::directory_iterator(root / "AssetBundles" / "extra")) {
      const std::string name = "AssetBundles/extra/" + e.path().filename().string();
      const auto want = release.find(name);
      // A name the release does not have counts as wrong, just like wrong bytes. So kExtra entries
      // that are all true are exactly the release's extra files.
      out[name] = want != release.end() && ReadFile(e.path()) == want->second;
    }
    return out;
  }
  // Without a journal to finish, the patch folder is wholly old (none of the release) or wholly new.
  void ExpectOldOrNew(const std::string& moment) {
    // A journal means an apply was cut short; a mix of old and new files is allowed then, because
    // the next run finishes it.
    if (fs::exists(data / "PatchStorage" / "apply.journal")) return;
    const auto extras = Extras();
    if (extras.empty()) return;
    EXPECT_EQ(int(extras.size()), kExtra) << moment;
    for (const auto& [name, right] : extras) EXPECT_TRUE(right) << moment << ": " << name;
  }
  void KillWhen(const std::string& line, const std::string& moment) {
    auto client = Client();
    ASSERT_TRUE(client->WaitForLine(line, std::chrono::seconds(60))) << moment << ":\n" << client->output();
    client->Signal(SIGKILL);
    // A client that had already ended by itself would give its own exit code here, so -1 shows
    // that the kill struck a running one. Waiting also makes sure nothing changes the folder while
    // it is checked.
    EXPECT_EQ(client->Wait(), -1) << moment;
    ExpectOldOrNew(moment);
  }

  static constexpr int kExtra = 200;
  // Declared before settings and data, which are built from its path. The peers come last, so they
  // are destroyed, and killed if still running, before this folder goes.
  const testsupport::TempDir dir{"patch_crash"};
  const fs::path settings = dir.path() / "peers.json";
  const fs::path data = dir.path() / "data";
  std::map<std::string, std::string> release;
  std::unique_ptr<e2etest::Child> peers;
};

TEST_F(PatchCrash, KilledAtAnyMomentTheNextFaultlessRunCompletesThePatch) {
  KillWhen("PATCHER_FS_START", "during the verification");
  {
    // f150 is the fiftieth file fetched (the largest first): it drips once 49 wait in staging.
    Control(
        R"({"cmd":"fault","path":"/patch_android/1.30.1/AssetBundles/extra/f150.ab","fault":{"dripBytes":1,"dripEveryMs":200}})");
    auto client = Client();
    const fs::path staging = data / "PatchStorage" / "staging" / "AssetBundles" / "extra";
    // f150 has 33 bytes of text and 650 of padding; 683 bytes at one every 200 ms take about 137
    // s, so the file cannot complete within these 60 s.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The client creates and fills the folder while it is counted, so errors end the count through
    // ec instead of throwing; a folder not there yet counts as 0.
    const auto staged = [&] {
      std::error_code ec;
      int n = 0;
      for (auto it = fs::directory_iterator(staging, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) ++n;
      return n;
    };
    std::string line;
    // Waits for 49 staged files and a partly written fiftieth. The exists test comes first because
    // file_size throws on a missing file. The short ReadLine paces the loop and keeps the client's
    // output pipe from filling up.
    while (std::chrono::steady_clock::now() < deadline &&
           !(staged() == 49 && fs::exists(data / "PatchStorage" / "tmp.bytes") &&
             fs::file_size(data / "PatchStorage" / "tmp.bytes") > 0))
      client->ReadLine(line, std::chrono::milliseconds(20));
    ASSERT_EQ(staged(), 49) << client->output();
    client->Signal(SIGKILL);
    client->Wait();
    ExpectOldOrNew("while a file drips");
    // Cleared before the next client starts, which must reach its journal line within 60 s.
    Control(R"({"cmd":"clear_faults"})");
  }
  KillWhen("apply journal written", "after the journal line");
  // And at seeded moments of a run.
  std::mt19937 random(20261228);
  for (int i = 0; i < 4; ++i) {
    const auto after = std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 1500)(random));
    auto client = Client();
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + after;
    // ReadLine serves as the sleep, given just the time left, and keeps the output drained. The
    // loop also ends early if the client finishes first, which is why the result of Wait is not
    // checked below.
    while (std::chrono::steady_clock::now() < deadline &&
           client->ReadLine(line, std::chrono::duration_cast<std::chrono::milliseconds>(
                                      deadline - std::chrono::steady_clock::now()))) {
    }
    client->Signal(SIGKILL);
    client->Wait();
    ExpectOldOrNew("killed " + std::to_string(after.count()) + " ms in");
  }

  auto client = Client();
  ASSERT_EQ(client->Wait(std::chrono::seconds(120)), 0) << client->output();
  EXPECT_NE(client->output().find(", 0 errors\n"), std::string::npos) << client->output();
  EXPECT_NE(client->output().find("client: patch road at 'GameLogin'"), std::string::npos) << client->output();
  const auto extras = Extras();
  // Unlike ExpectOldOrNew, an empty folder does not pass here: the new state is required.
  EXPECT_EQ(int(extras.size()), kExtra);
  for (const auto& [name, right] : extras) EXPECT_TRUE(right) << name;
  EXPECT_FALSE(fs::exists(data / "PatchStorage" / "apply.journal"));
  EXPECT_FALSE(fs::exists(data / "PatchStorage" / "staging"));

  // The patch is complete: nothing is left to fetch.
  auto again = Client();
  ASSERT_EQ(again->Wait(std::chrono::seconds(120)), 0) << again->output();
  EXPECT_NE(again->output().find("scripts: file check done 0, 0"), std::string::npos) << again->output();
}

}  // namespace
