// The entry scene's bundle download of channel 4: the list compared with what the client holds,
// the panel with its progress and speed, the files written through the patcher's staging and
// journal, and what a lying server leaves.
#include <gmock/gmock.h>

#include <chrono>
#include <regex>
#include <thread>

#include "app/patcher/patch_staging.h"
#include "app/patcher/patcher.h"
#include "app/startup/et_patcher_bridge.h"
#include "app/startup/init.h"
#include "foundation/config/dev_config.h"
#include "runtime/netfw/framework.h"
#include "runtime/ui/canvas.h"
#include "tests/app/patcher/patch_fixture.h"
#include "tests/app/startup/startup_fixture.h"

namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using patchtest::Entry;
using patchtest::ListJson;
namespace fs = std::filesystem;

class BundleDownloadTest : public startuptest::StartUpTest {
 protected:
  void SetUp() override {
    StartUpTest::SetUp();
    NetConfig::GateWayWWW_IP = server.BaseUrl();
    DevConfig::__download_sources = 4;
    rt::PlayerPrefs::SetInt(Init::kPrivacyKey, 1);
    rt::PlayerPrefs::SetString("__client_version__", "1.30.0");
  }
  void Publish(const std::vector<Entry>& entries) {
    server.Put("/bundles/FileVersionList.json", ListJson(entries), "application/json");
    for (const Entry& e : entries) server.Put("/bundles/" + e.file, e.bytes);
  }
  static fs::path Patched(const std::string& file) { return fs::path(Patches::Patcher::PatchRootDir()) / file; }
  static rt::net::BundleDownloader* Downloader() {
    rt::net::Framework* f = rt::net::Framework::Current();
    return f ? f->bundleDownloader() : nullptr;
  }
  static ETPatcherBridge* Panel() { return rt::FindObjectOfType<ETPatcherBridge>(true); }
  static bool ProgressShown() { return Panel() && Panel()->DownlodingContent->activeSelf(); }
  bool InFirstScene() const { return LoadsOf("FirstScene") == 1; }
  // Real time, bounded: the workers answer while no frame runs, so game time stands still.
  template <class F>
  static bool Await(F done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < end) std::this_thread::yield();
    return done();
  }
  static bool Posted() { return rt::net::Framework::Current()->context().pending() > 0; }
  // Up to the frame of the consent's end, no further: the start step's answer waits in the
  // context's queue for the next frame.
  void StartEntryScene() {
    rt::SceneManager::LoadScene("Init");
    ASSERT_TRUE(RunUntil(
        [] {
          Init* init = rt::FindObjectOfType<Init>();
          return init && init->privacyCheckOver;
        },
        3));
  }
  // Frames only when a worker has posted its end or waits out a pause, until "FirstScene".
  void DriveToFirstScene() {
    rt::net::BundleDownloader* d = Downloader();
    ASSERT_TRUE(d);
    // No try failed before the drive: every pause is still to come.
    int seen = 0;
    for (int round = 0; round < 10 && !InFirstScene(); ++round) {
      ASSERT_TRUE(Await([d, seen] { return Posted() || d->pauses() > seen; }));
      if (Posted()) {
        Frames(2);
        continue;
      }
      // Past the pause's end: the next try starts.
      seen = d->pauses();
      Frames(61);
    }
    ASSERT_TRUE(InFirstScene());
  }

  peers::HttpFileServer server;
};

TEST(BundleSizeText, OneDecimalPlaceAndTheUnitRoundedDown) {
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0.0b"},           {512, "512.0b"},         {1023, "1023.0b"},        {1024, "1.0kb"},
      {5000, "4.0kb"},       {1048575, "1023.0kb"},   {1048576, "1.0mb"},       {3500000, "3.0mb"},
      {5368709120, "5120.0mb"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(ETPatcherBridge::SizeText(bytes), text) << bytes;
}

// Without anything to fetch the chain goes straight on: no panel, no file request.
struct NothingCase {
  const char* what;
  int channel;
  bool patched;       // the patch folder holds the listed copy
  const char* list;   // null: the published list; "": none
  int listHits;
  const char* error;  // a logged part, or null
};
class NothingToFetch : public BundleDownloadTest, public ::testing::WithParamInterface<NothingCase> {};

TEST_P(NothingToFetch, LoadsTheFirstSceneWithoutThePanel) {
  const NothingCase& c = GetParam();
  DevConfig::__download_sources = c.channel;
  const Entry bundle{"AssetBundles/a.ab", std::string(3000, 'a')};
  Publish({bundle});
  if (c.list && *c.list) server.Put("/bundles/FileVersionList.json", c.list);
  if (c.list && !*c.list) server.Remove("/bundles/FileVersionList.json");
  if (c.patched) WriteFile(Patched(bundle.file), bundle.bytes);
  StartEntryScene();
  if (c.channel == 4) {
    ASSERT_TRUE(Await(Posted));
    Frames(2);
  }
  EXPECT_TRUE(InFirstScene());
  EXPECT_EQ(server.Hits("/bundles/FileVersionList.json"), c.listHits);
  EXPECT_EQ(server.Hits("/bundles/" + bundle.file), 0);
  EXPECT_FALSE(log.Has("NeedDownload"));
  if (c.error)
    EXPECT_EQ(log.Count(rt::LogType::Error, c.error), 1);
  else
    EXPECT_THAT(log.Errors(), IsEmpty());
}

const NothingCase kNothingCases[] = {
    {"all_held", 4, true, nullptr, 1, nullptr},
    {"another_channel", 0, false, nullptr, 0, nullptr},
    {"junk_list", 4, false, "{\"files\":[{\"file\":\"../x\"}]}", 1, "unusable"},
    {"list_missing", 4, false, "", 1, "unusable"},
};
INSTANTIATE_TEST_SUITE_P(Channel4, NothingToFetch, ::testing::ValuesIn(kNothingCases),
                         [](const auto& info) { return std::string(info.param.what); });

// Two bundles to fetch: the panel shows progress and speed while the second one stalls; once it
// arrives both go into the patch folder in one journalled apply and the chain goes on.
TEST_F(BundleDownloadTest, ThePanelShowsProgressAndSpeedAndTheFilesLandTogether) {
  const Entry a{"AssetBundles/a.ab", std::string(10240, 'a')};
  const Entry b{"AssetBundles/ui/b.ab", std::string(10240, 'b')};
  const Entry held{"AssetBundles/c.ab", std::string(100, 'c')};
  Publish({a, b, held});
  WriteFile(Patched(held.file), held.bytes);
  WriteFile(Patched(b.file), "old b");
  server.SetFault("/bundles/" + b.file, patchtest::Fault([](peers::HttpFault& f) {
                    f.stall = true;
                    f.truncateAt = 1;
                  }));
  StartEntryScene();
  ASSERT_TRUE(Await(Posted));
  Frames(1);
  EXPECT_TRUE(log.Has("NeedDownload", rt::LogType::Error));
  ASSERT_TRUE(ProgressShown());
  EXPECT_FALSE(Panel()->DownlodContent->activeSelf());
  rt::net::BundleDownloader* d = Downloader();
  ASSERT_TRUE(d);
  EXPECT_EQ(d->TotalSize(), 20480) << "the held bundle is not fetched";
  Panel()->Init();
  EXPECT_EQ(Panel()->DescriptionTxt->text(), "发现版本更新，更新大小约为20.0kb,是否更新？");

  // The first file in, the second stalled after its first byte (so the server holds it now):
  // half done.
  ASSERT_TRUE(Await([d] { return d->DownloadedBytes() == 10241; })) << d->DownloadedBytes();
  EXPECT_FALSE(fs::exists(Patched(a.file))) << "nothing moves before all arrived";
  Frames(120);
  EXPECT_EQ(Panel()->ProgressTxt->text(), "50%");
  const std::string speed = Panel()->SpeedTxt->text();
  std::smatch m;
  ASSERT_TRUE(std::regex_match(speed, m, std::regex(R"((\d+)\.0kb/s)"))) << speed;
  // Shown at the last tick, at most 0.35 s ago.
  const int kb = std::stoi(m[1]);
  EXPECT_LE(kb, int(d->Speed() * 2.0 / 1.65) / 1024);
  EXPECT_GE(kb, int(d->Speed()) / 1024);

  server.ClearFaults();
  server.ReleaseStalled();
  DriveToFirstScene();
  EXPECT_TRUE(Read(Patched(a.file)) == a.bytes);
  EXPECT_TRUE(Read(Patched(b.file)) == b.bytes);
  EXPECT_FALSE(fs::exists(Patches::PatchStaging::JournalFile()));
  EXPECT_FALSE(fs::exists(Patches::PatchStaging::StagingDir()));
  EXPECT_EQ(rt::PlayerPrefs::GetString("__client_version__"), "1.30.0") << "the version stays";
  EXPECT_FALSE(Panel()) << "the panel went with the entry scene";
  EXPECT_FALSE(rt::Application::quitRequested());
}

// A server that lies about a file: the tries run out, the patch folder keeps its old content,
// the fault is logged with the file and its address, and the chain goes on with the old bundles.
struct LieCase {
  const char* what;
  void (*lie)(peers::HttpFileServer&, const Entry&);
  const char* logged;
};
class LyingServer : public BundleDownloadTest, public ::testing::WithParamInterface<LieCase> {};

TEST_P(LyingServer, LeavesTheOldBundlesAndLogsTheFault) {
  const LieCase& c = GetParam();
  const Entry good{"AssetBundles/a.ab", std::string(2000, 'a')};
  const Entry bad{"AssetBundles/b.ab", std::string(4000, 'b')};
  Publish({good, bad});
  WriteFile(Patched(good.file), "old a");
  c.lie(server, bad);
  StartEntryScene();
  ASSERT_TRUE(Await(Posted));
  Frames(1);
  ASSERT_TRUE(ProgressShown());
  DriveToFirstScene();
  EXPECT_EQ(server.Hits("/bundles/" + bad.file), 3) << "three tries";
  EXPECT_EQ(Read(Patched(good.file)), "old a");
  EXPECT_FALSE(fs::exists(Patched(bad.file)));
  EXPECT_FALSE(fs::exists(Patches::PatchStaging::JournalFile()));
  const std::vector<std::string> errors = log.Errors();
  ASSERT_FALSE(errors.empty());
  EXPECT_THAT(errors.back(), HasSubstr("Bundle download failed: " + bad.file + " from " + server.BaseUrl() +
                                       "/bundles/" + bad.file));
  EXPECT_THAT(errors.back(), HasSubstr(c.logged));
}

const LieCase kLies[] = {
    {"wrong_digest",
     [](peers::HttpFileServer& s, const Entry& e) { s.Put("/bundles/" + e.file, std::string(e.bytes.size(), 'x')); },
     "where the list says"},
    {"not_found", [](peers::HttpFileServer& s, const Entry& e) { s.Remove("/bundles/" + e.file); }, "404"},
    {"cut_short",
     [](peers::HttpFileServer& s, const Entry& e) {
       s.SetFault("/bundles/" + e.file, patchtest::Fault([](peers::HttpFault& f) { f.truncateAt = 100; }));
     },
     "100 of 4000 bytes"},
    {"too_long", [](peers::HttpFileServer& s, const Entry& e) { s.Put("/bundles/" + e.file, e.bytes + "extra"); },
     "more than the listed 4000 bytes"},
};
INSTANTIATE_TEST_SUITE_P(Channel4, LyingServer, ::testing::ValuesIn(kLies),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
