// The client on a damaged package: the run stops before the fight with one line naming the file
// and the reason, and exits 1; nothing runs on broken data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "characters/body/character_builder.h"
#include "runtime/assets/bundle_archive.h"
#include "runtime/engine/file_io.h"
#include "runtime/engine/record_json.h"
#include "tests/e2e/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The whole path must match the bundle's entry, since ReplaceAsset compares paths exactly; the
// expected lines name the same map only from "Maps/" on.
constexpr const char* kMap = "Assets/RawResources/Maps/flat_arena.json";

// Returns void because ASSERT_TRUE needs that. A failed write only leaves this function, so a
// caller has to look for the fatal failure itself.
void WriteBytes(const fs::path& file, const std::vector<uint8_t>& bytes) {
  ASSERT_TRUE(rt::WriteFileAtomically(file.string(),
                                      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
}

// Rewrites bundle `file` with asset `path` holding `text` and everything else as it was.
void ReplaceAsset(const fs::path& file, const std::string& path, const std::string& text) {
  auto archive = rt::BundleArchive::OpenFile(file.string());
  ASSERT_TRUE(archive);
  rt::BundleWriter w(archive->name());
  // The new writer starts with nothing but the name, so the dependencies have to be carried over
  // by hand.
  for (const std::string& d : archive->dependencies()) w.AddDependency(d);
  bool found = false;
  for (int i = 0; i < int(archive->assets().size()); ++i) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(archive->Read(i, bytes));
    if (archive->assets()[size_t(i)].path == path) {
      // Only the bytes are swapped. The entry passed to AddAsset below is still the one read from
      // the old bundle, and the order of the assets is kept.
      bytes.assign(text.begin(), text.end());
      found = true;
    }
    w.AddAsset(archive->assets()[size_t(i)], std::move(bytes));
  }
  // Without this check a wrong path would repack the bundle unchanged, and the case would run on a
  // good package.
  ASSERT_TRUE(found) << path << " in " << file;
  std::string error;
  const std::vector<uint8_t> out = w.Finish(&error);
  // An empty result is how a failed Finish shows. The file is written only after this, so a
  // failure up to here leaves the bundle as it was.
  ASSERT_FALSE(out.empty()) << error;
  WriteBytes(file, out);
}

// The shipped template's document.
rt::Json ShippedTemplate(const fs::path& package) {
  auto archive = rt::BundleArchive::OpenFile((package / "AssetBundles" / CharacterBuilder::kBundle).string());
  std::vector<uint8_t> bytes;
  rt::Json doc;
  std::string error;
  // If the bundle does not open or the asset cannot be read, the document stays null; the caller
  // checks for an object before using it.
  if (archive && archive->Read(archive->IndexOf(CharacterBuilder::kAsset), bytes))
    rt::ParseJson(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), doc, error);
  return doc;
}

// The fixed seed gives the same bytes on every run, so a failure can be repeated. Each byte is the
// low eight bits of one draw, which makes Noise(3000) the first 3000 bytes of Noise(5000).
std::vector<uint8_t> Noise(size_t n) {
  std::mt19937 random(11);
  std::vector<uint8_t> bytes(n);
  for (uint8_t& b : bytes) b = uint8_t(random());
  return bytes;
}

TEST(BadPackages, ADamagedPackageStopsTheRunBeforeTheFightWithOneLine) {
  // An unset or empty variable fails the test instead of skipping it.
  const char* shipped = std::getenv("RT_PACKAGE_DIR");
  ASSERT_TRUE(shipped && *shipped);
  struct Case {
    const char* what;
    // Gets the root of the case's own copy, so the shipped package is never touched.
    std::function<void(const fs::path&)> damage;
    // The one line, with the package folder where "PKG" stands.
    std::string line;
  };
  // Put before each case's line when comparing, so the table holds only the part that differs.
  const std::string kUsed = "client: the package cannot be used: ";
  // A line ending in a space is matched as a prefix: the map cut short ends at "refused: " because
  // more text follows there. Any other line must be the whole output.
  const Case cases[] = {
      {"an empty map file in a valid bundle",
       [](const fs::path& p) { ReplaceAsset(p / "AssetBundles" / "maps.ab", kMap, ""); },
       "map flat_arena (Maps/flat_arena.json in PKG/AssetBundles/maps.ab): the document is empty"},
      {"a map file holding {}", [](const fs::path& p) { ReplaceAsset(p / "AssetBundles" / "maps.ab", kMap, "{}"); },
       "map flat_arena (Maps/flat_arena.json in PKG/AssetBundles/maps.ab): 0 start points; the fight needs 4"},
      {"a map file cut short",
       [](const fs::path& p) { ReplaceAsset(p / "AssetBundles" / "maps.ab", kMap, R"({"name": "Flat)"); },
       "map flat_arena (Maps/flat_arena.json in PKG/AssetBundles/maps.ab): Map document refused: "},
      {"another map damaged",
       [](const fs::path& p) {
         // The flat_arena map stays intact here, so one damaged map among good ones is enough to
         // stop the run.
         ReplaceAsset(p / "AssetBundles" / "maps.ab", "Assets/RawResources/Maps/platforms.json", "");
       },
       "map platforms (Maps/platforms.json in PKG/AssetBundles/maps.ab): the document is empty"},
      {"an empty package folder",
       [](const fs::path& p) {
         // remove_all deletes the folder itself too. Unless it is made again, the client would
         // report a missing package folder instead of a missing resources.bundle.
         fs::remove_all(p);
         fs::create_directories(p);
       },
       "Unable to open bundle file PKG/resources.bundle: No such file or directory"},
      {"random bytes for resources.bundle", [](const fs::path& p) { WriteBytes(p / "resources.bundle", Noise(5000)); },
       "Unable to open bundle PKG/resources.bundle: not a bundle archive (Not a zip archive)"},
      {"random bytes for a weapon bundle",
       [](const fs::path& p) { WriteBytes(p / "AssetBundles" / "weapons" / "effects.ab", Noise(3000)); },
       "Unable to open bundle PKG/AssetBundles/weapons/effects.ab: not a bundle archive (Not a zip archive)"},
      {"a bundle the manifest lists is missing",
       [](const fs::path& p) { fs::remove(p / "AssetBundles" / "weapons" / "effects.ab"); },
       "Unable to open bundle file PKG/AssetBundles/weapons/effects.ab: No such file or directory"},
      {"no manifest", [](const fs::path& p) { fs::remove(p / "AssetBundles" / "AssetBundles"); },
       "Unable to open bundle file PKG/AssetBundles/AssetBundles: No such file or directory"},
      {"a folder in place of the character bundle",
       [](const fs::path& p) {
         // The file has to go first, because a directory cannot be created where a file of that
         // name stands.
         const fs::path bundle = p / "AssetBundles" / CharacterBuilder::kBundle;
         fs::remove(bundle);
         fs::create_directories(bundle);
       },
       std::string("Unable to open bundle file PKG/AssetBundles/") + CharacterBuilder::kBundle +
           ": a folder, not a file"},
      // About 700 bytes once packed: the nesting is all brackets.
      {"a template nested a hundred thousand deep",
       [](const fs::path& p) {
         // The brackets balance, so the text is well-formed JSON and only its depth is at fault:
         // 100000 arrays inside the outer object and its list, against a limit of 512.
         ReplaceAsset(p / "AssetBundles" / CharacterBuilder::kBundle, CharacterBuilder::kAsset,
                      R"({"objects":[)" + std::string(100000, '[') + std::string(100000, ']') + "]}");
       },
       std::string("Cannot load template '") + CharacterBuilder::kAsset + "' from PKG/AssetBundles/" +
           CharacterBuilder::kBundle + ": nested deeper than 512 levels"},
      {"a template without bodies",
       [](const fs::path& p) {
         rt::Json doc = ShippedTemplate(p);
         // Stops a template that could not be read from being edited and written back as if it
         // were the shipped one.
         ASSERT_TRUE(doc.is_object());
         // The list is emptied rather than removed, which is why the expected refusal counts 0
         // bodies. Only the first object's components are searched.
         for (rt::Json& c : doc["objects"][0]["components"])
           if (c["type"] == "PlayerRigidbodiesRoot") c["data"]["rigidies"] = rt::Json::array();
         ReplaceAsset(p / "AssetBundles" / CharacterBuilder::kBundle, CharacterBuilder::kAsset, doc.dump());
       },
       std::string("Character template ") + CharacterBuilder::kAsset + " in " + CharacterBuilder::kBundle +
           " refused: its body list holds 0 bodies, not the fourteen (H, N, AL, EL, HL, AR, ER, HR, T, Hip, LL, KL, "
           "LR, KR)"},
  };
  // Each case starts from a fresh copy, so one case's damage cannot cause the next one's message.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const testsupport::TempDir dir("bad_package");
    const fs::path package = dir / "package";
    fs::copy(shipped, package, fs::copy_options::recursive);
    c.damage(package);
    // An ASSERT inside a damage function returns only from that function. Without this check the
    // client would run on a package that was not damaged as meant; leaving here also skips the
    // remaining cases.
    if (testing::Test::HasFatalFailure()) return;
    const e2etest::Result r =
        e2etest::RunProgram({CLIENT_BINARY, "--frames", "600", "--package-dir", package.string()});
    EXPECT_EQ(r.exitCode, 1) << r.output;
    std::string line = c.line;
    // The path put in is the same string the client gets as --package-dir, so
    // "PKG/resources.bundle" becomes the name the client prints. The 3 is the length of "PKG".
    for (size_t at; (at = line.find("PKG")) != std::string::npos;) line.replace(at, 3, package.string());
    // One line, and nothing before it: no frame ran.
    if (line.back() == ' ')
      EXPECT_EQ(r.output.rfind(kUsed + line, 0), 0u) << r.output;
    else
      EXPECT_EQ(r.output, kUsed + line + "\n");
    // For a prefix match this is what rules out further lines; for an exact match it already
    // follows.
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
  }
}

// The same copy, undamaged, runs: the damage above is what stopped those runs.
TEST(BadPackages, AnUndamagedCopyRuns) {
  const char* shipped = std::getenv("RT_PACKAGE_DIR");
  ASSERT_TRUE(shipped && *shipped);
  // The copy is made just as in the damage test, so a fault in the copying itself would show up
  // here.
  const testsupport::TempDir dir("bad_package");
  const fs::path package = dir / "package";
  fs::copy(shipped, package, fs::copy_options::recursive);
  const e2etest::Result r = e2etest::RunProgram({CLIENT_BINARY, "--frames", "30", "--package-dir", package.string()});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  // 30 frames in 0.50 s is 60 frames a second. Neither scene nor seed is on the command line, so
  // the line also pins their defaults. It is searched for, since other output may surround it.
  EXPECT_NE(r.output.find("client: scene 'Practice', seed 1, 30 frames, 0.50 s game time, 0 errors\n"),
            std::string::npos)
      << r.output;
}

TEST(BadPackages, AMissingOrMisplacedPackageFolderSaysWhereItLooked) {
  const testsupport::TempDir dir("bad_package");
  // Never created, so the client is given a path that does not exist inside a folder that does.
  const fs::path missing = dir / "nowhere";
  e2etest::Result r = e2etest::RunProgram({CLIENT_BINARY, "--frames", "3", "--package-dir", missing.string()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.output, "client: the package folder " + missing.string() + " (--package-dir) does not exist\n");
  const fs::path file = dir / "resources.bundle";
  // The unnamed stream closes at the end of this statement, so the file is complete before the
  // client starts.
  std::ofstream(file) << "x";
  // A path that exists but is a file gets its own message, distinct from the one for a missing
  // folder.
  r = e2etest::RunProgram({CLIENT_BINARY, "--frames", "3", "--package-dir", file.string()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.output, "client: the package folder " + file.string() + " (--package-dir) is not a folder\n");
}

}  // namespace
