// The client on a damaged or missing package: one clear error line and an orderly exit, no crash.
#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <nlohmann/json.hpp>

#include "characters/body/character_builder.h"
#include "runtime/assets/bundle_archive.h"
#include "runtime/engine/file_io.h"
#include "runtime/engine/record_json.h"
#include "tests/apps/client/run_client.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using clienttest::RunClient;

// A copy of the built package whose character bundle holds `prefab` as its template.
class DamagedPackage : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* package = std::getenv("RT_PACKAGE_DIR");
    ASSERT_TRUE(package && *package);
    source = package;
    fs::copy(source, dir, fs::copy_options::recursive);
  }
  // The shipped template's document, as the package holds it.
  rt::Json ShippedTemplate() {
    auto archive = rt::BundleArchive::OpenFile((source / "AssetBundles" / CharacterBuilder::kBundle).string());
    std::vector<uint8_t> bytes;
    rt::Json doc;
    std::string error;
    if (!archive || !archive->Read(archive->IndexOf(CharacterBuilder::kAsset), bytes)) return doc;
    rt::ParseJson(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), doc, error);
    return doc;
  }
  void ReplaceTemplate(const std::string& prefab) {
    rt::BundleWriter w(CharacterBuilder::kBundle);
    w.AddAsset({CharacterBuilder::kAsset, "template", {}}, std::vector<uint8_t>(prefab.begin(), prefab.end()));
    std::string error;
    std::vector<uint8_t> bytes = w.Finish(&error);
    ASSERT_FALSE(bytes.empty()) << error;
    ASSERT_TRUE(rt::WriteFileAtomically((dir / "AssetBundles" / CharacterBuilder::kBundle).string(),
                                        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
  }
  // The lines the client logged as errors.
  static std::vector<std::string> ErrorLines(const std::string& output) {
    std::vector<std::string> out;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
      if (line.rfind("[Error]", 0) == 0 || line.rfind("[Exception]", 0) == 0) out.push_back(line);
    return out;
  }
  fs::path source;
  testsupport::TempDir dir{"client_damaged"};
};

TEST_F(DamagedPackage, ATemplateNestedAHundredThousandDeepIsOneErrorLine) {
  // About 700 bytes once packed: the nesting is all brackets.
  ReplaceTemplate(R"({"objects":[)" + std::string(100000, '[') + std::string(100000, ']') + "]}");
  ASSERT_LT(fs::file_size(dir / "AssetBundles" / CharacterBuilder::kBundle), 2000u);
  auto r = RunClient("--frames 30 --package-dir '" + dir.string() + "'");
  EXPECT_EQ(r.exitCode, 1) << r.output;
  auto errors = ErrorLines(r.output);
  ASSERT_EQ(errors.size(), 1u) << r.output;
  EXPECT_THAT(errors[0], ::testing::HasSubstr(std::string("Cannot load template '") + CharacterBuilder::kAsset));
  EXPECT_THAT(errors[0], ::testing::HasSubstr("nested deeper than 512 levels"));
  // No fighter can be made, so the fight ends at once; the client still reports it.
  EXPECT_THAT(r.output, ::testing::HasSubstr("practice: nobody is left"));
}

TEST_F(DamagedPackage, ATemplateWithoutBodiesIsOneErrorLine) {
  rt::Json doc = ShippedTemplate();
  ASSERT_TRUE(doc.is_object());
  for (rt::Json& c : doc["objects"][0]["components"])
    if (c["type"] == "PlayerRigidbodiesRoot") c["data"]["rigidies"] = rt::Json::array();
  ReplaceTemplate(doc.dump());
  auto r = RunClient("--frames 30 --package-dir '" + dir.string() + "'");
  EXPECT_EQ(r.exitCode, 1) << r.output;
  auto errors = ErrorLines(r.output);
  ASSERT_EQ(errors.size(), 1u) << r.output;
  EXPECT_THAT(errors[0], ::testing::HasSubstr("refused: its body list holds 0 bodies, not the fourteen"));
  // No fighter can be made, so the fight ends at once; the client still reports it.
  EXPECT_THAT(r.output, ::testing::HasSubstr("practice: nobody is left"));
}

TEST_F(DamagedPackage, AMissingOrMisplacedPackageFolderSaysWhereItLooked) {
  const fs::path missing = dir / "nowhere";
  auto r = RunClient("--frames 3 --package-dir '" + missing.string() + "'");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.output, "client: the package folder " + missing.string() + " (--package-dir) does not exist\n");

  const fs::path file = dir / "resources.bundle";
  r = RunClient("--frames 3 --package-dir '" + file.string() + "'");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.output, "client: the package folder " + file.string() + " (--package-dir) is not a folder\n");
}

TEST_F(DamagedPackage, AFolderInPlaceOfABundleSaysSo) {
  const fs::path bundle = dir / "AssetBundles" / CharacterBuilder::kBundle;
  fs::remove(bundle);
  fs::create_directories(bundle);
  auto r = RunClient("--frames 3 --package-dir '" + dir.string() + "'");
  EXPECT_EQ(r.exitCode, 1);
  auto errors = ErrorLines(r.output);
  ASSERT_FALSE(errors.empty()) << r.output;
  EXPECT_EQ(errors[0], "[Error] Unable to open bundle file " + bundle.string() + ": a folder, not a file");
}

}  // namespace
