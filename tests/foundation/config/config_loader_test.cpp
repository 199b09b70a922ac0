// The loader base's path rules, patch preference, dependencies and sharing; the table loader's
// cache and empty tables; the shipped tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/config/app_setting_loader.h"
#include "foundation/config/config_loader.h"
#include "foundation/resources/resource_loader_base.h"
#include "game/modes/guide_records.h"
#include "runtime/assets/bundle_packer.h"
#include "runtime/assets/text_asset.h"
#include "runtime/engine/application.h"
#include "runtime/engine/game_object.h"
#include "runtime/render/material.h"
#include "tests/runtime/engine/engine_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

using Logs = testsupport::LogCapture;

// Smallest concrete loader: it gives the base nothing but a path prefix. Bundle paths take the
// prefix in lower case while asset paths keep its case, so "Game/Character" opens
// misc/game/character.ab but its assets are looked up under Assets/RawResources/Misc/.
class MiscLoader : public ResourceLoaderBase {
 public:
  std::string GetAssetPathPreName() override { return "Misc/"; }
};

// Builds a small package in a temporary directory for each test, so a test can delete or overlay
// bundles without affecting the next one. Tests add their loaders to host themselves, once the
// files are as they want them.
class LoaderTest : public enginetest::EngineTest {
 protected:
  // The content tree is written first, then packed, and then the application paths are pointed at
  // the result. A new bundle has to be written above the PackPackage call, or it will not be in
  // the package the loaders read.
  void SetUp() override {
    EngineTest::SetUp();
    fs::path content = root / "content";
    Write(content / "bundles" / "config.ab" / "Config" / "ConfigGeneral.asset",
          R"({"type": "ConfigGeneral", "data": {"PunchCd": 0.25, "loginSceneSpawnWeaponIds": [4, 5]}})");
    // The index passed to GetConfig becomes the file name's suffix: GetConfig<ConfigAI>("2") reads
    // ConfigAI_2. No file exists for index 1, which the caching test relies on.
    Write(content / "bundles" / "config.ab" / "Config" / "ConfigAI_2.asset",
          R"({"type": "ConfigAI", "data": {"config": {"attackStateConfig": {"beatInterval": 1.5}}}})");
    // Enum fields are given both by name and by number here, so that one drama covers both
    // spellings: trigger 6 must load as ThrowWeapon and action 35 as CreateNPC.
    Write(content / "bundles" / "config.ab" / "Config" / "GuideDrama_3.asset",
          R"({"type": "GuideDrama", "data": {"intro": "throw lesson", "GuideSteps": [
              {"triggerType": "DramaStart", "actionList": [{"actionType": "ShowThrowGuide"},
                                                           {"actionType": 35, "targetId": 2, "delay": 1.5}]},
              {"triggerType": 6, "triggerConditions": [{"key": "pos", "value": "1"}], "reportFinishEvent": "g3"}]}})");
    Write(content / "bundles" / "misc" / "game" / "character.ab" / "Misc" / "Game" / "Character" / "Character.txt",
          "packaged");
    // This dependency and the one shared.ab declares further down form a loop on purpose:
    // character needs shared, and shared needs character.
    Write(content / "bundles" / "misc" / "game" / "character.ab" / "bundle.json", R"({"dependencies": ["shared.ab"]})");
    Write(content / "bundles" / "shared.ab" / "Shared.txt", "shared");
    // The table holds a reference, bundle plus asset path, and not the material itself. Key 2 is
    // the one entry, so key 1 can serve as the unknown key.
    Write(content / "bundles" / "config.ab" / "Config" / "ConfigPlayerMaterial.asset",
          R"({"type": "ConfigPlayerMaterial", "data": {"m_Materials": {"m_KVList": [
              {"m_Key": 2, "m_Value": {"bundle": "mats.ab", "path": "Assets/RawResources/Red.mat"}}]}}})");
    Write(content / "bundles" / "mats.ab" / "Red.mat", R"({"shader": "Sprites/Default", "color": [1, 0, 0, 1]})");
    Write(content / "bundles" / "appsetting.ab" / "appsetting" / "ConfigApp.asset",
          R"({"type": "ConfigApp", "data": {"useDebugMode": true}})");
    Write(content / "bundles" / "shared.ab" / "bundle.json", R"({"dependencies": ["misc/game/character.ab"]})");
    std::string error;
    // A fatal failure in SetUp makes gtest skip the test body, so a packing error is reported once
    // here instead of as a string of missing bundles.
    ASSERT_TRUE(rt::BundlePacker::PackPackage(content, root / "package", &error)) << error;
    rt::Application::SetPackagePath((root / "package").string());
    rt::Application::SetPersistentDataPath((root / "persist").string());
    // The persistent directory starts empty, so bundles come from the package until a test puts a
    // patch copy here.
    fs::create_directories(root / "persist");
    host = rt::GameObject::Create("ResourcesMgr");
  }
  // Binary mode keeps the bytes as given on every platform. The stream is a temporary, so it is
  // flushed and closed at the end of the statement and the file is complete before the packer
  // reads it.
  static void Write(const fs::path& p, std::string_view text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
  testsupport::TempDir root{"cfgload"};

  rt::GameObject* host = nullptr;
};

TEST_F(LoaderTest, PathRulesUsePrefixLowerCaseAndAssetRoot) {
  auto* misc = host->AddComponent<MiscLoader>();
  // "Misc/" and "Game/Character" are joined, lower-cased and given the .ab ending; the raw form
  // below differs in leaving the ending off.
  EXPECT_EQ(misc->GetRelativePath("Game/Character"), "AssetBundles/misc/game/character.ab");
  EXPECT_EQ(misc->GetRelativePathRaw("Game/Character"), "AssetBundles/misc/game/character");
  auto* text = misc->Load<rt::TextAsset>("Game/Character", "Game/Character/Character.txt");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text(), "packaged");
  // The manifest's dependencies came first, and the cycle back to the character bundle ended.
  EXPECT_TRUE(rt::AssetBundle::FindLoaded("shared.ab"));
  // The two are the character bundle and shared.ab. Each is counted once although they name each
  // other as dependencies.
  EXPECT_EQ(misc->cachedBundleCount(), 2u);
}

TEST_F(LoaderTest, PatchCopyIsPreferredAndFailuresLogUnlessIgnored) {
  // A patch copy of the character bundle with other text.
  fs::path patchContent = root / "patch_content";
  // Same bundle and asset path as in the package, so the text is the one thing that tells which
  // copy was opened.
  Write(patchContent / "bundles" / "misc" / "game" / "character.ab" / "Misc" / "Game" / "Character" / "Character.txt",
        "patched");
  std::string error;
  ASSERT_TRUE(rt::BundlePacker::PackPackage(patchContent, root / "patch_pkg", &error)) << error;
  // Patch3 repeats the package's layout below it. Just this one bundle is copied there, so a patch
  // directory need not hold a full package.
  fs::create_directories(root / "persist" / "Patch3" / "AssetBundles" / "misc" / "game");
  fs::copy_file(root / "patch_pkg" / "AssetBundles" / "misc" / "game" / "character.ab",
                root / "persist" / "Patch3" / "AssetBundles" / "misc" / "game" / "character.ab");
  auto* misc = host->AddComponent<MiscLoader>();
  auto* text = misc->Load<rt::TextAsset>("Game/Character", "Game/Character/Character.txt");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text(), "patched");

  // The two failures are worded differently: a missing bundle is logged by the name the caller
  // passed, a missing asset by its full path with root and prefix.
  Logs logs;
  EXPECT_FALSE(misc->Load<rt::TextAsset>("Game/Nothing", "x.txt"));
  EXPECT_FALSE(misc->Load<rt::TextAsset>("Game/Character", "Game/Character/None.txt"));
  EXPECT_EQ(logs.Errors(),
            (std::vector<std::string>{"can not find ab Game/Nothing",
                                      "can not find asset Assets/RawResources/Misc/Game/Character/None.txt"}));
  // With the last argument true the same two requests still return null but log nothing.
  Logs quiet;
  EXPECT_FALSE(misc->Load<rt::TextAsset>("Game/Nothing", "x.txt", true));
  EXPECT_FALSE(misc->Load<rt::TextAsset>("Game/Character", "Game/Character/None.txt", true));
  EXPECT_TRUE(quiet.Errors().empty());
}

// A refused name is an error even when the caller asked for missing files to be ignored, which is
// why true is passed here. The names cover a leading "..", a ".." further in, and a backslash.
TEST_F(LoaderTest, UnsafeBundleNamesAreRefused) {
  auto* misc = host->AddComponent<MiscLoader>();
  for (const char* name : {"../../etc/passwd", "a/../../b", "x\\y"}) {
    // Declared inside the loop so that each name is checked against its own count of one error.
    Logs logs;
    EXPECT_FALSE(misc->Load<rt::TextAsset>(name, "x.txt", true)) << name;
    ASSERT_EQ(logs.Errors().size(), 1u) << name;
    EXPECT_NE(logs.Errors()[0].find("refusing bundle path"), std::string::npos);
  }
}

// A bundle file is open once for the whole process, and the loader that opened it is the one that
// closes it. A second loader gets the same pointer but no right to close.
TEST_F(LoaderTest, LoadersShareBundleFilesAndRemoveOnlyTheirOwn) {
  auto* first = host->AddComponent<MiscLoader>();
  auto* second = host->AddComponent<MiscLoader>();
  // GetAssetBundle takes the finished relative path, so neither the prefix nor lower-casing is
  // applied.
  rt::AssetBundle* a = first->GetAssetBundle("AssetBundles/shared.ab");
  ASSERT_TRUE(a);
  EXPECT_EQ(second->GetAssetBundle("AssetBundles/shared.ab"), a);
  second->RemoveAllAssetbundles(true);
  EXPECT_TRUE(rt::AssetBundle::FindLoaded("shared.ab"));  // not the second's to close
  // The bundle is closed with false as well as it would be with true; what decides is that this
  // loader opened it.
  first->RemoveAllAssetbundles(false);
  EXPECT_FALSE(rt::AssetBundle::FindLoaded("shared.ab"));
  // A later request opens the file again.
  EXPECT_TRUE(first->GetAssetBundle("AssetBundles/shared.ab"));
  // Destroying the loader closes its bundles without a call to RemoveAllAssetbundles.
  first->Destroy();
  EXPECT_FALSE(rt::AssetBundle::FindLoaded("shared.ab"));
  EXPECT_FALSE(rt::AssetBundle::FindLoaded("AssetBundles"));  // the manifest bundle too
}

TEST_F(LoaderTest, ConfigLoaderCachesTablesAndGivesDefaultsForMissingOnes) {
  // The static accessor goes through the loader instance, so before a ConfigLoader component
  // exists it returns null and not an empty table.
  EXPECT_FALSE(ConfigLoader::ConfigGeneral());  // no loader yet
  auto* loader = host->AddComponent<ConfigLoader>();
  ASSERT_EQ(ConfigLoader::ins(), loader);

  ConfigGeneral* general = ConfigLoader::ConfigGeneral();
  ASSERT_TRUE(general);
  EXPECT_FLOAT_EQ(general->PunchCd, 0.25f);
  EXPECT_EQ(general->loginSceneSpawnWeaponIds, (rt::Array<int32_t>{4, 5}));
  // The static accessor and GetConfig share one cache, so both give the same object.
  EXPECT_EQ(loader->GetConfig<ConfigGeneral>(), general);

  // Missing: reported by the base loader and by the table loader, once; the empty table is cached.
  Logs logs;
  // There is no ConfigShield file in the package, so 10, 4 and 100 are the defaults of the type
  // itself.
  ConfigShield* shield = loader->GetConfig<ConfigShield>();
  ASSERT_TRUE(shield);
  EXPECT_FLOAT_EQ(shield->_ShieldCd, 10);
  EXPECT_FLOAT_EQ(shield->_ShieldTime, 4);
  EXPECT_EQ(shield->_ShieldHp, 100);
  // The second request must be answered from the cache: had it searched again, the exact list of
  // two errors below would have grown.
  EXPECT_EQ(loader->GetConfig<ConfigShield>(), shield);
  EXPECT_EQ(logs.Errors(), (std::vector<std::string>{"can not find asset Assets/RawResources/Config/ConfigShield.asset",
                                                     "ConfigLoader can not find Config/ConfigShield.asset"}));

  // Indexed tables are cached per index; an unknown index gives an empty table.
  ConfigAI* ai2 = loader->GetConfig<ConfigAI>("2");
  // Asked for after index 2 so that its error is the last one logged; the capture still holds the
  // two shield lines, hence back() below.
  ConfigAI* ai1 = loader->GetConfig<ConfigAI>("1");
  ASSERT_TRUE(ai1 && ai2);
  EXPECT_NE(ai1, ai2);
  EXPECT_FLOAT_EQ(ai2->config.attackStateConfig.beatInterval, 1.5f);
  EXPECT_FLOAT_EQ(ai1->config.attackStateConfig.beatInterval, 0);
  EXPECT_EQ(loader->GetConfig<ConfigAI>("2"), ai2);
  EXPECT_EQ(logs.Errors().back(), "ConfigLoader can not find Config/ConfigAI_1.asset");

  // A name that is no table type.
  EXPECT_FALSE(loader->GetConfig("TextAsset"));
  // Null, in contrast to a table type whose file is missing, which gives an empty table. Callers
  // that pass a type by name must therefore check the result.
  EXPECT_FALSE(loader->GetConfig("NoSuchTable"));
}

TEST_F(LoaderTest, TutorialDramasLoadByIdWithTheirSteps) {
  auto* loader = host->AddComponent<ConfigLoader>();
  GuideDrama* drama = loader->GetConfig<GuideDrama>("3");
  ASSERT_TRUE(drama);
  EXPECT_EQ(drama->intro, "throw lesson");
  ASSERT_EQ(drama->GuideSteps.size(), 2u);
  const GuideStep& first = drama->GuideSteps[0];
  EXPECT_EQ(first.triggerType, GuideTriggerType::DramaStart);
  ASSERT_EQ(first.actionList.size(), 2u);
  EXPECT_EQ(first.actionList[0].actionType, GuideActionType::ShowThrowGuide);
  // The first action gives neither targetId nor delay, so both read -1. Zero would not do as the
  // sign of "not set" if it is also a usable value.
  EXPECT_EQ(first.actionList[0].targetId, -1);
  EXPECT_FLOAT_EQ(first.actionList[0].delay, -1);
  EXPECT_EQ(first.actionList[1].actionType, GuideActionType::CreateNPC);
  EXPECT_EQ(first.actionList[1].targetId, 2);
  const GuideStep& second = drama->GuideSteps[1];
  EXPECT_EQ(second.triggerType, GuideTriggerType::ThrowWeapon);
  ASSERT_EQ(second.triggerConditions.size(), 1u);
  EXPECT_EQ(second.triggerConditions[0].key, "pos");
  EXPECT_EQ(second.reportFinishEvent, "g3");
  // Progress fields are not in the JSON; they start at step 0, unfinished.
  EXPECT_EQ(drama->curStepId, 0);
  EXPECT_FALSE(drama->isFinish);
  // An unknown drama is an empty table.
  Logs logs;
  GuideDrama* none = loader->GetConfig<GuideDrama>("99");
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->GuideSteps.empty());
}

TEST_F(LoaderTest, MissingConfigBundleIsReportedAndStillGivesEmptyTables) {
  // Removed after packing and before the loader is added, so the loader meets a package that lacks
  // the bundle from the start.
  fs::remove(root / "package" / "AssetBundles" / "config.ab");
  auto* loader = host->AddComponent<ConfigLoader>();
  Logs logs;
  ConfigWeaponAimer* aimer = loader->GetConfig<ConfigWeaponAimer>();
  ASSERT_TRUE(aimer);
  EXPECT_TRUE(aimer->weaponIndex.empty());
  // With the whole bundle gone the base loader reports the bundle and not the asset; the table
  // loader's own line is the same as for a single missing table.
  EXPECT_EQ(logs.Errors(), (std::vector<std::string>{"can not find ab config",
                                                     "ConfigLoader can not find Config/ConfigWeaponAimer.asset"}));
}

TEST_F(LoaderTest, MaterialTableResolvesItsMaterials) {
  auto* loader = host->AddComponent<ConfigLoader>();
  auto* mats = host->AddComponent<MiscLoader>();
  // The bundle with the material is opened here by another loader, before the table is read, and
  // its pointer is kept for the comparison below.
  rt::AssetBundle* matBundle = mats->GetAssetBundle("AssetBundles/mats.ab");
  ASSERT_TRUE(matBundle);
  auto* table = loader->GetConfig<ConfigPlayerMaterial>();
  ASSERT_TRUE(table);
  rt::Material* red = table->GetMaterial(2);
  ASSERT_TRUE(red);
  // Same object, not an equal copy: the table's reference and a direct load from the bundle must
  // lead to one material.
  EXPECT_EQ(red, matBundle->LoadAsset<rt::Material>("Assets/RawResources/Red.mat"));
  EXPECT_FALSE(table->GetMaterial(1));
}

// Unlike ConfigLoader, this loader returns null when its file is missing, so a caller can tell
// absent settings from default ones.
TEST_F(LoaderTest, AppSettingsLoadOnUseAndAreNotMadeUpWhenMissing) {
  auto* loader = host->AddComponent<AppSettingLoader>();
  EXPECT_EQ(AppSettingLoader::ins(), loader);
  ConfigApp* app = loader->setting();
  ASSERT_TRUE(app);
  EXPECT_TRUE(app->useDebugMode);
  EXPECT_EQ(loader->setting(), app);
  // The first loader has to go before the bundle is deleted, since it already holds the loaded
  // settings. Destroying it also clears ins().
  loader->Destroy();
  EXPECT_FALSE(AppSettingLoader::ins());
  fs::remove(root / "package" / "AssetBundles" / "appsetting.ab");
  auto* again = host->AddComponent<AppSettingLoader>();
  Logs logs;
  EXPECT_FALSE(again->setting());
  EXPECT_EQ(logs.Errors(), (std::vector<std::string>{"can not find ab appsetting"}));
}

// The tables shipped in content/ load as they are.
class ShippedTablesTest : public enginetest::EngineTest {};

// No package is built here: the fixture's own setup decides where the tables come from, so the
// checks are limited to a few values and to a clean log.
TEST_F(ShippedTablesTest, ShippedTablesLoadWithoutErrors) {
  auto* loader = rt::GameObject::Create("ResourcesMgr")->AddComponent<ConfigLoader>();
  Logs logs;
  ConfigShield* shield = loader->GetConfig<ConfigShield>();
  ConfigGeneral* general = loader->GetConfig<ConfigGeneral>();
  ConfigWeaponAimer* aimer = loader->GetConfig<ConfigWeaponAimer>();
  ASSERT_TRUE(shield && general && aimer);
  // The streamed message is evaluated only when the check fails, that is when there is at least
  // one error, so index 0 exists.
  EXPECT_TRUE(logs.Errors().empty()) << logs.Errors()[0];
  EXPECT_EQ(shield->_ShieldHp, 100);
  EXPECT_GT(general->PunchCd, 0);
  EXPECT_FALSE(aimer->weaponIndex.empty());
}

TEST(ConfigTableHelpers, LookupsKeepToTheirRanges) {
  rt::Statics::ResetAll();
  auto* aimer = rt::DataAsset::CreateInstance<ConfigWeaponAimer>();
  // Weapon ids count from 1: id 1 reads entry 0 (true), id 2 entry 1 (false), id 3 entry 2 (true).
  // Ids 0, -1 and 4 fall outside the list and give false.
  aimer->weaponIndex = {true, false, true};
  const std::vector<std::pair<int, bool>> aims = {{0, false}, {-1, false}, {1, true},
                                                  {2, false}, {3, true},   {4, false}};
  for (auto [i, has] : aims) EXPECT_EQ(aimer->HasWeapon(i), has) << i;

  auto* tags = rt::DataAsset::CreateInstance<ConfigTagColor>();
  // With one colour, index 0 is the whole valid range; 1 and -1 both fall back to half grey.
  tags->m_tagColors = {rt::Color::red};
  EXPECT_EQ(tags->GetColor(0), rt::Color::red);
  EXPECT_EQ(tags->GetColor(1), rt::Color(0.5f, 0.5f, 0.5f, 1));
  EXPECT_EQ(tags->GetColor(-1), rt::Color(0.5f, 0.5f, 0.5f, 1));  // guarded: tables are downloaded

  auto* scenes = rt::DataAsset::CreateInstance<ConfigScene>();
  // "Battle" appears under 2 and 3 to show both directions: by name the later index 3 is returned,
  // while by index each row keeps its own name.
  scenes->scenes = {{1, "GameLogin"}, {2, "Battle"}, {3, "Battle"}};
  EXPECT_EQ(scenes->GetSceneIndex("Battle"), 3);  // a later entry overwrites
  EXPECT_EQ(scenes->GetSceneIndex("Nope"), -1);
  ASSERT_TRUE(scenes->GetSceneName(2));
  EXPECT_EQ(*scenes->GetSceneName(2), "Battle");
  EXPECT_FALSE(scenes->GetSceneName(9));

  auto* round = rt::DataAsset::CreateInstance<ConfigRoundText>();
  EXPECT_EQ(round->Gen(), "");  // guarded: an empty list
  round->texts = {"only"};
  // A single entry makes the draw predictable.
  EXPECT_EQ(round->Gen(), "only");

  EXPECT_EQ(rt::DataAsset::CreateInstance<ConfigExample>()->y, 2);
}

TEST(RandomLevelListTest, DrawAndInitCheck) {
  rt::Statics::ResetAll();
  EXPECT_EQ(RandomLevelList::total, 0);
  EXPECT_EQ(RandomLevelList::GenRandom(), 3);  // r = 0 before Init
  Logs logs;
  RandomLevelList::Init(92);
  EXPECT_TRUE(logs.Errors().empty());
  EXPECT_EQ(RandomLevelList::total, 22400);
  // The table has 184 numbers, twice the 92 levels accepted above, so 90 does not match and is
  // reported.
  RandomLevelList::Init(90);
  ASSERT_EQ(logs.Errors().size(), 1u);
  EXPECT_EQ(logs.Errors()[0],
            " error of random level datas  check config table in RandomLevelList  level_num=90  data.length=184");
  // Runs after the mismatched Init, so draws must stay within 3 to 91 even then.
  for (int i = 0; i < 200; ++i) {
    int level = RandomLevelList::GenRandom();
    EXPECT_GE(level, 3);
    EXPECT_LE(level, 91);
  }
}

}  // namespace
