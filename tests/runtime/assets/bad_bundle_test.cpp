// Malformed bundles and manifests are refused with one error line and a null result.
#include "tests/runtime/assets/assets_fixture.h"
#include "tests/support/zip_entries.h"

namespace assetstest {
namespace {

using testsupport::MakeZip;

// Builds the text of a bundle.json. `name` and `assets` are spliced in as raw JSON, so a caller
// can give a name that is not a string: Table("7", "") yields {"format": 1, "name": 7, "assets":
// []}. `extra` lands right after the name and must bring its own leading comma.
std::string Table(const std::string& name, const std::string& assets, const std::string& extra = "") {
  return R"({"format": 1, "name": )" + name + extra + R"(, "assets": [)" + assets + "]}";
}

// No error string is collected here, so a failure to build the bundle would only show as an empty
// result.
std::vector<uint8_t> GoodBundle() {
  rt::BundleWriter w("good.ab");
  w.AddAsset({"Assets/RawResources/a.txt", "text", {}}, std::vector<uint8_t>(4000, 'a'));
  return w.Finish(nullptr);
}

class BadBundleTest : public AssetsTest {};

// Each case is opened from memory and must give null, log a single line that is an error, and
// leave no bundle in the loaded list.
TEST_F(BadBundleTest, MalformedArchivesAreRefusedWithOneErrorLine) {
  // A well-formed row and its matching data entry, shared by the cases so that what they get wrong
  // is the thing under test and not some other gap.
  const std::string row = R"({"path": "Assets/RawResources/a.txt", "kind": "text"})";
  const std::pair<std::string, std::string> data{"data/Assets/RawResources/a.txt", "x"};
  std::vector<uint8_t> good = GoodBundle();
  ASSERT_FALSE(good.empty());
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* reason;  // part of the one error line, after the bundle's name
  };
  // Keeps the first `n` bytes, where `n` must not exceed the size of the good bundle. A ZIP
  // archive is found through the record at its end, so losing even the last byte is enough to have
  // it refused.
  auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + std::ptrdiff_t(n)); };
  // The brackets balance, so this is well-formed JSON and only a depth limit can refuse it.
  // Without one, a recursive parser could run out of stack on 100000 levels.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // The NUL case gives its string an explicit length of 5, because a plain literal would end at
  // the NUL and add nothing. The escaping, absolute and backslash paths come with a data entry of
  // the same name, so the refusal must come from the path itself and not from missing data.
  std::vector<Case> cases = {
      {"empty", {}, "the file is empty"},
      {"not a zip", std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o', ' ', 'z', 'i', 'p'}, "not a bundle archive"},
      {"cut to 10 bytes", cut(10), "not a bundle archive"},
      {"cut in half", cut(good.size() / 2), "not a bundle archive"},
      {"cut one byte short", cut(good.size() - 1), "not a bundle archive"},
      {"no asset table", MakeZip({data}), "no asset table"},
      {"table not JSON", MakeZip({{"bundle.json", "{not json"}, data}), "bundle.json is not valid JSON: parse error"},
      {"table nested deep", MakeZip({{"bundle.json", deep}, data}),
       "bundle.json is not valid JSON: nested deeper than 512"},
      {"table then NUL", MakeZip({{"bundle.json", Table(R"("x")", "") + std::string("\0junk", 5)}}),
       "a NUL byte at offset"},
      {"table then more", MakeZip({{"bundle.json", Table(R"("x")", "") + "{}"}}), "bundle.json is not valid JSON"},
      {"table an array", MakeZip({{"bundle.json", "[]"}, data}), "bundle.json is not a JSON object"},
      {"unknown format", MakeZip({{"bundle.json", R"({"format": 2, "name": "x", "assets": []})"}}),
       "unsupported bundle format 2 (this client reads format 1)"},
      {"no name", MakeZip({{"bundle.json", R"({"format": 1, "assets": []})"}}), "bad bundle name (none)"},
      {"name escapes", MakeZip({{"bundle.json", Table(R"("../x.ab")", "")}}), "bad bundle name \"../x.ab\""},
      {"name not text", MakeZip({{"bundle.json", Table("7", "")}}), "bad bundle name 7"},
      {"assets not a list", MakeZip({{"bundle.json", R"({"format": 1, "name": "x", "assets": {}})"}}),
       "asset list missing"},
      {"row not an object", MakeZip({{"bundle.json", Table(R"("x")", "3")}}), "asset row is not an object"},
      {"path escapes",
       MakeZip({{"bundle.json", Table(R"("x")", R"({"path": "../../etc/passwd", "kind": "text"})")},
                {"data/../../etc/passwd", "x"}}),
       "bad asset path \"../../etc/passwd\""},
      {"absolute path",
       MakeZip(
           {{"bundle.json", Table(R"("x")", R"({"path": "/etc/passwd", "kind": "text"})")}, {"data//etc/passwd", "x"}}),
       "bad asset path"},
      {"backslash path",
       MakeZip({{"bundle.json", Table(R"("x")", R"({"path": "a\\..\\b", "kind": "text"})")}, {"data/a\\..\\b", "x"}}),
       "bad asset path"},
      {"path not text", MakeZip({{"bundle.json", Table(R"("x")", R"({"path": 5, "kind": "text"})")}}),
       "bad asset path 5"},
      {"empty kind",
       MakeZip({{"bundle.json", Table(R"("x")", R"({"path": "Assets/RawResources/a.txt", "kind": ""})")}, data}),
       "bad asset kind for Assets/RawResources/a.txt"},
      {"meta not an object",
       MakeZip({{"bundle.json", Table(R"("x")", R"({"path": "Assets/RawResources/a.txt", "kind": "text", "meta": 1})")},
                data}),
       "asset settings are not an object"},
      {"listed twice", MakeZip({{"bundle.json", Table(R"("x")", row + "," + row)}, data}), "asset listed twice"},
      {"no data entry", MakeZip({{"bundle.json", Table(R"("x")", row)}}),
       "no data entry data/Assets/RawResources/a.txt for asset Assets/RawResources/a.txt"},
      {"dependencies not a list", MakeZip({{"bundle.json", Table(R"("x")", "", R"(, "dependencies": "y")")}}),
       "dependencies are not a list"},
      {"dependency escapes", MakeZip({{"bundle.json", Table(R"("x")", "", R"(, "dependencies": ["../../y"])")}}),
       "bad dependency name \"../../y\""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new recorder for each case keeps the counts below to that case alone.
    LogCapture log;
    // The second argument is the label the error line uses for the bundle; many of these inputs
    // have no usable name of their own.
    EXPECT_EQ(rt::AssetBundle::LoadFromMemory(c.bytes, c.what), nullptr);
    EXPECT_EQ(log.ErrorCount(), 1);
    // Together with the error count this rules out extra warnings or notes beside the error. It is
    // an ASSERT because the checks below read the last line.
    ASSERT_EQ(log.Lines().size(), 1u);
    // rfind with position 0 can only match at the start, so this is a "starts with" test. The last
    // line is printed if it fails.
    EXPECT_EQ(log.Last().rfind(std::string("Unable to open bundle ") + c.what + ": ", 0), 0u) << log.Last();
    EXPECT_NE(log.Last().find(c.reason), std::string::npos) << log.Last();
  }
  // A refused bundle must not stay registered, or its name would count as open and block a later
  // load.
  EXPECT_TRUE(rt::AssetBundle::GetAllLoadedAssetBundles().empty());
  // The untouched bytes open.
  EXPECT_TRUE(rt::AssetBundle::LoadFromMemory(good));
}

// Errors from opening a file must carry the full path as well as the reason, so that a log line
// alone tells which file to look at.
TEST_F(BadBundleTest, BundleFilesThatCannotBeReadSayWhereAndWhy) {
  std::vector<uint8_t> good = GoodBundle();
  // Thirty bytes is more than the 22 of a ZIP end record without a comment, so the cut also
  // reaches into what comes before it.
  WriteBytes(root / "cut.ab", std::vector<uint8_t>(good.begin(), good.end() - 30));
  fs::create_directories(root / "folder.ab");
  // The text for the missing file is the system's own message for ENOENT, passed through in the
  // error line.
  const std::pair<std::string, std::string> cases[] = {
      {"cut.ab", "not a bundle archive"},
      {"missing.ab", "No such file or directory"},
      {"folder.ab", "a folder, not a file"},  // a folder in place of a bundle is not "too large"
  };
  for (const auto& [name, reason] : cases) {
    SCOPED_TRACE(name);
    const std::string file = (root / name).string();
    LogCapture log;
    EXPECT_EQ(rt::AssetBundle::LoadFromFile(file), nullptr);
    ASSERT_EQ(log.ErrorCount(), 1);
    EXPECT_NE(log.Last().find(file), std::string::npos) << log.Last();
    EXPECT_NE(log.Last().find(reason), std::string::npos) << log.Last();
  }
}

// A file opens only as the bundle its path names: one whose table names another bundle would
// take that bundle's place, and is refused with both names.
TEST_F(BadBundleTest, AFileWhoseTableNamesAnotherBundleIsRefused) {
  // The path must end with the table's name, starting at a folder boundary.
  // AssetBundles/gui/panel.ab does end with the characters "ui/panel.ab", but the one before them
  // is 'g' and not '/', so it is refused. A suffix such as ".old" after the name breaks the match
  // too.
  struct Case {
    const char* file;  // below root
    const char* name;  // in its table
    bool opens;
  } cases[] = {
      {"AssetBundles/ui/panel.ab", "ui/panel.ab", true},
      {"AssetBundles/AssetBundles", "AssetBundles", true},
      {"AssetBundles/ui/panel.ab", "misc/game/weapon.ab", false},
      {"AssetBundles/ui/panel.ab", "ui/other.ab", false},
      {"AssetBundles/panel.ab", "ui/panel.ab", false},
      {"AssetBundles/gui/panel.ab", "ui/panel.ab", false},
      {"AssetBundles/ui/panel.ab.old", "ui/panel.ab", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " holding " + c.name);
    rt::BundleWriter w(c.name);
    w.AddAsset({"Assets/RawResources/a.txt", "text", {}}, std::vector<uint8_t>(10, 'a'));
    const fs::path file = root / c.file;
    fs::create_directories(file.parent_path());
    WriteBytes(file, w.Finish(nullptr));
    LogCapture log;
    rt::AssetBundle* b = rt::AssetBundle::LoadFromFile(file.string());
    EXPECT_EQ(b != nullptr, c.opens);
    // Covers both outcomes: an opened bundle is found under its table's name, and for a refused
    // one `b` is null, so nothing may be registered under that name.
    EXPECT_EQ(rt::AssetBundle::FindLoaded(c.name), b);
    if (b) {
      EXPECT_EQ(log.ErrorCount(), 0);
      // Later rows use the name ui/panel.ab again. Were it still open, they would be refused for
      // that reason instead of for the mismatch.
      b->Unload(true);
    } else {
      ASSERT_EQ(log.ErrorCount(), 1);
      EXPECT_EQ(log.Last(),
                "Unable to open bundle " + file.string() + ": its table names another bundle, '" + c.name + "'");
    }
    fs::remove(file);
  }
}

// Opening a bundle does not check the asset data, so the damage surfaces only when the asset is
// read, and the bundle itself still opens.
TEST_F(BadBundleTest, DamagedAssetDataGivesNullAndAnErrorWhenLoaded) {
  std::string payload(300, 'p');
  std::vector<uint8_t> bytes =
      MakeZip({{"bundle.json", Table(R"("x")", R"({"path": "a.txt", "kind": "text"})")}, {"data/a.txt", payload}});
  // The payload is stored as is: flip one of its bytes so its CRC no longer matches.
  auto at = std::search(bytes.begin(), bytes.end(), payload.begin(), payload.end());
  // Must stop the test here: a failed search returns the end iterator, and writing through it
  // would be out of bounds.
  ASSERT_NE(at, bytes.end());
  at[150] = 'q';
  rt::AssetBundle* b = rt::AssetBundle::LoadFromMemory(bytes, "damaged");
  ASSERT_TRUE(b);
  LogCapture log;
  EXPECT_EQ(b->LoadAsset("a.txt"), nullptr);
  EXPECT_EQ(log.ErrorCount(), 1);
  std::vector<uint8_t> raw;
  // Reading raw bytes fails as well, and the output stays empty, so a caller is not handed the
  // damaged data.
  EXPECT_FALSE(b->ReadAssetBytes("a.txt", raw));
  EXPECT_TRUE(raw.empty());
}

// Sets the stated (uncompressed) size of every entry named `name`, in its local header and in the
// central directory, leaving the data as it is.
void StateSize(std::vector<uint8_t>& zip, const std::string& name, uint32_t size) {
  // ZIP numbers are little-endian, lowest byte first: a size of 400 (0x190) is written as 90 01 00
  // 00.
  auto put = [&](size_t at) {
    for (int i = 0; i < 4; ++i) zip[at + size_t(i)] = uint8_t(size >> (8 * i));
  };
  // The bound of 46 is the fixed length of a central directory record. It keeps the four signature
  // bytes read below inside the buffer.
  for (size_t i = 0; i + 46 < zip.size(); ++i) {
    const uint32_t sig =
        uint32_t(zip[i]) | uint32_t(zip[i + 1]) << 8 | uint32_t(zip[i + 2]) << 16 | uint32_t(zip[i + 3]) << 24;
    // The entry name follows the fixed part of the header: 30 bytes into a local header (first
    // signature) and 46 bytes into a central directory record (second one). Zero means that
    // neither signature starts at this offset.
    const size_t nameAt = sig == 0x04034b50 ? i + 30 : sig == 0x02014b50 ? i + 46 : 0;
    if (nameAt == 0 || nameAt + name.size() > zip.size()) continue;
    if (std::string(zip.begin() + std::ptrdiff_t(nameAt), zip.begin() + std::ptrdiff_t(nameAt + name.size())) != name)
      continue;
    // The uncompressed size sits at offset 22 in a local header and 24 in a central directory
    // record. Both are changed so that the two headers agree and only the data contradicts them.
    put(sig == 0x04034b50 ? i + 22 : i + 24);
  }
}

// Data that ends before (or runs past) the size the archive states says so, with both counts.
TEST_F(BadBundleTest, AssetDataOfAnotherLengthThanStatedSaysHowMuch) {
  const std::string payload(300, 'p');
  struct Case {
    uint32_t stated;
    const char* reason;
  } cases[] = {
      {400, "asset a.txt unreadable (cut short: 300 of its 400 bytes)"},
      {200, "asset a.txt unreadable (longer than its 200 bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stated);
    std::vector<uint8_t> bytes = MakeZip(
        {{"bundle.json", Table(R"("x")", R"({"path": "a.txt", "kind": "text"})")}, {"data/a.txt", payload}}, true);
    StateSize(bytes, "data/a.txt", c.stated);
    rt::AssetBundle* b = rt::AssetBundle::LoadFromMemory(bytes, "resized");
    // A wrong size does not stop the bundle from opening; it is noticed when the data is unpacked.
    ASSERT_TRUE(b);
    LogCapture log;
    std::vector<uint8_t> raw;
    EXPECT_FALSE(b->ReadAssetBytes("a.txt", raw));
    EXPECT_TRUE(raw.empty());
    ASSERT_EQ(log.ErrorCount(), 1);
    EXPECT_EQ(log.Last(), std::string("Bundle resized is damaged: ") + c.reason);
    // Both rows name their bundle "x", so the first must be closed before the second can open.
    b->Unload(true);
  }
}

TEST_F(BadBundleTest, MalformedManifestIsRefused) {
  // In the NUL case the object takes offsets 0 to 14, the NUL is at 15 and one more brace follows,
  // which makes the explicit length 17. The 600 brackets are balanced and pass the 512 limit, so
  // depth is the only reason to refuse them.
  const std::pair<std::string, const char*> docs[] = {
      {"not json", "not valid JSON: parse error"},
      {std::string(600, '[') + std::string(600, ']'), "not valid JSON: nested deeper than 512 levels"},
      {std::string("{\"bundles\": []}\0{", 17), "a NUL byte at offset 15"},
      {"[]", "not a JSON object"},
      {R"({"bundles": 1})", "no bundle list"},
      {R"({"bundles": [1]})", "bundle row is not an object"},
      {R"({"bundles": [{"dependencies": []}]})", "bad bundle name (none)"},
      {R"({"bundles": [{"name": "../a.ab"}]})", "bad bundle name \"../a.ab\""},
      {R"({"bundles": [{"name": "a.ab", "dependencies": "b.ab"}]})", "dependencies are not a list"},
      {R"({"bundles": [{"name": "a.ab", "dependencies": ["/b.ab"]}]})", "bad dependency name \"/b.ab\""},
      {R"({"bundles": [{"name": "a.ab"}, {"name": "a.ab"}]})", "bundle listed twice: a.ab"},
  };
  for (const auto& [text, reason] : docs) {
    // Shortened so that the 1200-bracket document does not flood the failure output.
    SCOPED_TRACE(text.substr(0, 40));
    LogCapture log;
    // The text is passed with its length, so a NUL inside it reaches the parser instead of ending
    // the input.
    EXPECT_EQ(rt::AssetBundleManifest::Parse({reinterpret_cast<const uint8_t*>(text.data()), text.size()}, "test"),
              nullptr);
    ASSERT_EQ(log.ErrorCount(), 1);
    EXPECT_EQ(log.Last().rfind("Bad bundle manifest in test: ", 0), 0u) << log.Last();
    EXPECT_NE(log.Last().find(reason), std::string::npos) << log.Last();
  }
  // Through a bundle: the asset is null and the bundle stays usable.
  rt::BundleWriter w("AssetBundles");
  std::string bad = R"({"bundles": 3})";
  w.AddAsset({rt::AssetBundleManifest::kAssetPath, "manifest", {}}, std::vector<uint8_t>(bad.begin(), bad.end()));
  rt::AssetBundle* mb = rt::AssetBundle::LoadFromMemory(w.Finish(nullptr));
  ASSERT_TRUE(mb);
  LogCapture log;
  // The bad manifest got into the bundle unchecked; its content is parsed, and refused, only by
  // this load.
  EXPECT_EQ(mb->LoadAsset<rt::AssetBundleManifest>(rt::AssetBundleManifest::kAssetPath), nullptr);
  EXPECT_EQ(log.ErrorCount(), 1);
}

TEST(AssetPaths, OnlyRelativePathsInsideTheirFolderAreSafe) {
  struct Case {
    const char* path;
    bool safe;
  };
  // Dots matter only as a whole segment: "a..b/c" is accepted, while "..", "." and empty segments,
  // as in "a//b" or "a/", are not. Backslashes, a drive prefix and a line break are refused as
  // well.
  for (Case c :
       {Case{"Assets/RawResources/UI/a.png", true}, Case{"__VERSION__", true}, Case{"a..b/c", true}, Case{"", false},
        Case{"/abs", false}, Case{"a//b", false}, Case{"a/", false}, Case{"../a", false}, Case{"a/../b", false},
        Case{"a/./b", false}, Case{".", false}, Case{"a\\b", false}, Case{"C:/x", false}, Case{"a\nb", false}}) {
    EXPECT_EQ(rt::IsSafeAssetPath(c.path), c.safe) << c.path;
  }
}

}  // namespace
}  // namespace assetstest
