/*
 * Checks how device memory picks a performance tier, how marker components react to it, and how
 * DevConfig's values are defaulted, overridden, read from built-in text assets and reached from
 * scripts. DevConfig keeps its state in statics, so one test's writes would leak into the next;
 * the tests outside the engine fixture therefore start with rt::Statics::ResetAll. The text asset
 * tests go further and pack a new package for each case, because values once found are cached.
 */
#include <gmock/gmock.h>

#include "app/resources/resources_mgr.h"
#include "foundation/config/dev_config.h"
#include "foundation/config/usage_markers.h"
#include "game/core/game_sharing_data.h"
#include "tests/runtime/engine/engine_fixture.h"
#include "tests/support/temp_dir.h"

using enginetest::EngineTest;

namespace {

TEST_F(EngineTest, DeviceTierThroughTheResourcesManager) {
  // The rows sit on the borders: 2049 MB is still the low tier and 2050 is not, 2999 is normal and
  // 3000 is the high tier. Zero and negative sizes count as normal, not as low, so a device that
  // reports no size is not cut down.
  struct Case {
    int mb, tier;
    const char* line;
  } cases[] = {{0, 1, "Client Performance level= Normal 1"},       {2049, 0, "Client Performance level= Tie 0"},
               {2050, 1, "Client Performance level= Normal 1"},    {2999, 1, "Client Performance level= Normal 1"},
               {3000, 2, "Client Performance level= CacheMore 2"}, {-5, 1, "Client Performance level= Normal 1"}};
  for (const Case& c : cases) {
    std::vector<std::string> logs;
    int token =
        rt::LogEvents::AddGameThread([&](const std::string& m, const std::string&, rt::LogType) { logs.push_back(m); });
    // The size must be set before the component is added, because adding ResourcesMgr is what
    // applies the tier.
    rt::SystemInfo::SetSystemMemorySize(c.mb);
    auto* go = rt::GameObject::Create("ResourcesMgr");
    go->AddComponent<ResourcesMgr>();
    SCOPED_TRACE(c.mb);
    EXPECT_EQ(int(DevConfig::MemoryUseageType), c.tier);
    EXPECT_EQ(int(DevConfig::CpuUseageType), c.tier);
    EXPECT_EQ(rt::QualitySettings::GetQualityLevel(), c.tier);
    // Contains, since the manager may log other lines as well.
    EXPECT_THAT(logs, ::testing::Contains(c.line));
    EXPECT_EQ(DevConfig::MemoryOrCpuUseageTypeIsTie(), c.tier == 0);
    rt::LogEvents::Remove(token);
    // Destroyed at once so that the next row starts with a fresh manager instead of a second one
    // beside it.
    rt::Object::DestroyImmediate(go);
  }
}

TEST_F(EngineTest, TieMarkerRemovesItsObjectOnLowEndDevicesOnly) {
  DevConfig::ApplyDeviceTier(1024);
  // A Ref tests false once its object is destroyed, which lets the test ask about an object that
  // may be gone.
  rt::Ref<rt::GameObject> low = rt::GameObject::Create("fx");
  low->AddComponent<DestroyWhenUseageTie>();
  // The tier is raised before any frame has run, yet the first object must still vanish: the
  // marker decides by the tier in force when it is added, not by the one at the next frame.
  DevConfig::ApplyDeviceTier(4096);
  rt::Ref<rt::GameObject> high = rt::GameObject::Create("fx2");
  high->AddComponent<DestroyWhenUseageTie>();
  auto* editorOnly = rt::GameObject::Create("editor");
  editorOnly->AddComponent<DisableIfNotEditor>();
  Frames(1);
  EXPECT_FALSE(low);
  EXPECT_TRUE(high);
  // This marker switches its object off but leaves it alive, so a plain pointer will do.
  EXPECT_FALSE(editorOnly->activeSelf());
}

TEST(DevConfigTest, DefaultsScriptsOverwriteAndReset) {
  rt::Statics::ResetAll();
  EXPECT_EQ(DevConfig::Version, "1.135");
  EXPECT_EQ(DevConfig::TimeTickForRPC, 30);
  EXPECT_FLOAT_EQ(DevConfig::SyncablePlayerStatusNetSyncInterval, 0.025f);
  // -1 stands for "not looked up yet"; 0 is already a result, as the channel test below shows.
  EXPECT_EQ(DevConfig::__download_sources, -1);
  EXPECT_FALSE(DevConfig::__version__.has);
  DevConfig::TimeTickForRPC = 5;
  // Changing one element of the list checks that the reset restores its contents too, as seen
  // through GetDownloadSource.
  DevConfig::download_url[0] = "x";
  rt::Statics::ResetAll();
  EXPECT_EQ(DevConfig::TimeTickForRPC, 30);
  EXPECT_EQ(DevConfig::GetDownloadSource(), DevConfig::DefaultDownloadUrls()[0]);
}

TEST(DevConfigTest, ParkourRulesAndTeamIds) {
  rt::Statics::ResetAll();
  // Without parkour settings in the shared game data the built-in 120 and 5 apply; once set, the
  // rules' own 90 and 3 replace them.
  EXPECT_FLOAT_EQ(DevConfig::ParkourMaxRoundTime(), 120);
  EXPECT_EQ(DevConfig::ParkourRoundNum(), 5);
  auto rules = std::make_shared<GamingParkourSettings>();
  rules->OverTime = 90;
  rules->RoundNum = 3;
  GameSharingData::ins()->SetParkour(rules);
  EXPECT_FLOAT_EQ(DevConfig::ParkourMaxRoundTime(), 90);
  EXPECT_EQ(DevConfig::ParkourRoundNum(), 3);
  bool sawTwo = false, sawEleven = false;
  // Both ends of 2 to 11 are included. If the ten ids are equally likely, the chance of missing
  // one end in 2000 draws is 0.9 to the power 2000, practically nil.
  for (int i = 0; i < 2000; ++i) {
    int id = DevConfig::GetTeamId();
    ASSERT_GE(id, 2);
    ASSERT_LE(id, 11);
    sawTwo |= id == 2;
    sawEleven |= id == 11;
  }
  EXPECT_TRUE(sawTwo && sawEleven);
  rt::Application::SetSystemLanguage(rt::SystemLanguage::ChineseSimplified);
  EXPECT_EQ(DevConfig::LocalLanguage(), 0);
  rt::Application::SetSystemLanguage(rt::SystemLanguage::French);
  EXPECT_EQ(DevConfig::LocalLanguage(), 1);
}

}  // namespace

#include <filesystem>
#include <fstream>

#include "runtime/assets/bundle_packer.h"
#include "runtime/assets/resources.h"
#include "runtime/assets/text_asset.h"

namespace {

// A package whose built-in resources hold the given text assets.
class BuiltinTextTest : public EngineTest {
 protected:
  // Replaces the whole package and forgets what was cached from the last one, so it can be called
  // several times in a test.
  void Package(std::vector<std::pair<std::string, std::string>> texts) {
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "content" / "resources");
    for (auto& [name, text] : texts)
      std::ofstream(root / "content" / "resources" / (name + ".txt"), std::ios::binary) << text;
    std::string error;
    ASSERT_TRUE(rt::BundlePacker::PackPackage(root / "content", root / "package", &error)) << error;
    // The reset comes before the clock and the package path are set, since those are set again
    // here and would otherwise be at risk of being cleared.
    rt::Statics::ResetAll();
    rt::Time::SetClock(&clock);
    rt::Application::SetPackagePath((root / "package").string());
  }
  testsupport::TempDir root{"devconfig"};
};

// Only numbers above zero are cached. A missing asset and "-2" both end as platform 3, "0" and
// "abc" as 0, and the field stays unset for all four. Blanks and line breaks around a number are
// accepted, so " 4\n" is 4.
TEST_F(BuiltinTextTest, ServerTypeParsingAndCaching) {
  struct Case {
    const char* text;  // null: no asset
    int platform;
    bool cached;
  } cases[] = {{nullptr, 3, false}, {"1", 1, true},   {" 4\n", 4, true},
               {"0", 0, false},     {"-2", 3, false}, {"abc", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(missing)");
    if (c.text)
      Package({{"__SERVER_TYPE__", c.text}});
    else
      Package({{"Other", "x"}});
    EXPECT_EQ(DevConfig::_ServerPlatformLua(), c.platform);
    EXPECT_EQ(DevConfig::_server_Platform > 0, c.cached);
    // The list includes 6 although no row yields it; of the rows here, 3 and 4 make the check
    // true.
    EXPECT_EQ(DevConfig::DebugCheckTestCase1(), c.platform == 3 || c.platform == 4 || c.platform == 6);
  }
}

TEST_F(BuiltinTextTest, ChannelVersionAndFileList) {
  Package({{"Other", "x"}});
  // The caller gets 0 for a missing asset, while the field keeps its -1 so that the lookup is
  // repeated.
  EXPECT_EQ(DevConfig::_DownloadSourcesLua(), 0);
  EXPECT_EQ(DevConfig::__download_sources, -1) << "looked for again next time";
  EXPECT_EQ(DevConfig::_VERSION_(), "");
  Package({{"__DOWNLOAD_SOURCES__", "15"}, {"__VERSION__", "1.2.3\n"}});
  EXPECT_EQ(DevConfig::_DownloadSources(), DownloadSources::_TapTap);
  EXPECT_EQ(DevConfig::__download_sources, 15);
  // The version is handed on as raw text, unlike the server type, where the line break is dropped
  // in parsing.
  EXPECT_EQ(DevConfig::_VERSION_(), "1.2.3\n") << "the line break is kept";
  // The packer writes the file list; it is read anew on every call.
  auto* list = rt::Resources::Load<rt::TextAsset>("FSFirmVersionList");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(DevConfig::FSFirmVersionList(), std::string(list->text()));
}

}  // namespace

#include "runtime/engine/type_registry.h"
#include "runtime/lua/lua_stack.h"
#include "runtime/lua/lua_state.h"
#include "runtime/lua/type_binder.h"

namespace {
// Scripts and C++ must see the same storage: a write from Lua shows up in the C++ static, and
// ResetAll undoes it like any other write.
TEST(DevConfigTest, ScriptsReadAndOverwriteFieldsByName) {
  rt::Statics::ResetAll();
  const rt::TypeInfo* t = rt::TypeRegistry::Find("DevConfig");
  ASSERT_NE(t, nullptr);
  const rt::MemberInfo* m = t->FindMember("TimeTickForRPC");
  ASSERT_NE(m, nullptr);
  // The field is static, so the getter needs no object and takes null.
  EXPECT_EQ(m->Get(nullptr), rt::Variant(30));
  rt::lua::LuaState L;
  ASSERT_TRUE(rt::lua::BindTypeByName(L, "DevConfig"));
  // Reads and writes in one statement: 30 + 5 gives the 35 expected below.
  ASSERT_TRUE(L.DoString("DevConfig.TimeTickForRPC = DevConfig.TimeTickForRPC + 5; DevConfig.Version = 'x'"));
  EXPECT_EQ(DevConfig::TimeTickForRPC, 35);
  EXPECT_EQ(DevConfig::Version, "x");
  // The team id is random, so just its lower bound is checked.
  auto v = L.Eval("return DevConfig.__VERSION__(), DevConfig.GetTeamId()");
  ASSERT_TRUE(v && v->size() == 2);
  EXPECT_TRUE((*v)[0].is<std::string>());
  EXPECT_GE((*v)[1].number(), 2);
  rt::Statics::ResetAll();
  EXPECT_EQ(DevConfig::TimeTickForRPC, 30);
}
}  // namespace
