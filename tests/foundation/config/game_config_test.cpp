/*
 * Checks how the editor's configuration is copied from Lua tables into typed records and then
 * queried. A script fills the global TBX, InitAllConfig copies its three tables by integer key,
 * and lookups by id, name or group then work on the copies. The group query also depends on the
 * theme and game mode held in MapEditorConfig's statics. Each table succeeds or fails separately:
 * a failed one reads as null, an empty one as an empty map. The last test covers the comma lists
 * by which themes and modes are matched.
 */
#include <gmock/gmock.h>

#include "editor/core/map_editor_config.h"
#include "editor/core/map_editor_mgr.h"
#include "foundation/config/game_config.h"
#include "runtime/lua/lua_state.h"
#include "tests/runtime/engine/engine_fixture.h"
#include "ui/lua/lua_mgr.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// The three editor tables as the scripts define them after "Main.lua".
constexpr const char* kTables = R"(
TBX = TBX or {}
TBX.component_config = {
  [1] = { name = "box", brief = "a box", theme_id = "1,2,25", group_id = 3, game_mode = "0,1",
          prefab_name = "Box", icon = "box_icon", copy_allow = 1, delete_allow = 1, rotate_zoom_allow = 0,
          finger_allow = 1, GM_only = 0 },
  [2] = { name = "spike", theme_id = "2", group_id = "1", game_mode = "0", GM_only = "" },
  [3] = { name = "gm crate", theme_id = "2", group_id = 3, game_mode = "0", GM_only = 1 },
  [4] = { name = "tree", theme_id = "1, 2", group_id = 2, game_mode = "0" },
  [5] = { name = "parkour flag", theme_id = "2", group_id = 3, game_mode = "1" },
  note = "not a row",
}
TBX.OldComponentIndex_config = {
  [10] = { prefab_name = "25/Box", index_id = 1 },
  [11] = { prefab_name = "25/Box", index_id = 7 },
  [12] = { prefab_name = "24/Tree", index_id = "" },
}
TBX.MapTheme_config = {
  [1] = { name = "forest", brief = "green", bg_effect = "1", weapon_id = "0,3,12", GMweapon_id = "99" },
  [2] = { name = "desert", bg_effect = 0 },
  ["2"] = { name = "desert again" },
}
)";

// Holds a live Lua host and collects everything logged above warning level, so tests can compare
// the exact errors.
class GameConfigTest : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    host = rt::GameObject::Create("LuaMgr")->AddComponent<LuaMgr>();
    // The callback writes to this fixture, so TearDown removes it before anything else is taken
    // down.
    token = rt::LogEvents::AddThreaded([this](const std::string& m, const std::string&, rt::LogType t) {
      if (t != rt::LogType::Log && t != rt::LogType::Warning) errors.push_back(m);
    });
  }
  void TearDown() override {
    rt::LogEvents::Remove(token);
    EngineTest::TearDown();
  }
  // The assertion ends this helper, not the calling test; after a script error the test goes on
  // and fails at its later checks.
  void Load(const char* script) { ASSERT_TRUE(host->state()->DoString(script, "tbx_fixture")); }
  LuaMgr* host = nullptr;
  int token = 0;
  std::vector<std::string> errors;
};

TEST_F(GameConfigTest, CopiesTheThreeScriptTablesByIdAndLogsOneLinePerRepeatedKey) {
  Load(kTables);
  GameConfig* config = GameConfig::instance();
  config->InitAllConfig();
  // The number 2 and the text "2" name one row: one line, one record.
  EXPECT_THAT(errors, ElementsAre("[MapThemeConfig][2]配置表key重复：2"));

  auto box = config->GetComponentConfig(1);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->id, 1);
  EXPECT_EQ(box->name, "box");
  EXPECT_EQ(box->brief, "a box");
  EXPECT_EQ(box->theme_id, "1,2,25");
  EXPECT_EQ(box->group_id, 3);
  EXPECT_EQ(box->prefab_name, "Box");
  EXPECT_EQ(box->icon, "box_icon");
  EXPECT_EQ(box->finger_allow, 1);
  EXPECT_EQ(box->rotate_zoom_allow, 0);
  auto spike = config->GetComponentConfig(2);
  ASSERT_NE(spike, nullptr);
  // Row 2 writes group_id as "1" and GM_only as "", so text and empty text must both convert for
  // integer fields.
  EXPECT_EQ(spike->group_id, 1) << "an integer written as text";
  EXPECT_EQ(spike->GM_only, 0) << "an empty text is 0";
  EXPECT_EQ(spike->brief, "");
  EXPECT_EQ(config->GetAllConfig<ComponentConfig>()->size(), 5u) << "the text entry is no row";
  EXPECT_EQ(config->GetComponentConfig(99), nullptr);

  auto forest = config->GetMapThemeConfig(1);
  ASSERT_NE(forest, nullptr);
  EXPECT_EQ(forest->bg_effect, 1);
  EXPECT_EQ(forest->weapon_id, "0,3,12");
  EXPECT_EQ(forest->GMweapon_id, "99");
  // Of the two rows keyed 2, the one the table's traversal visits first.
  auto first =
      host->state()->Eval("for k, v in pairs(TBX.MapTheme_config) do if tostring(k) == '2' then return v.name end end");
  // Which of the two rows comes first depends on Lua's traversal order, which the language leaves
  // open. The test therefore asks the same table for the answer instead of fixing a name.
  ASSERT_TRUE(first && !first->empty());
  EXPECT_EQ(config->GetMapThemeConfig(2)->name, (*first)[0].as<std::string>());
  EXPECT_EQ(config->GetMapThemeConfig(2)->weapon_id, "") << "a missing field is empty text";

  EXPECT_EQ(config->GetComponentIdByName("25/Box"), 1) << "the first row of a name wins";
  // This row exists with an empty index_id, so 0 is its value and nothing is logged. An unknown
  // path also gives 0 but adds an error, so the result alone does not tell the two apart.
  EXPECT_EQ(config->GetComponentIdByName("24/Tree"), 0);
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_EQ(config->GetComponentIdByName("9/Nothing"), 0);
  EXPECT_EQ(errors.back(), " 组件找不到索引， 组件路径: 9/Nothing");
  // Groups are listed in the order they first appear by component id: 1 gives 3, 2 gives 1, 3
  // repeats 3, 4 gives 2, and 5 repeats 3.
  EXPECT_THAT(config->GetComponentGroupInfo(), ElementsAre(3, 1, 2));
}

TEST_F(GameConfigTest, TheEditorsThemeAndModeChooseThePalette) {
  Load(kTables);
  GameConfig* config = GameConfig::instance();
  config->InitAllConfig();
  // The query reads the selected theme and mode at each call, so changing the statics between
  // calls is enough; no reload is needed.
  auto ids = [&](int group) {
    std::vector<int> out;
    for (const auto& c : config->GetComponentsByGroup(group)) out.push_back(c->id);
    return out;
  };
  MapEditorConfig::CurrentSelectTheme = 2;
  MapEditorConfig::CurrentMapGameMode = MapGameMode::Normal;
  // Rows 1, 3 and 5 are in group 3 and all list theme 2. Row 3 drops out as GM_only, row 5 because
  // its mode list is "1".
  EXPECT_THAT(ids(3), ElementsAre(1)) << "the GM-only crate and the parkour flag are left out";
  EXPECT_THAT(ids(1), ElementsAre(2));
  EXPECT_THAT(ids(2), ElementsAre()) << "\"1, 2\" has no piece equal to 2";
  MapEditorConfig::CurrentMapGameMode = MapGameMode::Parkour;
  // The box lists modes "0,1" and so stays when the mode changes; the flag joins it.
  EXPECT_THAT(ids(3), ElementsAre(1, 5));
  MapEditorConfig::CurrentSelectTheme = 0;
  // No row lists theme 0, and 0 does not act as "any theme".
  EXPECT_THAT(ids(3), ElementsAre());
  MapEditorConfig::CurrentSelectTheme = 1;
  EXPECT_THAT(ids(2), ElementsAre()) << "the tree is offered in mode 0 only";
  MapEditorConfig::CurrentMapGameMode = MapGameMode::Normal;
  EXPECT_THAT(ids(2), ElementsAre(4)) << "\"1, 2\" has the piece 1";
}

TEST_F(GameConfigTest, ABrokenTableIsLeftOutAndTheOthersStay) {
  Load(R"(
    TBX = { component_config = {},
            OldComponentIndex_config = { [1] = { prefab_name = "a", index_id = "x7" } } }
  )");
  GameConfig* config = GameConfig::instance();
  config->InitAllConfig();
  // An empty script table is a valid one: the map exists and has no rows, where the two broken
  // tables give null.
  ASSERT_NE(config->GetAllConfig<ComponentConfig>(), nullptr);
  EXPECT_TRUE(config->GetAllConfig<ComponentConfig>()->empty());
  EXPECT_EQ(config->GetAllConfig<OldComponentIndexConfig>(), nullptr) << "a value that is no integer";
  EXPECT_EQ(config->GetAllConfig<MapThemeConfig>(), nullptr) << "a missing table";
  // The text "x7" costs one error, the missing table two: first the host's, then the one from the
  // copy step.
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_THAT(errors[0], HasSubstr("OldComponentIndexConfig not taken"));
  EXPECT_EQ(errors[1], "LuaMgr table you want to get is null TBX.MapTheme_config");
  EXPECT_THAT(errors[2], HasSubstr("MapThemeConfig not taken"));
  // Group queries must cope with no rows at all, returning empty lists.
  EXPECT_TRUE(config->GetComponentsByGroup(1).empty());
  EXPECT_TRUE(config->GetComponentGroupInfo().empty());

  // A second start keeps what it has; a reload reads the scripts again.
  Load(R"(TBX.MapTheme_config = { [4] = { name = "snow" } }
          TBX.component_config = { [8] = { name = "late" } })");
  // InitAllConfig fills in just the tables that are still null. The component map is empty but
  // present, so row 8 is not picked up; the theme table had failed, so it is tried again and row 4
  // arrives.
  config->InitAllConfig();
  EXPECT_EQ(config->GetComponentConfig(8), nullptr);
  EXPECT_EQ(config->GetMapThemeConfig(4)->name, "snow");
  config->ReloadAllConfig();
  EXPECT_EQ(config->GetComponentConfig(8)->name, "late");
  Load(R"(TBX.component_config = { [1.5] = { name = "half" } })");
  // A reload that fails does not fall back on the earlier copy: the record "late" is gone and the
  // table is null.
  config->ReloadAllConfig();
  EXPECT_EQ(config->GetAllConfig<ComponentConfig>(), nullptr) << "a key that is no integer";
}

TEST_F(GameConfigTest, WithoutAScriptHostNothingIsTaken) {
  // The configuration singleton outlives the host, so it has to handle a missing one. Each of the
  // three tables then logs one error.
  rt::Object::DestroyImmediate(host->gameObject());
  GameConfig::instance()->InitAllConfig();
  EXPECT_EQ(GameConfig::instance()->GetAllConfig<ComponentConfig>(), nullptr);
  EXPECT_EQ(errors.size(), 3u);
}

// A list is cut at its commas and each piece compared whole, without trimming: "1, 2" has the
// piece " 2", which is not 2, and "12" does not contain 2. Empty pieces match nothing, so "" and
// "," do not count as 0. Themes and game modes follow the same rule.
TEST(MapEditorMgrTest, CommaListsMatchWholePiecesOnly) {
  struct Case {
    const char* list;
    int number;
    bool has;
  };
  for (const Case& c : {Case{"1,2,25", 2, true}, Case{"1, 2", 2, false}, Case{"12", 2, false}, Case{"2", 2, true},
                        Case{"", 0, false}, Case{"3,", 3, true}, Case{",", 0, false}, Case{"-1,0", -1, true}}) {
    EXPECT_EQ(MapEditorMgr::IsHasTheme(c.list, c.number), c.has) << c.list << " " << c.number;
    EXPECT_EQ(MapEditorMgr::IsHasGameMode(c.list, c.number), c.has) << c.list << " " << c.number;
  }
}

}  // namespace
