// The patcher's download run against a local web server: files staged one by one, applied in one
// journalled step, lying servers leaving the patch folder and the saved version as they were.
#include <gmock/gmock.h>

#include <fmt/format.h>

#include <chrono>
#include <thread>

#include "app/patcher/patch_staging.h"
#include "app/patcher/patcher.h"
#include "app/patcher/wise_download.h"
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

using Patches::Patcher;
using Patches::PatchStaging;
using patchtest::Entry;
using patchtest::Fault;
using patchtest::ListJson;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

// Runs the patcher's whole update against a local web server. Verify compares the patch folder
// with the server's list and leaves the files to fetch in invalid_file_list and the list in
// file_version_list; Update then starts a run from these and returns its done event. RunUntil
// drives both, ticking the engine frame by frame while worker threads do their part. Publish and
// the fault settings decide what the server answers, and PatchFolder, the saved version and the
// staging and journal paths show what reached the disk.
class PatchDownloadTest : public storagetest::StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    NetConfig::GateWayWWW_IP = server.BaseUrl();
    DevConfig::__version__ = {true, "1.30.0"};
    lua = scripttest::InstallScriptEventLog();
    patcher = rt::GameObject::Create("StartUp")->AddComponent<Patcher>();
    patcher->setUseLebian(false);
    patcher->LuaResponseOK();
    patcher->packageFileList = ListJson({});
    rt::PlayerPrefs::SetString("__client_version__", "1.30.0");
    // As a version check against a 1.30.1 server leaves it.
    Patches::MAX_VERSION m;
    m.Version = "1.30.1";
    m.MD5 = std::string(32, 'a');
    m.Url = server.BaseUrl() + "/qmv.apk";
    patcher->_MAX_VERSION = m;
    patcher->_current_server_version_ = "1.30.1";
    patcher->max_version = "1.30.1";
    // Under this status a patch copy of the right length but with a wrong digest counts as
    // missing.
    StaticData::ClientVersionHotUpdateStatus = CheckResult::NeedHotUpdate;
    // Sizes fall from 2500 to 2100 bytes, 11500 together, so largest-first order is the index
    // order and files[2] is the third to be fetched.
    for (int i = 0; i < 5; ++i)
      files.push_back({fmt::format("AssetBundles/b{}.ab", i), std::string(2000 + 100 * (5 - i), char('a' + i))});
    // The old content: the patch folder holds old copies of two of them.
    Patch(files[0].file, "old-0");
    Patch(files[3].file, "old-3");
    Publish();
  }
  // List and bodies come from the same entries, so digests and sizes agree until a test changes a
  // body or sets a fault.
  void Publish() {
    server.Put("/version/1.30.1/FileVersionList.json", ListJson(files));
    for (const Entry& e : files) server.Put("/patch_android/1.30.1/" + e.file, e.bytes);
  }
  void Patch(const std::string& file, const std::string& bytes) { WriteFile(data / "Patch3" / file, bytes); }
  // The patch folder's files and contents.
  std::map<std::string, std::string> PatchFolder() const {
    std::map<std::string, std::string> out;
    // The recursive iterator throws on a missing folder.
    if (!fs::exists(data / "Patch3")) return out;
    for (const auto& e : fs::recursive_directory_iterator(data / "Patch3"))
      if (e.is_regular_file()) out[fs::relative(e.path(), data / "Patch3").generic_string()] = Read(e.path());
    return out;
  }
  // Runs frames until `done` holds (bounded). Before each frame the patcher's workers are let
  // reach a pause or their end, so transfers never time out by ticking and a starved thread is
  // not raced past; with `stuckReads` a read waiting on the network is moved past its time-out.
  template <class Done>
  bool RunUntil(Done done, int maxFrames = 60 * 600) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      // With stuckReads the idle wait is kept short, so the loop comes round to look for a read
      // that waits on the network.
      while (!Patches::WorkerActivity::WaitUntilIdle(stuckReads ? 1 : 20000) &&
             std::chrono::steady_clock::now() < deadline) {
        Patches::WiseDownload* d = patcher->downTask.get();
        if (stuckReads && d && d->NetworkWaiting()) {
          // One step of the clock per stuck read: the spin after it lasts until the read has
          // stopped waiting, so the same wait does not move the clock twice.
          clock.Advance(10.5);
          while (d->NetworkWaiting() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        }
      }
      if (rt::WebRequest::inFlight() > 0) rt::WebRequest::WaitForCompletions(10000);
      rt::Engine::Tick(1.0 / 60);
    }
    return done();
  }
  std::vector<std::string> Fired(const std::string& name) { return scripttest::FiredStarting(lua, "Patcher|" + name); }
  void Verify() {
    // Needs a log without an earlier PATCHER_FS_DONE, or it would return before the check has run.
    patcher->CheckFileVersionList(true);
    ASSERT_TRUE(RunUntil([&] { return !Fired("PATCHER_FS_DONE").empty(); }));
    // 25 characters reach through the code 1, files missing, and leave out the size. A failed
    // assertion ends this helper but not the test that called it.
    ASSERT_EQ(Fired("PATCHER_FS_DONE").back().substr(0, 25), "Patcher|PATCHER_FS_DONE|1");
  }
  std::string Update() {
    // From here the log holds this run's events alone. ASSERT_TRUE cannot be used in a method that
    // returns a value.
    EXPECT_TRUE(lua->state()->DoString("fired = {}"));
    if (!patcher->StartUpdate(server.BaseUrl())) return "refused";
    if (!RunUntil([&] { return !Fired("PATCHER_DL_DONE").empty(); })) return "never done";
    return Fired("PATCHER_DL_DONE").back();
  }
  // Compared with the complete folder, so a left-over file fails a test just as a missing one
  // does.
  std::map<std::string, std::string> NewContent() const {
    std::map<std::string, std::string> out;
    for (const Entry& e : files) out[e.file] = e.bytes;
    return out;
  }

  bool stuckReads = false;
  peers::HttpFileServer server;
  LuaMgr* lua = nullptr;
  Patcher* patcher = nullptr;
  std::vector<Entry> files;
};

TEST_F(PatchDownloadTest, ARunStagesEveryFileAndAppliesThemTogether) {
  Verify();
  const auto old = PatchFolder();
  // Code 2 is the completed run; a failed one ends with 0.
  EXPECT_EQ(Update(), "Patcher|PATCHER_DL_DONE|2");
  EXPECT_EQ(PatchFolder(), NewContent());
  EXPECT_EQ(rt::PlayerPrefs::GetString("__client_version__"), "1.30.1");
  EXPECT_FALSE(fs::exists(PatchStaging::JournalFile()));
  EXPECT_FALSE(fs::exists(PatchStaging::StagingDir()));
  EXPECT_EQ(Fired("PATCHER_DL_START").size(), 1u);
  // After b0, 2500 of 11500 bytes are staged: 0.0024 MB is shown as 0.00MB and 0.011 MB as 0.01MB.
  const auto running = Fired("PATCHER_DL_RUNNING");
  // Largest first; after each staged file, and once more at the end with four values.
  EXPECT_THAT(running, ::testing::Contains("Patcher|PATCHER_DL_RUNNING|1|5|0.00MB|0.01MB|2500|11500"));
  EXPECT_EQ(running.back(), "Patcher|PATCHER_DL_RUNNING|5|5|0.01MB|0.01MB");
  for (const Entry& e : files) EXPECT_EQ(server.Hits("/patch_android/1.30.1/" + e.file), 1) << e.file;
  // A completed run clears what StartUpdate needs, so another update has to begin with a
  // verification.
  EXPECT_TRUE(patcher->invalid_file_list.empty());
  EXPECT_FALSE(patcher->file_version_list);
  EXPECT_FALSE(patcher->co_checkdownload_task);
  EXPECT_FALSE(DevConfig::WillRebotClient()) << "no script, manifest or engine file came";
  EXPECT_THAT(TakeErrors(), ::testing::Not(::testing::Contains(HasSubstr("Patcher"))));
  (void)old;
}

// Each row a server that lies in one way; the run fails with the scripts told, the patch folder
// and the saved version stay as they were, the fault is logged. Cleared, a new run completes.
TEST_F(PatchDownloadTest, ALyingServerLeavesTheOldContentAndANewRunCompletes) {
  struct Case {
    const char* name;
    std::function<void()> lie;
    std::string done;    // the failed run's DL_DONE
    std::string logged;  // part of the error line
    int stagedBefore;    // files staged before the failure
  };
  // Four rows break this third file, after two are staged; the wrong-md5 row breaks the first,
  // after none.
  const std::string third = "/patch_android/1.30.1/" + files[2].file;
  const std::vector<Case> cases = {
      {"wrong md5", [&] { server.Put("/patch_android/1.30.1/" + files[0].file, "tampered"); },
       fmt::format("Patcher|PATCHER_DL_DONE|0|{}: expected md5 {}, got {}", files[0].file,
                   patchtest::Md5(files[0].bytes), patchtest::Md5("tampered")),
       "digest does not match", 0},
      {"truncated body", [&] { server.SetFault(third, Fault([](peers::HttpFault& f) { f.truncateAt = 100; })); },
       "Patcher|PATCHER_DL_DONE|0|", "download data the length", 2},
      {"404 on the 3rd of 5", [&] { server.SetFault(third, Fault([](peers::HttpFault& f) { f.status = 404; })); },
       "Patcher|PATCHER_DL_DONE|0|", "(404)", 2},
      {"redirect loop",
       [&] {
         server.SetFault(third, Fault([](peers::HttpFault& f) { f.redirectTo = "/loop"; }));
         server.SetFault("/loop", Fault([](peers::HttpFault& f) { f.redirectTo = "/loop"; }));
       },
       "Patcher|PATCHER_DL_DONE|0|too many redirects", "too many redirects", 2},
      {"drip",
       [&] {
         // 2300 bytes at 10 every two seconds would take 460 s; the steps of the manual clock in
         // RunUntil bring the time-out on instead.
         server.SetFault(third, Fault([](peers::HttpFault& f) {
                           f.dripBytes = 10;
                           f.dripEveryMs = 2000;
                         }));
       },
       "Patcher|PATCHER_DL_DONE|0|", "timed", 2},
  };
  for (const Case& c : cases) {
    // The row before ended with a completed update, so folder, saved version and server are put
    // back to the old state.
    fs::remove_all(data / "Patch3");
    Patch(files[0].file, "old-0");
    Patch(files[3].file, "old-3");
    rt::PlayerPrefs::SetString("__client_version__", "1.30.0");
    server.ClearFaults();
    Publish();
    patcher->invalid_file_list.clear();
    ASSERT_TRUE(lua->state()->DoString("fired = {}"));
    Verify();
    const auto old = PatchFolder();
    // The lie comes after the verification: the list is honest, and the transfer is what fails.
    c.lie();
    stuckReads = std::string(c.name) == "drip";
    EXPECT_EQ(Update(), c.done) << c.name;
    stuckReads = false;
    EXPECT_EQ(PatchFolder(), old) << c.name;
    EXPECT_EQ(rt::PlayerPrefs::GetString("__client_version__"), "1.30.0") << c.name;
    EXPECT_EQ(int(5 - patcher->invalid_file_list.size()), c.stagedBefore) << c.name;
    EXPECT_THAT(TakeErrors(), ::testing::Contains(::testing::AllOf(HasSubstr(c.logged), HasSubstr("AssetBundles/b"))))
        << c.name;
    // Without a journal, a start-up recovery discards the staged files and does not apply a part
    // of them.
    EXPECT_FALSE(fs::exists(PatchStaging::JournalFile())) << c.name;

    server.ClearFaults();
    Publish();
    // No verification in between: the failed run leaves its list and the remaining files, and the
    // new run still ends with all five in place.
    EXPECT_EQ(Update(), "Patcher|PATCHER_DL_DONE|2") << c.name;
    EXPECT_EQ(PatchFolder(), NewContent()) << c.name;
    EXPECT_EQ(rt::PlayerPrefs::GetString("__client_version__"), "1.30.1") << c.name;
    EXPECT_FALSE(fs::exists(PatchStaging::StagingDir())) << c.name;
  }
}

TEST_F(PatchDownloadTest, StartUpdateRefusesWithoutWhatARunNeeds) {
  struct Case {
    const char* name;
    std::function<void()> change;
  };
  const std::vector<Case> cases = {
      {"no files", [&] { patcher->invalid_file_list.clear(); }},
      {"no list", [&] { patcher->file_version_list.reset(); }},
      {"no manifest", [&] { patcher->_MAX_VERSION.reset(); }},
      {"empty base", [&] {}},
  };
  Verify();
  // The rows clear fields that StartUpdate reads, so copies are kept and put back after each.
  const auto keepFiles = patcher->invalid_file_list;
  const auto keepList = patcher->file_version_list;
  const auto keepManifest = patcher->_MAX_VERSION;
  for (const Case& c : cases) {
    c.change();
    EXPECT_FALSE(patcher->StartUpdate(std::string(c.name) == "empty base" ? "" : server.BaseUrl())) << c.name;
    EXPECT_FALSE(patcher->co_checkdownload_task) << c.name;
    patcher->invalid_file_list = keepFiles;
    patcher->file_version_list = keepList;
    patcher->_MAX_VERSION = keepManifest;
  }
  // With the fields restored the same call succeeds, so the refusals came from the rows' changes.
  ASSERT_TRUE(patcher->StartUpdate(server.BaseUrl()));
  EXPECT_FALSE(patcher->StartUpdate(server.BaseUrl())) << "a run exists";
  EXPECT_TRUE(RunUntil([&] { return !Fired("PATCHER_DL_DONE").empty(); }));
}

TEST_F(PatchDownloadTest, RestartIsAskedForScriptsManifestEngineAndAfterTheMenu) {
  struct Case {
    const char* file;
    bool menuReached;
    bool restart;
  };
  // Script bundles, the manifest, the engine bundle and fsfirmlist.ab ask for a restart by
  // themselves; the panel does so just when the game has been run before.
  const Case cases[] = {
      {"AssetBundles/ui/panel.ab", false, false},      {"AssetBundles/lua/lua_main.ab", false, true},
      {"AssetBundles/lua64/lua_main.ab", false, true}, {"AssetBundles/AssetBundles", false, true},
      {"AssetBundles/engine/core.ab", false, true},    {"AssetBundles/fsfirmlist.ab", false, true},
      {"AssetBundles/ui/panel.ab", true, true},
  };
  for (const Case& c : cases) {
    // The restart flag is process-wide and would carry over from the row before.
    DevConfig::SetWillRebotClient(false);
    DevConfig::HasEverRunGame = c.menuReached;
    files = {{c.file, std::string("new ") + c.file}};
    fs::remove_all(data / "Patch3");
    // The address of the list stays the same while its content changes by row, so a cached list
    // would hide the new one.
    fs::remove(data / "VersionListCache.json");
    Publish();
    // Update empties the log, so the next row's Verify waits for its own event.
    Verify();
    EXPECT_EQ(Update(), "Patcher|PATCHER_DL_DONE|2") << c.file;
    EXPECT_EQ(DevConfig::WillRebotClient(), c.restart) << c.file << (c.menuReached ? " after the menu" : "");
  }
}

// The apply finished at start-up: a journal left by a kill completes, staging without one is
// thrown away, a journal that is not one changes nothing.
TEST_F(PatchDownloadTest, ALeftJournalIsFinishedAndStagingWithoutOneDiscarded) {
  struct Case {
    const char* name;
    std::string journal;  // "" for none
    bool applied;
    bool logsError;
  };
  // A usable journal needs a version and file names that stay inside the patch folder. The refused
  // rows move nothing and leave the saved version alone.
  const Case cases[] = {
      {"journal", R"({"version":"1.30.1","files":["AssetBundles/b0.ab","AssetBundles/b1.ab"]})", true, false},
      {"no journal", "", false, false},
      {"journal leaving the folder", R"({"version":"1.30.1","files":["../b0.ab"]})", false, true},
      {"journal without a version", R"({"files":["AssetBundles/b0.ab"]})", false, true},
      {"not json", "{", false, true},
  };
  for (const Case& c : cases) {
    fs::remove_all(data / "Patch3");
    Patch("AssetBundles/b0.ab", "old-0");
    Patch("AssetBundles/b1.ab", "old-1");
    rt::PlayerPrefs::SetString("__client_version__", "1.30.0");
    // b1 was moved before the kill; b0 still waits.
    WriteFile(PatchStaging::StagedPath("AssetBundles/b0.ab"), "new-0");
    // The journal still names b1 although it has no staged copy; recovery takes that as already
    // moved.
    if (c.applied) WriteFile(data / "Patch3" / "AssetBundles/b1.ab", "new-1");
    if (!c.journal.empty()) WriteFile(PatchStaging::JournalFile(), c.journal);
    EXPECT_EQ(PatchStaging::Recover(), c.applied) << c.name;
    const std::map<std::string, std::string> want =
        c.applied
            ? std::map<std::string, std::string>{{"AssetBundles/b0.ab", "new-0"}, {"AssetBundles/b1.ab", "new-1"}}
            : std::map<std::string, std::string>{{"AssetBundles/b0.ab", "old-0"}, {"AssetBundles/b1.ab", "old-1"}};
    EXPECT_EQ(PatchFolder(), want) << c.name;
    EXPECT_EQ(rt::PlayerPrefs::GetString("__client_version__"), c.applied ? "1.30.1" : "1.30.0") << c.name;
    // Cleared in each row, also after an unusable journal, so the same journal is not met again at
    // the next start.
    EXPECT_FALSE(fs::exists(PatchStaging::StagingDir())) << c.name;
    EXPECT_FALSE(fs::exists(PatchStaging::JournalFile())) << c.name;
    // Staging without a journal is an ordinary interrupted run and not an error.
    EXPECT_EQ(!TakeErrors().empty(), c.logsError) << c.name;
  }
}

// A new verification in the same run throws away what an earlier failed run staged, but finishes
// an apply whose journal is there.
TEST_F(PatchDownloadTest, AVerificationStartsWithoutOldStagingAndFinishesALeftApply) {
  struct Case {
    const char* name;
    bool journal;
    const char* b0;  // the patch folder's b0 after the verification started
  };
  // b1, b2 and b4 are not in the patch folder, so the code 1 that Verify expects holds in both
  // rows whatever happens to b0.
  const Case cases[] = {{"staging only", false, "old-0"}, {"with a journal", true, "new-0"}};
  for (const Case& c : cases) {
    Patch(files[0].file, "old-0");
    WriteFile(PatchStaging::StagedPath(files[0].file), "new-0");
    if (c.journal) WriteFile(PatchStaging::JournalFile(), R"({"version":"1.30.1","files":["AssetBundles/b0.ab"]})");
    Verify();
    EXPECT_EQ(Read(data / "Patch3" / files[0].file), c.b0) << c.name;
    EXPECT_FALSE(fs::exists(PatchStaging::StagingDir())) << c.name;
    EXPECT_FALSE(fs::exists(PatchStaging::JournalFile())) << c.name;
    fs::remove(data / "VersionListCache.json");
    // No Update runs here to empty the log, so it is done by hand before the next Verify.
    ASSERT_TRUE(lua->state()->DoString("fired = {}"));
  }
}

}  // namespace
