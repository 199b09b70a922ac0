/*
 * Checks the folder-based cache stores, each of which owns one folder under Cache: how they trim
 * themselves, list, read and delete files, and keep names from leading outside. The tests put
 * files straight on disk, call a store, and compare the directory listing afterwards. Limits come
 * from DevConfig fields or from setters on the store, and must be set before Check or CheckAll
 * reads them. Stores are reached through shared instances or a registry of custom names, so a
 * limit set in one place is seen by later calls.
 */
#include <gmock/gmock.h>

#include <algorithm>

#include "foundation/config/dev_config.h"
#include "foundation/config/static_data.h"
#include "foundation/storage/local_storage.h"
#include "runtime/web/web_request.h"
#include "tests/foundation/storage/storage_fixture.h"

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

namespace {
using namespace storagetest;

// A store with neither a count nor a size limit of its own.
class BareStore : public LocalStorage<BareStore> {
 public:
  // The folder name under Cache; Check then works on Cache/Bare.
  std::string GetRoot() override { return "Bare"; }
};

class LocalStorageTest : public StorageTest {
 protected:
  fs::path Cache() { return data / "Cache"; }
  // Files named f000, f001, ... (the listing is by name), each `bytes` long (sparse).
  void Fill(const fs::path& dir, int count, uintmax_t bytes = 1) {
    // Five digits keep name order equal to number order, f00009 before f00010, for every count
    // used here. Trimming goes by name, so the expected survivors depend on it.
    fs::create_directories(dir);
    for (int i = 0; i < count; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "f%05d", i);
      std::ofstream(dir / name).close();
      fs::resize_file(dir / name, bytes);
    }
  }
  // Directory iteration has no defined order, so the names are sorted before they are compared.
  static std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(LocalStorageTest, TrimmingDeletesEverySecondFileOnceALimitIsPassed) {
  // One trimming scenario: the folder is filled with files of bytesEach, and left is the number
  // that must remain after one Check.
  struct Case {
    const char* what;
    // A function rather than a pointer, so that the instance is fetched and its limits are set
    // after the loop has reset all statics.
    std::function<LocalStorageBase*()> store;
    const char* folder;
    int files;
    uintmax_t bytesEach;
    size_t left;
  };
  const uintmax_t MiB = 1048576;
  // A limit is passed only when exceeded: 6 files with a limit of 6 stay. Once it is passed, the
  // 1st, 3rd, 5th and so on go, so 7 files lose 4 and keep 3, 5 keep 2, and 11 keep 5.
  const std::vector<Case> cases = {
      {"map store at its count",
       [] {
         DevConfig::LocalStorageMapMaxLength = 6;
         return LocalStorageMap::ins();
       },
       "Map", 6, 1, 6},
      {"map store one over",
       [] {
         DevConfig::LocalStorageMapMaxLength = 6;
         return LocalStorageMap::ins();
       },
       "Map", 7, 1, 3},
      {"capture store one over",
       [] {
         DevConfig::LocalStorageMapCaptureImageMaxLength = 4;
         return LocalStorageMapCaptureImage::ins();
       },
       "MapCapture", 5, 1, 2},
      {"image store at exactly 100 MiB", [] { return LocalStorageImage::ins(); }, "Image", 4, 25 * MiB, 4},
      {"image store count limit by script",
       [] {
         LocalStorageImage::ins()->SetMaxFileCount(10);
         return LocalStorageImage::ins();
       },
       "Image", 11, 1, 5},
      {"no limits at all", [] { return BareStore::ins(); }, "Bare", 40, 10 * MiB, 40},
      // 2048 MiB does not fit 32 bits: the limit wraps below 1 and the store is not trimmed.
      {"a size limit that wraps negative",
       [] {
         auto* s = LocalStorageCustom::GetLocalStorage("wrap").get();
         // 2048 * 1048576 is 2147483648, one more than a signed 32-bit number can hold, so it
         // becomes -2147483648. The 600 MiB in the folder then stay.
         s->SetMaxFileSize(2048);
         return s;
       },
       "Custom_wrap", 3, 200 * MiB, 3},
  };
  for (const Case& c : cases) {
    // Drops the instances and limits of the previous case. The data path is set again afterwards,
    // before any store is asked for.
    rt::Statics::ResetAll();
    rt::Application::SetPersistentDataPath(data.string());
    fs::remove_all(Cache());
    Fill(Cache() / c.folder, c.files, c.bytesEach);
    LocalStorageBase* store = c.store();
    store->Check();
    std::vector<std::string> names = Names(Cache() / c.folder);
    EXPECT_EQ(names.size(), c.left) << c.what;
    if (names.size() != size_t(c.files)) {
      // Survivors are the second, fourth, ... of the listing.
      for (size_t i = 0; i < names.size(); ++i) {
        char expect[16];
        // Zero-based, the survivors are the odd positions: 7 files leave f00001, f00003 and
        // f00005.
        std::snprintf(expect, sizeof expect, "f%05d", int(2 * i + 1));
        EXPECT_EQ(names[i], expect) << c.what;
      }
    }
  }
}

TEST_F(LocalStorageTest, AnImageStoreOneByteOverLosesItsFirstAndThirdFile) {
  const uintmax_t MiB = 1048576;
  fs::create_directories(Cache() / "Image");
  // The three files total 100 MiB plus one byte. The explicit uintmax_t gives all pairs the same
  // type, which the braced list needs.
  for (auto [name, size] : {std::pair("a", 50 * MiB), std::pair("b", 50 * MiB), std::pair("c", uintmax_t(1))}) {
    std::ofstream(Cache() / "Image" / name).close();
    fs::resize_file(Cache() / "Image" / name, size);
  }
  LocalStorageImage::ins()->Check();
  // Trimming does not stop once the total is back under the limit: dropping a alone would have
  // been enough, yet c goes too.
  EXPECT_THAT(Names(Cache() / "Image"), ElementsAre("b"));
  // The product is cut to 32 bits: 9999999 leaves 1663 when divided by 4096, and 1663 * 1048576 is
  // 1743781888. It stays positive, so it still works as a limit.
  EXPECT_EQ(LocalStorageBase::SizeLimitBytes(9999999), 1743781888);
  EXPECT_EQ(LocalStorageBase::SizeLimitBytes(100), 104857600);
}

TEST_F(LocalStorageTest, TheMapStoreAtItsRealLimit) {
  // Leaves DevConfig at its default, and uses empty files so that only the count matters. Deleting
  // every second of 51201 files, starting with the first, removes 25601.
  Fill(Cache() / "Map", 51201, 0);
  LocalStorageMgr::CheckAll();
  EXPECT_EQ(Names(Cache() / "Map").size(), 25600u);
  // A second pass finds the count under the limit and must not halve the folder again.
  LocalStorageMgr::CheckAll();
  EXPECT_EQ(Names(Cache() / "Map").size(), 25600u);
}

TEST_F(LocalStorageTest, CheckAllTrimsMapImageAndCaptureButNeverThePlayersMaps) {
  DevConfig::LocalStorageMapMaxLength = 2;
  DevConfig::LocalStorageMapCaptureImageMaxLength = 2;
  // Gives the player's map store a limit that its 3 files exceed, so their survival is not merely
  // due to a missing limit.
  DevConfig::LocalStorageMapTmpMaxLength = 2;
  LocalStorageImage::ins()->SetMaxFileCount(2);
  for (const char* folder : {"Map", "MapCapture", "Image", "MapTmp", "Custom_x"}) Fill(Cache() / folder, 3);
  LocalStorageMgr::CheckAll();
  // Three files against a limit of 2 lose the first and third, leaving one.
  EXPECT_EQ(Names(Cache() / "Map").size(), 1u);
  EXPECT_EQ(Names(Cache() / "MapCapture").size(), 1u);
  EXPECT_EQ(Names(Cache() / "Image").size(), 1u);
  EXPECT_EQ(Names(Cache() / "MapTmp").size(), 3u);
  EXPECT_EQ(Names(Cache() / "Custom_x").size(), 3u);
  // Asked directly, the player's map store warns and keeps everything.
  LocalStorageMapTmp::ins()->Check();
  EXPECT_EQ(Names(Cache() / "MapTmp").size(), 3u);
}

TEST_F(LocalStorageTest, LocalMapNamesSplitIntoMapsAndUgcCopiesOfThisAccountOnly) {
  StaticData::uuid = std::make_shared<std::string>("777");
  const fs::path dir = Cache() / "MapTmp";
  // The names probe the edges of the pattern: a longer account id that starts with 777, another
  // extension, an id with no second part, and the auto-save name.
  for (const char* f : {"777_12.json", "777_a_b.json", "777.json", "777_auto_save_tmp.json", "7770_5.json", "777_9.txt",
                        "888.json", "777_40.json"})
    WriteFile(dir / f, "{}");
  auto* store = LocalStorageMapTmp::ins();
  EXPECT_EQ(store->GetExistFileCount(), 5);
  EXPECT_EQ(store->GetExistUGCFileCount(), 1);
  // For 777_a_b.json only the part between the two underscores is returned. The auto-save also has
  // several underscores but is left out.
  EXPECT_THAT(store->GetExistAllUGCFileWithoutExt(), ElementsAre("a"));
  // The bare 777.json has been deleted by one of the calls above, so counting and listing are not
  // read-only here.
  EXPECT_FALSE(fs::exists(dir / "777.json"));
  // Only 777_ followed by a single part and .json counts as a map, so 7770_5.json and 777_9.txt
  // are not listed.
  EXPECT_THAT(store->GetExistAllFileWithoutExt(), ElementsAre("12", "40"));
  // Another account's files and the auto-save stay.
  EXPECT_THAT(Names(dir), ElementsAre("7770_5.json", "777_12.json", "777_40.json", "777_9.txt", "777_a_b.json",
                                      "777_auto_save_tmp.json", "888.json"));
}

TEST_F(LocalStorageTest, CustomStoresAreRegisteredByTheirFolderNames) {
  fs::create_directories(Cache() / "Custom_a");
  fs::create_directories(Cache() / "Custom_b_c");
  fs::create_directories(Cache() / "Other");
  WriteFile(Cache() / "Custom_file", "not a folder");
  // Registered but without a folder on disk; rebuilding the registry from the folders must drop
  // it.
  LocalStorageCustom::GetLocalStorage("stale");
  LocalStorageCustom::CreateWithExistDirs();
  // Everything after the Custom_ prefix is the name, further underscores included. Other lacks the
  // prefix and Custom_file is not a directory, so neither is registered.
  EXPECT_THAT(LocalStorageCustom::RegisteredNames(), ElementsAre("a", "b_c"));
  auto a = LocalStorageCustom::GetLocalStorage("a");
  EXPECT_EQ(a, LocalStorageCustom::GetLocalStorage("a"));
  EXPECT_EQ(a->GetRoot(), "Custom_a");
  EXPECT_EQ(LocalStorageCustom::ins()->GetRoot(), "CustomDefault");
  EXPECT_NE(LocalStorageCustom::Create("a"), a) << "Create makes a new, unregistered store";
  WriteFile(Cache() / "top.bin", std::string(10, 'x'));
  WriteFile(Cache() / "Custom_a" / "inside.bin", std::string(1000, 'x'));
  // Adds up files directly in Cache only: 10 bytes of top.bin and the 12 of Custom_file. The 1000
  // bytes inside Custom_a are not counted.
  EXPECT_EQ(LocalStorageCustom::GetTotalSize(), 10 + 12);
  LocalStorageCustom::DeleteAll1();
  EXPECT_FALSE(fs::exists(Cache() / "Custom_a"));
  EXPECT_FALSE(fs::exists(Cache() / "Custom_b_c"));
  EXPECT_TRUE(fs::exists(Cache() / "Other"));
  EXPECT_TRUE(LocalStorageCustom::RegisteredNames().empty());
}

TEST_F(LocalStorageTest, ReadsAndPatternDeletesWorkInsideTheStore) {
  auto* store = LocalStorageMapCaptureImage::ins();
  const fs::path dir = Cache() / "MapCapture";
  WriteFile(dir / "tmp1_10_20.jpg", "j");
  WriteFile(dir / "tmp2_10_20.jpg", "j");
  WriteFile(dir / "55_10_20.jpg", "j");
  WriteFile(dir / "tmp3.png", "p");
  EXPECT_EQ(store->GetLocalPathIfExist("55_10_20.jpg"), (dir / "55_10_20.jpg").string());
  EXPECT_EQ(store->GetLocalPathIfExist("nope.jpg"), std::nullopt);
  // Removes only jpg files whose names start with tmp, so tmp3.png stays.
  EXPECT_TRUE(store->DeleteAllMapTmp());
  EXPECT_THAT(Names(dir), ElementsAre("55_10_20.jpg", "tmp3.png"));
  EXPECT_TRUE(store->DeleteFiles("55", "_??_20.jpg"));
  EXPECT_THAT(Names(dir), ElementsAre("tmp3.png"));

  WriteFile(dir / "utf8bom.txt", "\xEF\xBB\xBFhello");
  // The length is given because the text contains zero bytes, at which a plain literal would be
  // cut.
  WriteFile(dir / "utf16.txt", std::string("\xFF\xFEh\0i\0", 6));
  WriteFile(dir / "bad.txt", "a\xFFz");
  // Byte order marks select the decoding and are not part of the text. A byte that is invalid in
  // UTF-8 becomes the replacement character U+FFFD instead of failing the whole read.
  EXPECT_EQ(store->LoadTextFromDisk("utf8bom.txt"), "hello");
  EXPECT_EQ(store->LoadTextFromDisk("utf16.txt"), "hi");
  EXPECT_EQ(store->LoadTextFromDisk("bad.txt"), "a\xEF\xBF\xBDz");
  EXPECT_EQ(store->LoadTextFromDisk("missing.txt"), std::nullopt);
  EXPECT_EQ(store->LoadBytesFromDisk("tmp3.png"), std::vector<uint8_t>{'p'});
  EXPECT_NE(store->LoadFileStreamFromDisk("tmp3.png"), nullptr);
  EXPECT_EQ(store->LoadFileStreamFromDisk("missing"), nullptr);
  EXPECT_TRUE(store->DeleteAll());
  EXPECT_FALSE(fs::exists(dir / "tmp3.png"));

  // The base class has no folder of its own, so a store that does not override GetRoot throws when
  // asked for it.
  LocalStorageBase plain;
  EXPECT_THROW(plain.GetRoot(), std::logic_error);
}

TEST_F(LocalStorageTest, AFileIsReadAsynchronouslyAndItsBytesArriveAtAFrame) {
  auto* store = LocalStorageMap::ins();
  // Contains a zero byte and an invalid UTF-8 byte; the explicit length of 10 keeps both. text()
  // must hand them back unchanged, unlike LoadTextFromDisk.
  const std::string bytes("{\"map\":\0\xff}", 10);
  WriteFile(Cache() / "Map" / "7.json", bytes);
  std::shared_ptr<rt::WebRequest> read = store->LoadFromDisk("7.json");
  ASSERT_NE(read, nullptr);
  EXPECT_FALSE(read->isDone()) << "asynchronous: done at a later frame";
  // Finished reads are delivered by a frame, so waiting alone is not enough. The cap of 200 rounds
  // turns a read that never completes into a failure instead of a hang.
  for (int f = 0; f < 200 && !read->isDone(); ++f) {
    rt::WebRequest::WaitForCompletions(20);
    Frames(1);
  }
  ASSERT_TRUE(read->isDone());
  EXPECT_EQ(read->result(), rt::WebRequest::Result::Success) << read->error();
  EXPECT_EQ(read->text(), bytes);
  EXPECT_EQ(store->LoadFromDisk("8.json"), nullptr) << "a missing file starts nothing";
  EXPECT_EQ(rt::WebRequest::inFlight(), 0u);
}

TEST_F(LocalStorageTest, PathNamesThatLeaveTheStoreAreRefusedAndTouchNothing) {
  const fs::path sentinel = base / "sentinel";
  WriteFile(sentinel, "outside");
  // From the Image folder, ../sentinel would resolve to this file, while the first sentinel lies
  // further out.
  WriteFile(Cache() / "sentinel", "beside the stores");
  WriteFile(Cache() / "Image" / "kept", "inside");
  auto* store = LocalStorageImage::ins();
  for (const std::string& name : UnsafeNames(sentinel)) {
    EXPECT_EQ(store->GetLocalPathIfExist(name), std::nullopt) << name;
    EXPECT_EQ(store->LoadTextFromDisk(name), std::nullopt) << name;
    EXPECT_EQ(store->LoadBytesFromDisk(name), std::nullopt) << name;
    EXPECT_EQ(store->LoadFromDisk(name), nullptr) << name;
    EXPECT_FALSE(store->DeleteFiles(name, "")) << name;
    EXPECT_EQ(LocalStorageCustom::Create(name), nullptr) << name;
    EXPECT_EQ(LocalStorageCustom::GetLocalStorage(name), nullptr) << name;
  }
  // The pattern is checked even when the prefix is empty: parent steps, both kinds of slash and
  // control characters are refused.
  for (const char* pattern : {"../*", "*/*", "..*", "a\\*", "*\n"})
    EXPECT_FALSE(store->DeleteFiles("", pattern)) << pattern;
  EXPECT_EQ(Read(sentinel), "outside");
  EXPECT_EQ(Read(Cache() / "sentinel"), "beside the stores");
  EXPECT_EQ(Read(Cache() / "Image" / "kept"), "inside");
  EXPECT_FALSE(errors.empty());
  // A link inside the store that leads outside is not followed.
  fs::create_symlink(sentinel, Cache() / "Image" / "link");
  EXPECT_EQ(store->LoadTextFromDisk("link"), std::nullopt);
  EXPECT_EQ(store->LoadFromDisk("link"), nullptr);
  // li and nk join to the name link. The deletion succeeds, but it must not reach through the link
  // to the file it points at.
  EXPECT_TRUE(store->DeleteFiles("li", "nk"));
  EXPECT_EQ(Read(sentinel), "outside");
}

TEST_F(LocalStorageTest, TheCacheRootCanBeDeletedWhole) {
  WriteFile(Cache() / "Map" / "m.json", "{}");
  EXPECT_TRUE(LocalStorageMgr::DeleteCacheRootDirectory());
  // Has to be checked before GetCacheRootDirectory is called, because that call creates the folder
  // again.
  EXPECT_FALSE(fs::exists(Cache()));
  EXPECT_EQ(LocalStorageMgr::GetCacheRootDirectory(), Cache().string());
  EXPECT_TRUE(fs::is_directory(Cache()));
}

}  // namespace
