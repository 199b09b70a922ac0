// The content packer: deterministic output, incremental writes, refused content.
#include <zip.h>

#include <ctime>
#include <nlohmann/json.hpp>

#include "runtime/engine/application.h"
#include "runtime/engine/xxtea.h"
#include "tests/runtime/assets/assets_fixture.h"

namespace assetstest {
namespace {

// The fixture writes a small content tree and every test packs from it. The asset names, file
// lists and removal notes expected below are spelled out in full, so a file added in SetUp changes
// the expected values of several tests.
class PackerTest : public AssetsTest {
 protected:
  void SetUp() override {
    AssetsTest::SetUp();
    content = root / "content";
    Write(content / "resources" / "__VERSION__.txt", "1.2.3");
    Write(content / "resources" / "UI" / "Hint.txt", "hint");
    // The folders from below bundles down to the one ending in .ab give the bundle its name, here
    // misc/game/character.ab. The path below that folder follows Assets/RawResources/ in the asset
    // name.
    Write(content / "bundles" / "misc" / "game" / "character.ab" / "Misc" / "Game" / "Character" / "Character.prefab",
          R"({"objects": []})");
    Write(content / "bundles" / "misc" / "game" / "character.ab" / "Misc" / "Game" / "Character" / "Notes.txt", "n");
    // Settings are read from here and do not become an asset. The dependency must name a bundle
    // that exists in the tree, which the shaders.ab folder below provides.
    Write(content / "bundles" / "misc" / "game" / "character.ab" / "bundle.json",
          R"({"dependencies": ["shaders.ab"]})");
    Write(content / "bundles" / "shaders.ab" / "Shaders" / "Sprite.shader", "sprite");
    // A name starting with a dot is left out of the bundle: the first test expects Sprite.shader
    // to be the sole asset of shaders.ab.
    Write(content / "bundles" / "shaders.ab" / ".hidden", "skipped");
    Write(content / "scenes" / "FirstScene.scene", "{}");
  }
  // Every file below `dir`, relative path -> bytes.
  std::map<std::string, std::vector<uint8_t>> Files(const fs::path& dir) {
    // The map sorts by relative path, so two trees compare equal whatever order the directory
    // iterator visits them in.
    std::map<std::string, std::vector<uint8_t>> out;
    for (auto& e : fs::recursive_directory_iterator(dir))
      if (e.is_regular_file()) out[fs::relative(e.path(), dir).generic_string()] = Read(e.path());
    return out;
  }
  fs::path content;
};

TEST_F(PackerTest, PackingInTwoFoldersAtDifferentTimesIsByteIdentical) {
  // The two packages have different parent folders, so an output path that leaked into the bytes
  // would break the comparison.
  fs::path first = root / "build1" / "package";
  Pack(content, first);
  // Later, with every source file touched to another time.
  for (auto& e : fs::recursive_directory_iterator(content))
    if (e.is_regular_file()) fs::last_write_time(e.path(), fs::last_write_time(e.path()) + std::chrono::hours(30));
  fs::path second = root / "build2" / "package";
  Pack(content, second);

  auto a = Files(first), b = Files(second);
  std::vector<std::string> names;
  for (auto& [name, bytes] : a) names.push_back(name);
  // AssetBundles/AssetBundles has no source folder; the packer adds it. Names sort by byte, which
  // places resources.bundle after the names that start with a capital.
  EXPECT_EQ(names,
            (std::vector<std::string>{"AssetBundles/AssetBundles", "AssetBundles/misc/game/character.ab",
                                      "AssetBundles/shaders.ab", "Scenes/FirstScene.scene", "resources.bundle"}));
  EXPECT_TRUE(a == b);
  // Equal bytes could hide a clock that did not tick between the packs: entry times are fixed.
  for (auto& [name, bytes] : a) {
    // Everything else in the package is opened as a zip archive, a scene file is not.
    if (name.rfind("Scenes/", 0) == 0) continue;
    zip_error_t ze;
    zip_error_init(&ze);
    // The 0 tells libzip not to free the buffer. The bytes stay owned by the map and must outlive
    // the archive opened on them.
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &ze);
    zip_t* za = zip_open_from_source(src, ZIP_RDONLY, &ze);
    ASSERT_TRUE(za) << name;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
      zip_stat_t st;
      ASSERT_EQ(zip_stat_index(za, zip_uint64_t(i), 0, &st), 0);
      std::tm tm{};
      // Zip entry times carry no time zone and libzip turns them into a time_t as local time.
      // Converting back with localtime_r therefore gives the stored year in any zone, where a UTC
      // conversion could land in 1979.
      localtime_r(&st.mtime, &tm);
      EXPECT_EQ(tm.tm_year + 1900, 1980) << name << " " << st.name;
      EXPECT_EQ(st.comp_method, ZIP_CM_DEFLATE) << name << " " << st.name;
    }
    // Closes the archive without writing and releases the source it took over when it was opened.
    zip_discard(za);
    zip_error_fini(&ze);
  }

  // What went in comes out.
  rt::AssetBundle* ch = rt::AssetBundle::LoadFromFile((second / "AssetBundles/misc/game/character.ab").string());
  ASSERT_TRUE(ch);
  EXPECT_EQ(ch->GetAllAssetNames(),
            (std::vector<std::string>{"Assets/RawResources/Misc/Game/Character/Character.prefab",
                                      "Assets/RawResources/Misc/Game/Character/Notes.txt"}));
  // bundle.json sets no kind here, so the packer derived "template" itself for the .prefab file.
  EXPECT_EQ(ch->FindEntry("Assets/RawResources/Misc/Game/Character/Character.prefab")->kind, "template");
  EXPECT_EQ(ch->dependencies(), std::vector<std::string>{"shaders.ab"});
  rt::AssetBundle* sh = rt::AssetBundle::LoadFromFile((second / "AssetBundles/shaders.ab").string());
  ASSERT_TRUE(sh);
  EXPECT_EQ(sh->GetAllAssetNames(), std::vector<std::string>{"Assets/RawResources/Shaders/Sprite.shader"});
}

TEST_F(PackerTest, RepackingRewritesOnlyWhatChangedAndDropsStaleFiles) {
  fs::path pkg = root / "package";
  Pack(content, pkg);
  std::vector<std::string> notes;
  std::string error;
  // Packing unchanged content over an existing package must write nothing and remove nothing.
  // Notes carry one line for each file touched, so the list stays empty.
  ASSERT_TRUE(rt::BundlePacker::PackPackage(content, pkg, &error, &notes)) << error;
  // The streamed front() runs only if the check fails, which means there is an element to show.
  EXPECT_TRUE(notes.empty()) << notes.front();

  Write(content / "bundles" / "shaders.ab" / "Shaders" / "Sprite.shader", "sprite v2");
  // With its source folder gone, the packed character.ab is stale and the next pack has to delete
  // it.
  fs::remove_all(content / "bundles" / "misc");
  fs::remove(content / "bundles" / "misc" / "game" / "character.ab" / "bundle.json");
  notes.clear();
  ASSERT_TRUE(rt::BundlePacker::PackPackage(content, pkg, &error, &notes)) << error;
  // Sorting keeps the test independent of the order in which the packer reports its work.
  std::sort(notes.begin(), notes.end());
  // One edited and one deleted bundle touch four files. The scene is missing from the list because
  // its bytes did not change, while resources.bundle is rewritten since it holds the sizes and
  // digests of the bundles.
  EXPECT_EQ(notes, (std::vector<std::string>{"removed " + (pkg / "AssetBundles" / "misc/game/character.ab").string(),
                                             "wrote " + (pkg / "AssetBundles" / "AssetBundles").string(),
                                             "wrote " + (pkg / "AssetBundles" / "shaders.ab").string(),
                                             "wrote " + (pkg / "resources.bundle").string()}));  // its file list
  // The folders left empty by the removed bundle go as well, not just the file.
  EXPECT_FALSE(fs::exists(pkg / "AssetBundles" / "misc"));
}

TEST_F(PackerTest, BadContentIsRefusedWithTheFileNamed) {
  // One way to spoil the content: a label for the trace, the change itself, and a piece of text
  // the error must contain so that the user can find the culprit.
  struct Case {
    const char* what;
    std::function<void()> change;
    const char* mention;
  };
  const fs::path ch = content / "bundles" / "misc" / "game" / "character.ab";
  // The lambdas capture the paths by reference and run later, inside the loop, each against a
  // freshly restored tree. A change may therefore be as destructive as it likes, and the order of
  // the cases does not matter.
  std::vector<Case> cases = {
      {"unknown extension", [&] { Write(ch / "Misc" / "blob.xyz", "?"); }, "blob.xyz"},
      {"upper-case bundle name", [&] { Write(content / "bundles" / "Big.ab" / "a.txt", "a"); }, "Big.ab"},
      {"missing dependency", [&] { Write(ch / "bundle.json", R"({"dependencies": ["nowhere.ab"]})"); }, "nowhere.ab"},
      {"settings for a missing file",
       [&] { Write(ch / "bundle.json", R"({"assets": {"Misc/none.png": {"kind": "texture"}}})"); }, "Misc/none.png"},
      {"settings not JSON", [&] { Write(ch / "bundle.json", "{"); }, "bundle.json"},
      {"unknown settings key", [&] { Write(ch / "bundle.json", R"({"deps": []})"); }, "deps"},
      {"kind not text", [&] { Write(ch / "bundle.json", R"({"kinds": {".txt": 1}})"); }, "kinds"},
      {"own file list", [&] { Write(content / "resources" / "FSFirmVersionList.txt", "{}"); }, "FSFirmVersionList"},
      {"no content folder", [&] { fs::remove_all(content); }, "does not exist"},
      {"content is a file",
       [&] {
         // The folder has to go first, because a regular file cannot be created under the name of
         // an existing directory.
         fs::remove_all(content);
         Write(content, "x");
       },
       "content: not a folder"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path saved = root / "saved";
    fs::remove_all(saved);
    // The copy is taken before the change and sits beside content under the same root, so
    // restoring it is a plain rename.
    fs::copy(content, saved, fs::copy_options::recursive);
    c.change();
    std::string error;
    // EXPECT instead of ASSERT lets the loop reach the restore below, so one failing case does not
    // spoil the ones after it.
    EXPECT_FALSE(rt::BundlePacker::PackPackage(content, root / "out", &error));
    EXPECT_NE(error.find(c.mention), std::string::npos) << error;
    // Renaming a folder onto a non-empty folder or a file fails, so whatever the case left behind
    // is cleared first. Nothing is left in the "no content folder" case, and remove_all accepts
    // that.
    fs::remove_all(content);
    fs::rename(saved, content);
  }
}

TEST_F(PackerTest, ThePackageFileListDescribesEveryBundleFile) {
  // Published digests of "abc" and of empty input fix both the algorithm and the lower-case hex
  // form that the rows are compared with.
  EXPECT_EQ(rt::BundlePacker::Md5Hex({'a', 'b', 'c'}), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(rt::BundlePacker::Md5Hex({}), "d41d8cd98f00b204e9800998ecf8427e");
  fs::path pkg = root / "package";
  // Packs the current content, points the application at the result and returns the parsed list.
  // The text is parsed before the asset is unloaded, and unloading matters because Load keeps
  // returning the same object until then. Broken JSON gives a discarded value instead of an
  // exception, which the is_object check catches.
  auto list = [&] {
    Pack(content, pkg);
    rt::Application::SetPackagePath(pkg.string());
    auto* t = rt::Resources::Load<rt::TextAsset>("FSFirmVersionList");
    EXPECT_TRUE(t);
    auto doc = t ? nlohmann::json::parse(t->text(), nullptr, false) : nlohmann::json();
    rt::Resources::UnloadAsset(t);
    return doc;
  };
  auto doc = list();
  ASSERT_TRUE(doc.is_object());
  std::vector<std::string> files;
  for (auto& row : doc["files"]) {
    std::string file = row["file"];
    files.push_back(file);
    // Row names are relative to the package folder, so they can be joined to it directly and
    // checked against the bytes on disk.
    auto bytes = Read(pkg / file);
    EXPECT_EQ(row["size"].get<size_t>(), bytes.size()) << file;
    EXPECT_EQ(row["md5"], rt::BundlePacker::Md5Hex(bytes)) << file;
  }
  // The list is itself stored in resources.bundle, so it cannot hold that file's digest. Scenes
  // are not listed either.
  EXPECT_EQ(files, (std::vector<std::string>{"AssetBundles/AssetBundles", "AssetBundles/misc/game/character.ab",
                                             "AssetBundles/shaders.ab"}));
  // Index 2 is shaders.ab by the order checked just above.
  std::string shadersMd5 = doc["files"][2]["md5"];

  // A changed bundle changes its row.
  Write(content / "bundles" / "shaders.ab" / "Shaders" / "Sprite.shader", "sprite v2");
  auto after = list();
  EXPECT_NE(after["files"][2]["md5"], shadersMd5);
  // character.ab depends on shaders.ab, yet its row stays the same: a change in a dependency does
  // not alter the bundles that use it.
  EXPECT_EQ(after["files"][1], doc["files"][1]);
}

TEST_F(PackerTest, PacksOneFolderIntoOneBundle) {
  std::string error;
  // Packs in memory and hands back the archive bytes; an empty vector means failure, with the
  // reason in error.
  auto bytes = rt::BundlePacker::PackFolder(content / "bundles" / "shaders.ab", "shaders.ab",
                                            rt::BundlePacker::kAssetRoot, &error);
  ASSERT_FALSE(bytes.empty()) << error;
  EXPECT_EQ(bytes, rt::BundlePacker::PackFolder(content / "bundles" / "shaders.ab", "shaders.ab",
                                                rt::BundlePacker::kAssetRoot, &error));
  rt::AssetBundle* b = rt::AssetBundle::LoadFromMemory(bytes);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->name(), "shaders.ab");
  EXPECT_TRUE(b->Contains("Assets/RawResources/Shaders/Sprite.shader"));
  EXPECT_TRUE(rt::BundlePacker::PackFolder(root / "none", "x.ab", "", &error).empty());
  // The folder is a good one here, but a bundle name that climbs out with ../ is refused.
  EXPECT_TRUE(rt::BundlePacker::PackFolder(content / "bundles" / "shaders.ab", "../x.ab", "", &error).empty());
}

TEST_F(PackerTest, ScriptFilesAreStoredEncipheredUnderTheirNameWithBytesAppended) {
  const fs::path lua = content / "bundles" / "lua64" / "lua.ab";
  // The list holds extensions including the dot. Main.lua matches and is enciphered, readme.txt
  // does not and is stored as it is.
  Write(lua / "bundle.json", R"({"encipher": [".lua"]})");
  Write(lua / "Lua64" / "Main.lua", "print('main')");
  Write(lua / "Lua64" / "readme.txt", "plain");
  rt::BundlePacker::Options options;
  options.cipherKey = "0123456789abcdefghijkl";
  std::string error;
  fs::path pkg = root / "package";
  ASSERT_TRUE(rt::BundlePacker::PackPackage(content, pkg, &error, nullptr, options)) << error;

  rt::AssetBundle* b = rt::AssetBundle::LoadFromFile((pkg / "AssetBundles/lua64/lua.ab").string());
  ASSERT_TRUE(b);
  // Just the enciphered file gets .bytes added, so callers must ask for Main.lua.bytes.
  EXPECT_EQ(b->GetAllAssetNames(), (std::vector<std::string>{"Assets/RawResources/Lua64/Main.lua.bytes",
                                                             "Assets/RawResources/Lua64/readme.txt"}));
  // The added ending does not change how the asset is treated: it still loads as text.
  EXPECT_EQ(b->FindEntry("Assets/RawResources/Lua64/Main.lua.bytes")->kind, "text");
  std::vector<uint8_t> stored;
  // ReadAssetBytes returns the stored form, still enciphered, so the caller has to decrypt with
  // the key used for packing.
  ASSERT_TRUE(b->ReadAssetBytes("Assets/RawResources/Lua64/Main.lua.bytes", stored));
  auto plain = rt::Xxtea::Decrypt(stored, options.cipherKey);
  ASSERT_TRUE(plain);
  EXPECT_EQ(std::string(plain->begin(), plain->end()), "print('main')");
  ASSERT_TRUE(b->ReadAssetBytes("Assets/RawResources/Lua64/readme.txt", stored));
  EXPECT_EQ(std::string(stored.begin(), stored.end()), "plain");

  // Without a key the packer refuses the folder instead of storing the chunks in the clear.
  EXPECT_FALSE(rt::BundlePacker::PackPackage(content, root / "out", &error));
  EXPECT_NE(error.find("cipher key"), std::string::npos) << error;
  // The key is supplied this time, so the refusal comes from the entry without its leading dot.
  Write(lua / "bundle.json", R"({"encipher": ["lua"]})");
  EXPECT_FALSE(rt::BundlePacker::PackPackage(content, root / "out", &error, nullptr, options));
  EXPECT_NE(error.find("encipher"), std::string::npos) << error;
}

TEST_F(PackerTest, ABareFileNameFindsTheFirstAssetOfThatName) {
  // Two assets share the bare name x.txt, while y.txt exists once.
  Write(content / "bundles" / "names.ab" / "A" / "x.txt", "a");
  Write(content / "bundles" / "names.ab" / "B" / "x.txt", "b");
  Write(content / "bundles" / "names.ab" / "B" / "y.txt", "y");
  fs::path pkg = root / "package";
  Pack(content, pkg);
  rt::AssetBundle* b = rt::AssetBundle::LoadFromFile((pkg / "AssetBundles/names.ab").string());
  ASSERT_TRUE(b);
  auto text = [&](const char* name) {
    auto* t = b->LoadAsset<rt::TextAsset>(name);
    return t ? std::string(t->text()) : std::string("<none>");
  };
  // A/x.txt comes before B/x.txt in the bundle, so the bare name gives "a"; the second one is
  // reached by its whole path below.
  EXPECT_EQ(text("x.txt"), "a");
  EXPECT_EQ(text("y.txt"), "y");
  EXPECT_EQ(text("Assets/RawResources/B/x.txt"), "b");
  // A path with folders is a whole path only.
  EXPECT_EQ(text("B/y.txt"), "<none>");
  EXPECT_EQ(text("z.txt"), "<none>");
}

}  // namespace
}  // namespace assetstest
