// Built-in resources of the package folder.
#include "runtime/engine/application.h"
#include "tests/runtime/assets/assets_fixture.h"

namespace assetstest {
namespace {

// Packs a content tree that has only resources and points the application at the package. Names
// passed to Resources are paths below the resources folder, without extension.
class ResourcesTest : public AssetsTest {
 protected:
  void SetUp() override {
    AssetsTest::SetUp();
    content = root / "content";
    Write(content / "resources" / "__VERSION__.txt", "2.0.1\n");
    // Without an extension there is nothing to derive a kind from, so bundle.json must give it
    // under the asset's path.
    Write(content / "resources" / "Notes", "no extension");  // its kind is named below
    Write(content / "resources" / "bundle.json", R"({"assets": {"Notes": {"kind": "text"}}})");
    Write(content / "resources" / "UI" / "A.txt", "a");
    Write(content / "resources" / "UI" / "Deep" / "B.txt", "b");
    // Shares the letters UI with the folder, to catch a LoadAll that compares prefixes without
    // regard to the folder boundary.
    Write(content / "resources" / "UIX.txt", "not in UI");
    Pack(content, root / "package");
    rt::Application::SetPackagePath((root / "package").string());
  }
  fs::path content;
};

TEST_F(ResourcesTest, LoadsByNameWithoutExtensionAndKeepsIdentityUntilUnloaded) {
  auto* v = rt::Resources::Load<rt::TextAsset>("__VERSION__");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->text(), "2.0.1\n");  // exactly as stored
  // The untyped Load finds the object already loaded and creates no second one.
  EXPECT_EQ(rt::Resources::Load("__VERSION__"), v);
  ASSERT_TRUE(rt::Resources::Load<rt::TextAsset>("Notes"));
  EXPECT_EQ(rt::Resources::Load<rt::TextAsset>("Notes")->text(), "no extension");

  rt::Ref<rt::TextAsset> ref = v;
  // The id is taken before the unload, because v must not be used after it. The Ref notices the
  // unload and turns false.
  int id = v->GetInstanceID();
  rt::Resources::UnloadAsset(v);
  EXPECT_FALSE(ref);
  auto* again = rt::Resources::Load<rt::TextAsset>("__VERSION__");
  ASSERT_TRUE(again);
  // Loading after an unload builds a new object with a new id.
  EXPECT_NE(again->GetInstanceID(), id);
}

TEST_F(ResourcesTest, MissingNamesGiveNullWithoutALogLine) {
  LogCapture log;
  EXPECT_EQ(rt::Resources::Load("__SERVER_TYPE__"), nullptr);
  // A name with its extension is no match, and neither is a folder name on the next line.
  EXPECT_EQ(rt::Resources::Load("__VERSION__.txt"), nullptr);
  EXPECT_EQ(rt::Resources::Load("UI"), nullptr);
  // A package without built-in resources is quiet too.
  fs::create_directories(root / "empty");
  // The folder exists but has no archive in it, which counts as having no resources and is not an
  // error. A folder that is missing altogether does get a log line, as the next test shows.
  rt::Application::SetPackagePath((root / "empty").string());
  EXPECT_EQ(rt::Resources::Load("__VERSION__"), nullptr);
  EXPECT_TRUE(log.Lines().empty()) << log.Last();
}

// No package folder at all is said once, with the folder and where its path came from.
TEST_F(ResourcesTest, AMissingPackageFolderIsReportedOnceWithWhereItLooked) {
  LogCapture log;
  const std::string missing = (root / "nowhere").string();
  // The second argument says where the path came from and is quoted in the message. When it is
  // left out, the text reads "set by the host".
  rt::Application::SetPackagePath(missing, "--package-dir");
  EXPECT_EQ(rt::Resources::Load("__VERSION__"), nullptr);
  // Another name still adds no line: the report is made once for the folder, not once for each
  // asset.
  EXPECT_EQ(rt::Resources::Load("PhysicsSettings"), nullptr);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Last(), "Resources: the package folder " + missing + " (--package-dir) does not exist");

  Write(root / "plain", "x");
  rt::Application::SetPackagePath((root / "plain").string());
  EXPECT_EQ(rt::Application::CheckPackageFolder(),
            "the package folder " + (root / "plain").string() + " (set by the host) is not a folder");
  rt::Application::SetPackagePath((root / "package").string());
  EXPECT_EQ(rt::Application::CheckPackageFolder(), "");
}

TEST_F(ResourcesTest, LoadAllTakesAFolderAndWhatIsBelowIt) {
  auto names = [](const std::vector<rt::TextAsset*>& v) {
    std::vector<std::string> out;
    for (auto* t : v) out.emplace_back(t->text());
    return out;
  };
  // UI/Deep/B.txt is included and UIX.txt is not. The trailing slash in the next call makes no
  // difference.
  EXPECT_EQ(names(rt::Resources::LoadAll<rt::TextAsset>("UI")), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(names(rt::Resources::LoadAll<rt::TextAsset>("UI/")), (std::vector<std::string>{"a", "b"}));
  // Five files written in SetUp plus the list the packer adds make six; bundle.json holds settings
  // and is not counted.
  EXPECT_EQ(rt::Resources::LoadAll("").size(), 6u);  // with the generated file list
  EXPECT_TRUE(rt::Resources::LoadAll("Nope").empty());
  // LoadAll hands out the same objects as Load, so unloading one affects users of the other.
  EXPECT_EQ(rt::Resources::LoadAll<rt::TextAsset>("UI").front(), rt::Resources::Load<rt::TextAsset>("UI/A"));
}

TEST_F(ResourcesTest, ABrokenArchiveIsReportedOnceAndGamesObjectsCannotBeUnloaded) {
  std::vector<uint8_t> bytes = Read(root / "package" / rt::Resources::kArchiveName);
  // A zip archive keeps its directory at the end, so cutting off the second half leaves a file
  // that cannot be opened.
  bytes.resize(bytes.size() / 2);
  WriteBytes(root / "broken" / rt::Resources::kArchiveName, bytes);
  rt::Application::SetPackagePath((root / "broken").string());
  LogCapture log;
  EXPECT_EQ(rt::Resources::Load("__VERSION__"), nullptr);
  EXPECT_EQ(rt::Resources::Load("__VERSION__"), nullptr);
  EXPECT_EQ(log.ErrorCount(), 1);

  auto* go = rt::GameObject::Create("Thing");
  // Scene objects are not assets: the call logs an error, the second one here, and leaves the
  // object alive.
  rt::Resources::UnloadAsset(go);
  EXPECT_EQ(log.ErrorCount(), 2);
  EXPECT_TRUE(rt::IsAlive(go));
}

TEST(BuiltPackage, HoldsTheBuiltInTextAssets) {
  // The build packs content/ into the package folder the tests are pointed at.
  auto* version = rt::Resources::Load<rt::TextAsset>("__VERSION__");
  ASSERT_TRUE(version) << "no package at " << rt::Application::packagePath();
  std::string v(version->text());
  int a, b, c;
  char tail;
  // The %c catches anything after the third number. "1.2.3" converts 3 values and passes,
  // "1.2.3\n" converts 4 and "1.2" only 2, so the built version must have no trailing newline.
  EXPECT_EQ(std::sscanf(v.c_str(), "%d.%d.%d%c", &a, &b, &c, &tail), 3) << v;
  for (const char* name : {"__SERVER_TYPE__", "__DOWNLOAD_SOURCES__"}) {
    auto* t = rt::Resources::Load<rt::TextAsset>(name);
    ASSERT_TRUE(t) << name;
    // stoi throws when the text does not start with a number, but it accepts trailing characters
    // such as a newline.
    EXPECT_NO_THROW((void)std::stoi(std::string(t->text()))) << name;
  }
  auto* list = rt::Resources::Load<rt::TextAsset>("FSFirmVersionList");
  ASSERT_TRUE(list);
  auto doc = nlohmann::json::parse(list->text(), nullptr, false);
  ASSERT_TRUE(doc.is_object());
  EXPECT_TRUE(doc["files"].is_array());
  rt::AssetBundle* manifest =
      rt::AssetBundle::LoadFromFile(rt::Application::packagePath() + "/AssetBundles/AssetBundles");
  ASSERT_TRUE(manifest);
  EXPECT_TRUE(manifest->LoadAsset<rt::AssetBundleManifest>(rt::AssetBundleManifest::kAssetPath));
}

}  // namespace
}  // namespace assetstest
