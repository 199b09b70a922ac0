// The patcher's version texts, its creation check of the saved version, the repair and the start
// watchdog.
#include <gmock/gmock.h>

#include "app/patcher/patcher.h"
#include "foundation/config/dev_config.h"
#include "foundation/config/static_data.h"
#include "runtime/engine/application.h"
#include "runtime/engine/game_object.h"
#include "runtime/prefs/player_prefs.h"
#include "tests/foundation/storage/storage_fixture.h"

namespace {

using Patches::MAX_VERSION;
using Patches::Patcher;
using Patches::Version;
namespace fs = std::filesystem;

// Drives a real Patcher component on the storage fixture's data folder. The base version and the
// folders have to be in place before Make, because the creation check runs inside AddComponent:
// the tests look at its results without a frame in between. SetUp gives a readable base, 1.30.0.
class PatcherTest : public storagetest::StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    SetBase("1.30.0");
  }
  static void SetBase(const std::string& text) { DevConfig::__version__ = {true, text}; }
  // Downloaded content and local stores, as a client that patched holds them.
  void FillFolders() {
    WriteFile(data / "Patch3" / "AssetBundles" / "ui" / "a.ab", "patched");
    WriteFile(data / "Cache" / "Map" / "m.json", "{}");
    WriteFile(data / "LocalCache" / "ns" / "k.txt", "v");
  }
  bool Has(const char* folder) const { return fs::exists(data / folder); }
  Patcher* Make() { return rt::GameObject::Create("StartUp")->AddComponent<Patcher>(); }
  // The saved client version as a later run reads it from the file.
  static std::string SavedOnDisk() {
    // Reloading drops what is only in memory, so a version that was set but not saved reads as an
    // empty string here. It also replaces the values the rest of the test sees.
    rt::PlayerPrefs::ReloadForTests();
    return rt::PlayerPrefs::GetString("__client_version__");
  }
};

TEST(PatcherVersion, ParsesThreeNumbersAndKeepsWhatItReadBeforeAFailure) {
  struct Case {
    const char* text;
    bool ok;
    int main, sub, patch;
  };
  const Case cases[] = {
      {"1.17.5", true, 1, 17, 5},  {" 2.0.1\n", true, 2, 0, 1}, {"1.2.3.4", true, 1, 2, 3},
      {"-1.+2.3", true, -1, 2, 3}, {"1.2", false, 1, 2, 0},     {"3.x.9", false, 3, 7, 0},
      {"", false, 1, 7, 0},        {"1..2", false, 1, 7, 0},    {"99999999999.1.1", false, 1, 7, 0},
  };
  for (const Case& c : cases) {
    Version v;
    std::string error;
    EXPECT_EQ(v.Parse(c.text, &error), c.ok) << c.text;
    EXPECT_EQ(v.MainVersion, c.main) << c.text;
    EXPECT_EQ(v.SubVersion, c.sub) << c.text;
    EXPECT_EQ(v.PatchVersion, c.patch) << c.text;
    EXPECT_EQ(error.empty(), c.ok) << c.text;
    // The text is stored as given, spaces and newline included, and stays empty after a failure
    // even when some numbers were read.
    EXPECT_EQ(v.version, c.ok ? std::string(c.text) : std::string()) << c.text;
  }
}

TEST(PatcherVersion, ComparesByTheCombinedNumber) {
  auto V = [](const char* t) {
    Version v;
    EXPECT_TRUE(v.Parse(t)) << t;
    return v;
  };
  // Each part has six decimal digits of room: 1 * 10^12 + 17 * 10^6 + 5. So 1.17.999 stays below
  // 1.18.0, 1000017000999 against 1000018000000.
  EXPECT_EQ(V("1.17.5").GetVersionLong(), 1'000'017'000'005LL);
  EXPECT_EQ(V("1.17.5").CompareTo(V("1.17.5")), 0);
  EXPECT_EQ(V("1.18.0").CompareTo(V("1.17.999")), 1);
  EXPECT_EQ(V("1.17.999").CompareTo(V("2.0.0")), -1);
  EXPECT_TRUE(V("1.17.5").WillForceUpdate(V("1.18.5")));
  EXPECT_FALSE(V("1.17.5").WillForceUpdate(V("1.17.9")));
  EXPECT_EQ(V(" 1.2.3 ").GetString(), "1.2.3");
}

TEST(PatcherVersion, AManifestIsLegalOnlyWithAllFourParts) {
  struct Case {
    const char* version;
    const char* md5;
    int size;
    const char* url;
    bool legal;
  };
  // Every row after the first spoils one part of a legal manifest. The two kinds of URL differ by
  // one character, so "http:/" passing says nothing about a usable address.
  const Case cases[] = {
      {"1.2.3", "ab", 1, "http:/", true},  {"1.2", "ab", 1, "http:/", false},  {"1.2.3", "", 1, "http:/", false},
      {"1.2.3", "ab", 0, "http:/", false}, {"1.2.3", "ab", 1, "http:", false},
  };
  for (const Case& c : cases) {
    MAX_VERSION m;
    m.Version = c.version;
    m.MD5 = c.md5;
    m.FileSize = c.size;
    m.Url = c.url;
    EXPECT_EQ(m.IsLegal(), c.legal) << c.version << " " << c.md5 << " " << c.size << " " << c.url;
  }
}

TEST(PatcherText, SizesAndLastErrors) {
  // Zero and negative sizes give a bare "0MB"; the others are divided by 1048576 and rounded to
  // two places, so 10000 bytes, about 0.0095, show as 0.01MB.
  const std::pair<int, const char*> sizes[] = {{0, "0MB"},          {-7, "0MB"},
                                               {1048576, "1.00MB"}, {3 * 1024 * 1024, "3.00MB"},
                                               {1572864, "1.50MB"}, {10000, "0.01MB"}};
  for (auto [size, text] : sizes) EXPECT_EQ(Patcher::ToFileSizeString(size), text) << size;
  Patcher::MakeLastError(Patches::PatcherErrorCode::DL_UNKNOW_ERROR, "disk full");
  EXPECT_EQ(Patcher::LastErrorStr, "disk full");
  // The order matters: with "disk full" still stored, the empty result shows that this code clears
  // the old text and does not keep its own.
  Patcher::MakeLastError(Patches::PatcherErrorCode::DL_NET_ERROR, "timed out");
  EXPECT_EQ(Patcher::LastErrorStr, "");
}

TEST_F(PatcherTest, TheCreationCheckKeepsThePatchFolderOnlyFromVersion1_29) {
  struct Case {
    const char* base;
    bool kept;
  };
  // 1.28.9 and 1.29.0 are the two sides of the limit. 0.40.0 keeps the folder although it is lower
  // than 1.29, so a sub version from 29 up is enough even with main version 0; 2.0.0 keeps it with
  // a sub version of 0.
  const Case cases[] = {{"1.28.9", false}, {"0.28.1", false}, {"0.40.0", true},
                        {"1.29.0", true},  {"2.0.0", true},   {"2.3.1", true}};
  for (const Case& c : cases) {
    SetBase(c.base);
    FillFolders();
    // An older saved version is overwritten: while the outside updater is on, the base version
    // is the local one.
    rt::PlayerPrefs::SetString("__client_version__", "1.10.0");
    Patcher* p = Make();
    EXPECT_EQ(Has("Patch3"), c.kept) << c.base;
    // Holds for 0.28.1 too, which is lower than the saved 1.10.0, so the flag does not come from
    // comparing the two while the updater is on.
    EXPECT_TRUE(p->IsNewerFirm) << c.base;
    EXPECT_EQ(rt::PlayerPrefs::GetString("__client_version__"), c.base);
    EXPECT_TRUE(Has("Cache")) << "the creation check touches only the patch folder";
    EXPECT_FALSE(DevConfig::WillRebotClient());
    EXPECT_EQ(Patcher::ins(), p);
    rt::Object::DestroyImmediate(p->gameObject());
    EXPECT_EQ(Patcher::ins(), nullptr);
  }
  EXPECT_THAT(TakeErrors(), ::testing::IsEmpty());
}

TEST_F(PatcherTest, AnUnreadableBaseVersionRepairsTheClientAndWithoutScriptsQuits) {
  SetBase("one.two");
  FillFolders();
  Make();
  EXPECT_TRUE(DevConfig::WillRebotClient());
  EXPECT_FALSE(Has("Patch3"));
  EXPECT_FALSE(Has("Cache"));
  EXPECT_FALSE(Has("LocalCache"));
  EXPECT_TRUE(rt::Application::quitRequested());
  EXPECT_EQ(rt::Application::quitExitCode(), 1);
  EXPECT_THAT(TakeErrors(), ::testing::Contains("Fatal error in Patcher2 reset client to factory with parse"));
}

TEST_F(PatcherTest, TheLocalVersionIsTheBaseWhileTheUpdaterIsOnElseTheSavedOne) {
  Patcher* p = Make();
  EXPECT_EQ(Patcher::GetVersion(), "1.30.0");
  p->setUseLebian(false);
  // A fresh install stores the base version, on disk.
  rt::PlayerPrefs::DeleteKey("__client_version__");
  // The deletion is saved too, so the 1.30.0 found on disk afterwards can only have been written
  // by GetVersion.
  rt::PlayerPrefs::Save();
  EXPECT_EQ(Patcher::GetVersion(), "1.30.0");
  EXPECT_EQ(SavedOnDisk(), "1.30.0");
  rt::PlayerPrefs::SetString("__client_version__", "1.31.4");
  EXPECT_EQ(Patcher::GetVersion(), "1.31.4");
  EXPECT_EQ(Patcher::GetVersionWebPre(), "1.31");
  EXPECT_EQ(p->LocalVersionText(), "1.30.0") << "the newer package stands for the saved version";
  p->IsNewerFirm = false;
  EXPECT_EQ(p->LocalVersionText(), "1.31.4");
  rt::PlayerPrefs::SetString("__client_version__", "garbage");
  EXPECT_EQ(Patcher::GetVersionWebPre(), "x.x");
  EXPECT_EQ(p->GetCurrentVersion(), std::nullopt);
  ASSERT_TRUE(p->GetBaseVersion());
  EXPECT_EQ(p->GetBaseVersion()->GetString(), "1.30.0");
  // GetVersionWebPre and GetCurrentVersion both met the garbage, yet one error is expected: one of
  // the two calls fails without logging.
  EXPECT_EQ(TakeErrors().size(), 1u) << "the unreadable version is logged";
}

TEST_F(PatcherTest, TheReachedVersionIsSavedUnlessANewPackageIsDemanded) {
  Patcher* p = Make();
  p->setUseLebian(false);
  p->max_version = "1.32.0";
  StaticData::ClientVersionHotUpdateStatus = CheckResult::NeedForceUpdate;
  p->CheckSaveVersionInfo();
  // Empty, not 1.30.0: the creation check set the base version in memory without saving it, and
  // the reload drops it.
  EXPECT_EQ(SavedOnDisk(), "");
  StaticData::ClientVersionHotUpdateStatus = CheckResult::NeedHotUpdate;
  p->CheckSaveVersionInfo();
  EXPECT_EQ(SavedOnDisk(), "1.32.0");
  p->max_version.clear();
  p->CheckSaveVersionInfo();
  // With no reached version the local one is saved. That is the base, 1.30.0, and not the 1.32.0
  // stored a step earlier, because IsNewerFirm is still true from the creation.
  EXPECT_EQ(SavedOnDisk(), "1.30.0");
}

// Scripts that never confirm: the client throws its downloads away and quits a little after
// 20 s of game time; a confirmation before then stops the watchdog.
class PatcherWatchdogTest : public PatcherTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PatcherWatchdogTest, RepairsAndQuitsAfterTwentySecondsUnlessConfirmed) {
  const bool confirm = GetParam();
  FillFolders();
  Patcher* p = Make();
  p->setUseLebian(false);
  // Differs from the base so that the reset by the repair shows on disk: 1.30.0 after it, 1.33.0
  // without it.
  rt::PlayerPrefs::SetString("__client_version__", "1.33.0");
  rt::PlayerPrefs::Save();
  Frames(19 * 60);
  if (confirm) p->LuaResponseOK();
  Frames(60);  // exactly 20 s: not yet more than the limit
  EXPECT_FALSE(rt::Application::quitRequested());
  EXPECT_TRUE(Has("Patch3"));
  // Frame 1201 takes the time just past the limit, to about 20.017 s at 60 frames a second.
  Frames(1);
  EXPECT_EQ(rt::Application::quitRequested(), !confirm);
  EXPECT_EQ(Has("Patch3"), confirm);
  EXPECT_EQ(Has("Cache"), confirm);
  EXPECT_EQ(Has("LocalCache"), confirm);
  EXPECT_EQ(SavedOnDisk(), confirm ? "1.33.0" : "1.30.0");
  if (!confirm) {
    EXPECT_EQ(rt::Application::quitExitCode(), 1);
    EXPECT_EQ(rt::Application::quitReason(), "quit by the start watchdog: the scripts never confirmed their start");
    EXPECT_THAT(TakeErrors(),
                ::testing::ElementsAre("LuaResponse Timeout Force End Game Process and Auto RepairClient"));
  } else {
    EXPECT_THAT(TakeErrors(), ::testing::IsEmpty());
  }
}

INSTANTIATE_TEST_SUITE_P(Confirmation, PatcherWatchdogTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "ConfirmedAt19s" : "NeverConfirmed"; });

}  // namespace
