/*
 * Exercises the small persistent stores against real files in a per-test folder: cached texts by
 * name space, dynamic data by key, account-prefixed preferences and the line-by-line file cache.
 * Most tests write through a manager and then look at the file or raw preference underneath, so
 * path layout and key format are pinned along with the values. The managers keep static state,
 * such as the extension and the account id, which the tests set directly. Refused names and failed
 * loads are expected to show up in the fixture's error list.
 */
#include <gmock/gmock.h>

#include "foundation/config/static_data.h"
#include "foundation/diagnostics/data.h"
#include "foundation/storage/file_cache.h"
#include "foundation/storage/local_cache_mgr.h"
#include "foundation/storage/player_local_kv.h"
#include "foundation/storage/player_prefs_ext.h"
#include "runtime/prefs/player_prefs.h"
#include "tests/foundation/storage/storage_fixture.h"

using ::testing::ElementsAre;

namespace {
using namespace storagetest;

class LocalCacheMgrTest : public StorageTest {
 protected:
  // The base set-up goes first, and the preferences file then goes into the test's own folder, so
  // the tests do not touch real preferences.
  void SetUp() override {
    StorageTest::SetUp();
    rt::PlayerPrefs::SetFilePath((base / "prefs.dat").string());
  }
  // Undoes SetUp in reverse: the preferences file is let go before the base fixture tears down.
  void TearDown() override {
    rt::PlayerPrefs::SetFilePath("");
    StorageTest::TearDown();
  }
};

TEST_F(LocalCacheMgrTest, TextsLiveUnderTheirNameSpaceUntilTheAccountChanges) {
  LocalCacheMgr::Awake();
  EXPECT_TRUE(fs::is_directory(data / "LocalCache"));
  EXPECT_TRUE(LocalCacheMgr::SetString("a", "b", "x"));
  EXPECT_EQ(Read(data / "LocalCache" / "a" / "b.txt"), "x");
  EXPECT_EQ(LocalCacheMgr::GetString("a", "b"), "x");
  EXPECT_TRUE(LocalCacheMgr::SetString("a", "b", "replaced"));
  EXPECT_EQ(LocalCacheMgr::GetString("a", "b"), "replaced");
  EXPECT_EQ(LocalCacheMgr::GetString("a", "missing"), "");
  EXPECT_EQ(LocalCacheMgr::GetRoot(), (data / "LocalCache").string());

  // Player key-values are held by a different class, yet the account switch has to clear them too.
  // The ASSERT proves the 9 was there, so the later 0 really comes from the switch.
  PlayerLocalKV::SetInt("slots", 0, 9);
  ASSERT_EQ(PlayerLocalKV::GetInt("slots", 0), 9);
  EXPECT_TRUE(LocalCacheMgr::SwitchAccount("any"));
  EXPECT_EQ(LocalCacheMgr::GetString("a", "b"), "");
  EXPECT_EQ(PlayerLocalKV::GetInt("slots", 0), 0);
  EXPECT_FALSE(fs::exists(data / "LocalCache" / "Chunk"));
  // Writing works again after the switch and recreates the root, which gives DeleteRootDirectory
  // something to remove.
  LocalCacheMgr::SetString("a", "b", "again");
  LocalCacheMgr::DeleteRootDirectory();
  EXPECT_FALSE(fs::exists(data / "LocalCache"));
}

TEST_F(LocalCacheMgrTest, NamesThatLeaveTheRootsAreRefused) {
  const fs::path sentinel = base / "sentinel";
  WriteFile(sentinel, "outside");
  // Lies next to the store folders: a key of ../sentinel with the default .txt added would resolve
  // to this file from the LocalCache root.
  WriteFile(data / "sentinel.txt", "beside");
  for (const std::string& name : UnsafeNames(sentinel)) {
    EXPECT_FALSE(LocalCacheMgr::CheckNameSpace(name)) << name;
    EXPECT_FALSE(LocalCacheMgr::SetString(name, "k", "v")) << name;
    EXPECT_FALSE(LocalCacheMgr::SetString("ns", name, "v")) << name;
    EXPECT_EQ(LocalCacheMgr::GetString("ns", name), "") << name;
    // Saving and deleting return nothing that is checked here, so the proof that they were refused
    // is the two sentinels read at the end.
    LocalDynamicDataMgr::saveLocalData(name, "v");
    EXPECT_EQ(LocalDynamicDataMgr::GetDataFromLocal(name), "") << name;
    LocalDynamicDataMgr::DeleteLocalData(name);
  }
  // A script-set extension is part of the name and is held to the same rule.
  LocalCacheMgr::ext = "/../../sentinel";
  // The key k is harmless alone, but with this extension the path becomes ns/k/../../sentinel and
  // climbs out of ns. The check therefore has to cover the finished name, not just the key.
  EXPECT_FALSE(LocalCacheMgr::SetString("ns", "k", "v"));
  LocalDynamicDataMgr::ext = "/../sentinel";
  LocalDynamicDataMgr::saveLocalData("k", "v");
  EXPECT_EQ(Read(sentinel), "outside");
  EXPECT_EQ(Read(data / "sentinel.txt"), "beside");
  EXPECT_FALSE(errors.empty());
}

TEST_F(LocalCacheMgrTest, DynamicDataIsKeptByKey) {
  LocalDynamicDataMgr::Awake();
  EXPECT_TRUE(fs::is_directory(data / "LocalDynamicData"));
  LocalDynamicDataMgr::saveLocalData("cfg", "{\"a\":1}");
  EXPECT_EQ(Read(data / "LocalDynamicData" / "cfg.json"), "{\"a\":1}");
  EXPECT_EQ(LocalDynamicDataMgr::GetDataFromLocal("cfg"), "{\"a\":1}");
  LocalDynamicDataMgr::saveLocalData("cfg", "");  // empty data is not written
  LocalDynamicDataMgr::saveLocalData("", "x");
  // Neither the empty text nor the empty key disturbed the stored value. To remove an entry,
  // callers need DeleteLocalData.
  EXPECT_EQ(LocalDynamicDataMgr::GetDataFromLocal("cfg"), "{\"a\":1}");
  EXPECT_EQ(LocalDynamicDataMgr::GetDataFromLocal(""), "");
  LocalDynamicDataMgr::DeleteLocalData("cfg");
  EXPECT_EQ(LocalDynamicDataMgr::GetDataFromLocal("cfg"), "");
}

TEST_F(LocalCacheMgrTest, FetchTakesTheLocalCopyAndWithoutAnHttpTaskManagerDoesNothing) {
  LocalDynamicDataMgr::saveLocalData("here", "local text");
  // Collects each callback in order, so a missing answer and an empty answer can be told apart.
  std::vector<std::string> answers;
  auto cb = [&](const std::string& s) { answers.push_back(s); };
  const std::string url = "http://127.0.0.1:9/never";
  LocalDynamicDataMgr::GetDataFromLocalOrUrl("here", &url, cb);
  EXPECT_THAT(answers, ElementsAre("local text"));
  // No file and a url: the download would go through the HTTP task manager, and there is none.
  LocalDynamicDataMgr::GetDataFromLocalOrUrl("absent", &url, cb);
  LocalDynamicDataMgr::RequestFromUrl("absent", url, cb);
  // Still one entry: with no task manager the callback is not called at all, not even with an
  // empty text.
  EXPECT_THAT(answers, ElementsAre("local text"));
  EXPECT_FALSE(fs::exists(data / "LocalDynamicData" / "absent.json"));
  // The immediate answers.
  LocalDynamicDataMgr::GetDataFromLocalOrUrl("", &url, cb);
  LocalDynamicDataMgr::GetDataFromLocalOrUrl("absent", nullptr, cb);
  const std::string empty;
  LocalDynamicDataMgr::GetDataFromLocalOrUrl("absent", &empty, cb);
  LocalDynamicDataMgr::RequestFromUrl("", url, cb);
  // The four empty answers come from an empty key, a null url, an empty url, and an empty key
  // given to RequestFromUrl.
  EXPECT_THAT(answers, ElementsAre("local text", "", "", "", ""));
  LocalDynamicDataMgr::GetDataFromLocalOrUrl("here", &url, nullptr);  // no callback: nothing to call
}

TEST_F(LocalCacheMgrTest, AccountPreferencesArePrefixedWithTheAccountId) {
  PlayerPrefsExt::SetInt("k", 3);
  // The stored key is the account id, two underscores and the name. Without an account the id part
  // is empty, which leaves __k.
  EXPECT_EQ(rt::PlayerPrefs::GetInt("__k"), 3) << "no account yet";
  StaticData::uuid = std::make_shared<std::string>("4242");
  PlayerPrefsExt::SetBool("flag", true);
  EXPECT_EQ(rt::PlayerPrefs::GetInt("4242__flag", -1), 1);
  EXPECT_TRUE(PlayerPrefsExt::GetBool("flag"));
  // GetBool is true for the stored 1 but not for every non-zero number: 2 reads as false.
  rt::PlayerPrefs::SetInt("4242__flag", 2);
  EXPECT_FALSE(PlayerPrefsExt::GetBool("flag"));
  PlayerPrefsExt::SetString("s", "text");
  PlayerPrefsExt::SetFloat("f", 2.5f);
  EXPECT_EQ(PlayerPrefsExt::GetString("s"), "text");
  EXPECT_FLOAT_EQ(PlayerPrefsExt::GetFloat("f", 99), 2.5f);
  EXPECT_FLOAT_EQ(PlayerPrefsExt::GetFloat("nothing", 99), 0);
  // The 3 was stored as __k before the account was set; the lookup now goes to 4242__k, which does
  // not exist.
  EXPECT_EQ(PlayerPrefsExt::GetInt("k"), 0) << "the other account's value is not seen";
  // Saving first puts both s and f on disk. After the reload, f being present shows that the file
  // was read, and s being absent shows that DeleteKey wrote its change without another Save.
  EXPECT_TRUE(PlayerPrefsExt::HasKey("s"));
  // DeleteKey saves at once: a restart does not bring the key back.
  PlayerPrefsExt::Save();
  PlayerPrefsExt::DeleteKey("s");
  rt::PlayerPrefs::ReloadForTests();
  EXPECT_FALSE(PlayerPrefsExt::HasKey("s"));
  EXPECT_TRUE(PlayerPrefsExt::HasKey("f"));
  PlayerPrefsExt::DeleteAll();
  // DeleteAll is not limited to the current account: the key written before there was one goes as
  // well.
  EXPECT_FALSE(rt::PlayerPrefs::HasKey("__k"));
  EXPECT_FALSE(PlayerPrefsExt::HasKey("f"));
}

TEST_F(LocalCacheMgrTest, FileCacheHandsOutLinesFromTheDataFolder) {
  rt::Application::SetPackagePath((base / "package").string());
  // Mixes both line endings and leaves the last line without one. All three count as lines, and
  // GetString joins them with no separator.
  WriteFile(base / "package" / "Resources" / "names.txt", "one\r\ntwo\nthree");
  auto& cache = *FileCache::ins();
  // With false only the cache is consulted, so a file that exists on disk but was not loaded yet
  // gives null.
  EXPECT_EQ(cache.GetFiles("names.txt", false), nullptr);
  std::shared_ptr<Files> f = cache.GetFiles("names.txt", true);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->GetLineCount(), 3);
  EXPECT_EQ(f->GetString(), "onetwothree");
  EXPECT_EQ(f->GetNextLine(), "one");
  EXPECT_EQ(f->GetNextLine(), "two");
  // The same object is handed out again and its read position is rewound, so everyone holding f
  // shares one cursor.
  EXPECT_EQ(cache.GetFiles("names.txt", false), f);
  EXPECT_EQ(f->GetCurrentLineIndex(), 0) << "a cached entry comes back at its first line";
  f->GetNextLine();
  f->GetNextLine();
  f->GetNextLine();
  EXPECT_EQ(f->GetNextLine(), std::nullopt);

  EXPECT_EQ(cache.AddFiles("x", f), f);
  EXPECT_EQ(cache.AddFiles("x", f), nullptr) << "replacing an entry answers null";
  EXPECT_EQ(cache.GetFiles("missing.txt", true), nullptr);
  // Only names.txt and x count: a failed load leaves no entry behind.
  EXPECT_EQ(cache.Count(), 2u);
  EXPECT_EQ(Files::Create("../outside.txt"), nullptr);
  EXPECT_EQ(TakeErrors().size(), 2u);  // the missing file and the refused name
  cache.Clear();
  EXPECT_EQ(cache.Count(), 0u);
  EXPECT_EQ(DATA::dataPath(), (base / "package").string());
}

}  // namespace
