// The patcher's verification of the patch folder against the server's file list, on worker
// threads, with a local web server for the list.
#include <gmock/gmock.h>

#include <fmt/format.h>

#include "app/patcher/patcher.h"
#include "app/patcher/worker_activity.h"
#include "foundation/config/dev_config.h"
#include "foundation/config/static_data.h"
#include "runtime/engine/engine.h"
#include "runtime/engine/game_object.h"
#include "runtime/prefs/player_prefs.h"
#include "runtime/web/web_request.h"
#include "tests/app/patcher/patch_fixture.h"
#include "tests/foundation/storage/storage_fixture.h"
#include "tests/support/script_event_log.h"
#include "tools/peers/http_file_server.h"

namespace {

using Patches::FileVersion;
using Patches::FileVersionList;
using Patches::Patcher;
using ::testing::ElementsAre;
namespace fs = std::filesystem;

using patchtest::Entry;
using patchtest::ListJson;
using patchtest::Md5;

// Drives a Patcher's file check against a list served by a local web server and reads the outcome
// from the events it sends to the scripts. A test publishes a list, lays files in the patch
// folder, sets what the package holds and calls Verify, which starts the check and ticks the
// engine until the done event is logged. The event log, the list cache on disk and the patcher's
// own fields survive a run, so tests that run several checks reset them in between.
class FileVerificationTest : public storagetest::StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    NetConfig::GateWayWWW_IP = server.BaseUrl();
    DevConfig::__version__ = {true, "1.30.0"};
    lua = scripttest::InstallScriptEventLog();
    patcher = rt::GameObject::Create("StartUp")->AddComponent<Patcher>();
    patcher->setUseLebian(false);
    patcher->packageFileList = ListJson({});
    StaticData::ClientVersionHotUpdateStatus = CheckResult::DoNot;
  }
  // Runs the verification to its end (bounded) and answers its "PATCHER_FS_DONE".
  std::string Verify() {
    patcher->CheckFileVersionList(true);
    // 60 * 30 frames of 1/60 s are thirty seconds of engine time. A done event left in the log by
    // an earlier run would end the loop before its first tick.
    for (int i = 0; i < 60 * 30 && Done().empty(); ++i) {
      // The workers are let finish before time moves on: a starved one is not raced past.
      Patches::WorkerActivity::WaitUntilIdle(20000);
      if (rt::WebRequest::inFlight() > 0) rt::WebRequest::WaitForCompletions(10000);
      rt::Engine::Tick(1.0 / 60);
    }
    auto done = Done();
    return done.empty() ? "none" : done.back();
  }
  std::vector<std::string> Done() { return scripttest::FiredStarting(lua, "Patcher|PATCHER_FS_DONE"); }
  void Patch(const std::string& file, const std::string& bytes) { WriteFile(data / "Patch3" / file, bytes); }
  std::vector<std::string> ToDownload() const {
    std::vector<std::string> out;
    for (const auto& f : patcher->invalid_file_list) out.push_back(f->file);
    return out;
  }

  const std::string listPath = "/version/1.30.0/FileVersionList.json";
  peers::HttpFileServer server;
  LuaMgr* lua = nullptr;
  Patcher* patcher = nullptr;
};

// Each row: a file of the server's list, what the package and the patch folder hold of it, the
// last check's result, and whether it must be downloaded.
TEST_F(FileVerificationTest, EachFileIsJudgedByThePatchCopyOrElseThePackage) {
  struct Case {
    const char* name;
    const char* packaged;  // the package's bytes of the file, or null
    const char* copy;      // the patch folder's bytes, or null
    CheckResult status;
    bool download;
    bool reboot;
  };
  // Nine bytes, as are "old-bytes", "xxx-bytes" and "bad-bytes", so those rows differ from it in
  // digest but not in length.
  const std::string want = "new-bytes";
  // With no update pending, a patch copy of the right length passes without its digest counting.
  // That covers neither the package's version ("old-bytes" is to be downloaded) nor a patch copy
  // of a file the package already holds right ("bad-bytes" is refused).
  const Case cases[] = {
      {"right copy", nullptr, "new-bytes", CheckResult::NeedHotUpdate, false, false},
      {"package has it", "new-bytes", nullptr, CheckResult::NeedHotUpdate, false, false},
      {"package has another", "old-bytes", nullptr, CheckResult::DoNot, true, false},
      {"neither", nullptr, nullptr, CheckResult::DoNot, true, false},
      {"right length, no update pending", nullptr, "xxx-bytes", CheckResult::DoNot, false, false},
      {"right length, hot update", nullptr, "xxx-bytes", CheckResult::NeedHotUpdate, true, false},
      {"right length, new package", nullptr, "xxx-bytes", CheckResult::NeedForceUpdate, true, false},
      {"wrong length", nullptr, "short", CheckResult::DoNot, true, false},
      {"wrong copy of a package file", "new-bytes", "bad-bytes", CheckResult::DoNot, true, true},
  };
  for (const Case& c : cases) {
    fs::remove_all(data / "Patch3");
    // A valid cached list would be used without asking the server, as the cache test shows.
    fs::remove(data / "VersionListCache.json");
    patcher->WillRebotClient = false;
    patcher->invalid_file_list.clear();
    ASSERT_TRUE(lua->state()->DoString("fired = {}"));
    StaticData::ClientVersionHotUpdateStatus = c.status;
    server.Put(listPath, ListJson({{"AssetBundles/ui/a.ab", want}, {"AssetBundles/ok.ab", "fine"}}));
    // This second file is right in each row, so a.ab alone decides the result.
    Patch("AssetBundles/ok.ab", "fine");
    patcher->packageFileList = c.packaged ? ListJson({{"AssetBundles/ui/a.ab", c.packaged}}) : ListJson({});
    if (c.copy) Patch("AssetBundles/ui/a.ab", c.copy);
    const std::string done = Verify();
    EXPECT_EQ(done, c.download ? "Patcher|PATCHER_FS_DONE|1|0.00MB" : "Patcher|PATCHER_FS_DONE|0|0") << c.name;
    EXPECT_EQ(ToDownload(), c.download ? std::vector<std::string>{"AssetBundles/ui/a.ab"} : std::vector<std::string>{})
        << c.name;
    EXPECT_EQ(patcher->WillRebotClient, c.reboot) << c.name;
    // The list is kept while files are missing, because StartUpdate refuses to run without it.
    EXPECT_EQ(patcher->file_version_list.has_value(), c.download) << c.name;
    patcher->file_version_list.reset();
  }
  EXPECT_THAT(TakeErrors(), ::testing::Not(::testing::Contains(::testing::HasSubstr("Patcher"))));
}

TEST_F(FileVerificationTest, ProgressAndTheSizeOfWhatIsMissingLargestFirst) {
  std::vector<Entry> entries;
  for (int i = 0; i < 13; ++i)
    entries.push_back({fmt::format("AssetBundles/f{}.ab", i), std::string(1024 * 100 * (i + 1), 'a' + i)});
  server.Put(listPath, ListJson(entries));
  // The even ones, f0 to f12, are in place, which leaves six missing. Their 4200 KiB divided by
  // 1024 give the 4.10MB.
  for (int i = 0; i < 13; i += 2) Patch(entries[size_t(i)].file, entries[size_t(i)].bytes);
  const std::string done = Verify();
  // The odd ones: 2+4+...+12 hundred KiB = 4200 KiB.
  EXPECT_EQ(done, "Patcher|PATCHER_FS_DONE|1|4.10MB");
  // Sorted by size, whichever worker found the file first: f11 has 1200 KiB, f1 200 KiB.
  EXPECT_THAT(ToDownload(), ElementsAre("AssetBundles/f11.ab", "AssetBundles/f9.ab", "AssetBundles/f7.ab",
                                        "AssetBundles/f5.ab", "AssetBundles/f3.ab", "AssetBundles/f1.ab"));
  const auto progress = scripttest::FiredStarting(lua, "Patcher|PATCHER_FS_VERIFYING");
  // How many steps are reported in between depends on the threads' timing, so just the first and
  // the last are pinned.
  ASSERT_GE(progress.size(), 2u);
  EXPECT_EQ(progress.front(), "Patcher|PATCHER_FS_VERIFYING|0|13");
  EXPECT_EQ(progress.back(), "Patcher|PATCHER_FS_VERIFYING|13|13");
  EXPECT_EQ(scripttest::FiredStarting(lua, "Patcher|PATCHER_FS_START").size(), 1u);
  EXPECT_EQ(rt::PlayerPrefs::GetString("__client_version__"), "1.30.0") << "nothing saved while files are missing";
  EXPECT_FALSE(patcher->check_version_info);
}

TEST_F(FileVerificationTest, ACompleteFolderSavesTheReachedVersionAndAfterTheMenuAsksForARestart) {
  patcher->max_version = "1.30.1";
  server.Put(listPath, ListJson({}));
  // With the game already run, a complete check asks for a restart even though no file changed.
  DevConfig::HasEverRunGame = true;
  EXPECT_EQ(Verify(), "Patcher|PATCHER_FS_DONE|0|0");
  EXPECT_EQ(rt::PlayerPrefs::GetString("__client_version__"), "1.30.1");
  EXPECT_TRUE(DevConfig::WillRebotClient());
  EXPECT_THAT(scripttest::FiredStarting(lua, "Patcher|PATCHER_FS_VERIFYING"),
              ElementsAre("Patcher|PATCHER_FS_VERIFYING|0|0", "Patcher|PATCHER_FS_VERIFYING|0|0"));
}

TEST_F(FileVerificationTest, AValidCacheMakesNoRequestAndAJunkOneIsReplaced) {
  const std::string list = ListJson({{"AssetBundles/a.ab", "alpha"}});
  server.Put(listPath, list);
  // The cache lists nothing while the server lists a file that is missing here, so a result of 0
  // shows that the cached list was judged.
  WriteFile(data / "VersionListCache.json", ListJson({}));
  EXPECT_EQ(Verify(), "Patcher|PATCHER_FS_DONE|0|0");
  EXPECT_EQ(server.Hits(listPath), 0);

  ASSERT_TRUE(lua->state()->DoString("fired = {}"));
  // Well-formed JSON whose "files" is a number: parsing succeeds, and the shape has to be refused.
  WriteFile(data / "VersionListCache.json", "{\"files\": 7}");
  EXPECT_EQ(Verify(), "Patcher|PATCHER_FS_DONE|1|0.00MB");
  EXPECT_EQ(server.Hits(listPath), 1);
  EXPECT_EQ(Read(data / "VersionListCache.json"), list);
}

// A list from the web that names paths outside the patch folder, or malformed digests or sizes,
// is not used at all; as a failed request it ends with code 2 a few seconds later.
TEST_F(FileVerificationTest, UnusableListsEndWithCodeTwoAfterThreeToFourSeconds) {
  const std::string md5 = Md5("x");
  struct Case {
    const char* name;
    std::string body;
    int status;
  };
  const auto row = [](const std::string& file, const std::string& md5, const std::string& size) {
    return fmt::format(R"({{"files":[{{"file":"{}","md5":"{}","size":{}}}]}})", file, md5, size);
  };
  // Four backslashes in the C++ literal are two in the JSON text and one in the decoded name, so
  // that row tests the path and not a bad escape. Faults are not cleared between rows, so the 404
  // row stands last.
  const std::vector<Case> cases = {
      {"parent", row("AssetBundles/../../x", md5, "1"), 0},
      {"absolute", row("/etc/x", md5, "1"), 0},
      {"backslash", row("AssetBundles\\\\x", md5, "1"), 0},
      {"empty segment", row("AssetBundles//x", md5, "1"), 0},
      {"no file", R"({"files":[{"md5":")" + md5 + R"(","size":1}]})", 0},
      {"upper-case md5", row("a.ab", "0123456789ABCDEF0123456789ABCDEF", "1"), 0},
      {"short md5", row("a.ab", "abc", "1"), 0},
      {"negative size", row("a.ab", md5, "-1"), 0},
      {"not json", "<html>", 0},
      {"not found", "", 404},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(lua->state()->DoString("fired = {}"));
    if (c.status) {
      peers::HttpFault f;
      f.status = c.status;
      server.SetFault(listPath, f);
    } else {
      server.Put(listPath, c.body);
    }
    patcher->CheckFileVersionList(false);
    int frames = 0;
    for (; frames < 60 * 10 && Done().empty(); ++frames) {
      // With the answer in before the tick, the frame count measures the patcher's own delay and
      // not the network.
      if (rt::WebRequest::inFlight() > 0) rt::WebRequest::WaitForCompletions(10000);
      rt::Engine::Tick(1.0 / 60);
    }
    EXPECT_THAT(Done(), ElementsAre("Patcher|PATCHER_FS_DONE|2")) << c.name;
    EXPECT_GE(frames, 60 * 3) << c.name;
    // 180 to 245 frames: three to four seconds, with five frames of slack.
    EXPECT_LE(frames, 60 * 4 + 5) << c.name;
    EXPECT_FALSE(fs::exists(data / "VersionListCache.json")) << c.name;
    EXPECT_TRUE(patcher->invalid_file_list.empty()) << c.name;
    EXPECT_FALSE(TakeErrors().empty()) << "the fault is logged: " << c.name;
  }
}

TEST_F(FileVerificationTest, AnUnusablePackageListEndsWithCodeTwo) {
  // The server's list is usable, so code 2 comes from the package's list.
  server.Put(listPath, ListJson({}));
  patcher->packageFileList = "";
  EXPECT_EQ(Verify(), "Patcher|PATCHER_FS_DONE|2");
}

// The expected counts fit two workers per core with a floor of six.
TEST(PatcherWorkers, CountFollowsTheCoresAndEntriesAreDealtRoundRobin) {
  EXPECT_EQ(Patcher::VerifyWorkerCount(1), 6);
  EXPECT_EQ(Patcher::VerifyWorkerCount(2), 6);
  EXPECT_EQ(Patcher::VerifyWorkerCount(8), 16);
  std::vector<std::shared_ptr<FileVersion>> sorted;
  for (int i = 0; i < 13; ++i) sorted.push_back(std::make_shared<FileVersion>(FileVersion{std::to_string(i), "", 0}));
  // Entry i goes to list i % 6: thirteen entries give list 0 the entries 0, 6 and 12 and the other
  // lists two each. With the input sorted by size, the six largest land on six different workers.
  const auto lists = Patcher::DealToWorkers(sorted, 6);
  ASSERT_EQ(lists.size(), 6u);
  const auto names = [&](size_t w) {
    std::vector<std::string> out;
    for (const auto& f : lists[w]) out.push_back(f->file);
    return out;
  };
  EXPECT_THAT(names(0), ElementsAre("0", "6", "12"));
  EXPECT_THAT(names(1), ElementsAre("1", "7"));
  EXPECT_THAT(names(5), ElementsAre("5", "11"));
}

TEST(PatcherFileList, SortsLargestFirstAndSumsInSixtyFourBits) {
  FileVersionList list;
  std::string error;
  const std::string md5(32, 'a');
  const std::string text = fmt::format(
      R"({{"files":[{{"file":"a","md5":"{0}","size":2147483647}},{{"file":"b/c","md5":"{0}","size":2147483647}},{{"file":"d","md5":"{0}"}}]}})",
      md5);
  ASSERT_TRUE(FileVersionList::FromJson(text, list, error)) << error;
  // 4294967294, past what a signed 32-bit sum could hold.
  EXPECT_EQ(list.TotalSize(), 2LL * 2147483647);
  // A missing size is read as 0 and accepted, unlike a negative one.
  EXPECT_EQ(list.files[2]->size, 0);
  EXPECT_LT(list.files[0]->CompareTo(list.files[2].get()), 0);
  EXPECT_GT(list.files[2]->CompareTo(list.files[0].get()), 0);
  EXPECT_EQ(list.files[2]->CompareTo(nullptr), 0);
  // 4294967294 / 1048576 is just under 4096 and rounds up to it.
  EXPECT_EQ(Patcher::SizeText(list.TotalSize()), "4096.00MB");
}

}  // namespace
