// Offline play of a downloaded map on the shipped scenes: the entry from the menu, the empty
// scene without a map text, a text that does not parse, a death on a normal map, the race map's
// reloads into the two level scenes, and the offline HUD.
#include <gmock/gmock.h>

#include <optional>

#include "app/resources/map_loader.h"
#include "characters/body/player_root_script.h"
#include "characters/combat/player_health.h"
#include "characters/combat/player_info.h"
#include "game/core/game_mgr.h"
#include "game/modes/game_offline_mode.h"
#include "game/modes/parkour_game_mgr.h"
#include "game/modes/ui_offline_mode_battle.h"
#include "maps/level/map_level_templates.h"
#include "maps/level/map_scene_root.h"
#include "maps/level/scene_level_info.h"
#include "maps/serializable/serializable.h"
#include "runtime/engine/scene.h"
#include "runtime/physics/collider.h"
#include "runtime/ui/canvas.h"
#include "tests/game/menu_scene_fixture.h"

namespace menutest {
namespace {

using OfflineMode::GameOfflineMode;
using OfflineMode::OfflineModeUtils;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Plays a downloaded map from the menu to its end: Enter leaves the map text in a static field and
// switches scenes, the offline runner loads a level scene beside its own, and Spawned waits for
// the character. Because text and map id are static, they outlive the scene change and must be set
// before it. A death on a normal map loads the whole offline scene again, so pointers to the
// runner and character from before are dead and the runner has to be fetched anew through ins(). A
// race reload swaps only the level scene and keeps runner, race manager and racer. The last test
// checks the HUD by itself.
class OfflineMapPlayTest : public MenuSceneTest {
 protected:
  // Into the offline scene with `text` as the downloaded map; frames until its runner starts.
  GameOfflineMode* Enter(const std::string& text, int frames = 3) {
    // The text has to be in place before the scene change, since the runner takes it from this
    // static field.
    GameOfflineMode::LoadMapJson = text;
    OfflineModeUtils::GoOfflineMapPreview("900001");
    Frames(frames);
    return GameOfflineMode::ins();
  }
  static std::string Active() { return rt::SceneManager::GetActiveScene().name(); }
  // Level scenes are loaded next to the offline scene, which stays the active one, so they have to
  // be looked up by name.
  static bool Loaded(const std::string& name) { return rt::SceneManager::GetSceneByName(name).isLoaded(); }
  // The spawned own character, after the load, the 1 s wait and the 1 s hold.
  PlayerRootScript* Spawned(GameOfflineMode* runner) {
    // The spawn is due after about two seconds; 240 frames allow four, so a character that never
    // comes yields null instead of an endless loop. The runner is not fetched again, so it must
    // stay alive throughout the wait.
    for (int i = 0; i < 240 && !(runner && runner->player); ++i) Frames(1);
    return runner && runner->player ? runner->player->GetComponent<PlayerRootScript>() : nullptr;
  }
  // The scene holding the newest level information.
  static std::string LevelScene() {
    // Gives an empty name when there is no game manager or level, so a comparison fails with a
    // readable message instead of following a null pointer.
    SceneLevelInfo* level = GameMgr::ins() ? GameMgr::ins()->topSceneLevelInfo() : nullptr;
    return level ? level->gameObject()->scene().name() : "";
  }
};

TEST_F(OfflineMapPlayTest, AnEmptyIdDoesNothingAndAnIdWithoutTextOpensAnEmptyOfflineScene) {
  OfflineModeUtils::GoOfflineMapPreview("");
  Frames(3);
  EXPECT_EQ(Active(), "GameLogin");
  EXPECT_EQ(GameOfflineMode::map_preview_uuid, "");

  GameOfflineMode* runner = Enter("");
  EXPECT_EQ(Active(), GameOfflineMode::kScene);
  ASSERT_TRUE(runner);
  EXPECT_EQ(GameOfflineMode::map_preview_uuid, "900001");
  // Three seconds exceed the load and both one-second waits, so a level or character that was
  // going to appear would be there by now.
  Frames(180);
  EXPECT_FALSE(Loaded("OfflineModeLevel14")) << "no map text: no level";
  EXPECT_FALSE(runner->player) << "and nobody spawned";
  EXPECT_FALSE(PlayerRootScript::self());
}

TEST_F(OfflineMapPlayTest, AMapTextThatDoesNotParseGivesThePopUpAndTheMenuAndNothingMore) {
  // The text breaks off inside the open blocks array. No frames are run here, so the loop below
  // can stop on the very frame the pop-up fires.
  Enter(R"({"TAG_FOR_MAP_JSON": true, "blocks": [)", 0);
  for (int i = 0; i < 30 && FiredStarting("ui|pop_msg").empty(); ++i) Frames(1);
  // The frame of the failure, before the menu replaces the scene: the level is left as it is.
  ASSERT_TRUE(Loaded("OfflineModeLevel14"));
  MapSceneRoot* root = nullptr;
  // The search includes inactive objects, so the root is found whether or not the level was
  // switched on before the failure.
  for (rt::GameObject* go : rt::SceneManager::GetSceneByName("OfflineModeLevel14").GetRootGameObjects())
    if (!root) root = go->GetComponentInChildren<MapSceneRoot>(true);
  ASSERT_TRUE(root);
  EXPECT_FALSE(root->hasAuto) << "the objects of a half-read map are not numbered";
  Frames(180);
  // ElementsAre matches the full list, so a second pop-up during the three seconds would fail here
  // as well.
  EXPECT_THAT(FiredStarting("ui|pop_msg"), ElementsAre(std::string("ui|pop_msg|") + GameOfflineMode::kParseFailed));
  EXPECT_EQ(Active(), "GameLogin");
  EXPECT_FALSE(GameOfflineMode::ins());
  EXPECT_FALSE(PlayerRootScript::self()) << "no character of a half-read map";
}

TEST_F(OfflineMapPlayTest, ANormalMapSpawnsTheOwnCharacterAndADeathReloadsTheSceneTwoSecondsLater) {
  // The name is stored before the scene is entered, so it is already there when the character is
  // built.
  rt::PlayerPrefs::SetString("PlayerName", "Runner");
  GameOfflineMode* runner = Enter(MapLevelTemplates::PackagedMap("flat_arena"));
  ASSERT_TRUE(runner);
  PlayerRootScript* me = Spawned(runner);
  ASSERT_TRUE(me);
  EXPECT_EQ(PlayerRootScript::self(), me);
  EXPECT_EQ(me->info->layer, 20);
  EXPECT_EQ(me->info->uuid(), "4711");
  EXPECT_EQ(me->info->characterName, "Runner");
  EXPECT_EQ(runner->mapindex, 14);
  EXPECT_EQ(LevelScene(), "OfflineModeLevel14");
  EXPECT_TRUE(GameMgr::ins()->GameHasStartForMap());
  EXPECT_FALSE(runner->GetComponent<ParkourGameMgr>()) << "a normal map runs no race";
  Frames(70);
  EXPECT_FALSE(me->hipRig->isKinematic()) << "released after its hold";

  // The reloaded scene has the same name as the old one, so the reload is recognised by the old
  // runner's destruction, which turns this reference false.
  rt::Ref<GameOfflineMode> first(runner);
  me->health->SetHp(0);
  me->info->isNotAlive = true;
  GameMgr::ins()->KillPlayer(me, false);
  Frames(2);
  EXPECT_LT(rt::Time::timeScale(), 1) << "the death in slow motion";
  // With the two frames before, this is 102 frames or 1.7 s; the next 30 make 2.2 s. The two
  // checks enclose the two-second delay.
  Frames(100);
  EXPECT_TRUE(first) << "1.7 s after the death the scene is still the same";
  Frames(30);
  EXPECT_FALSE(first) << "the scene was loaded again";
  // The time scale is global and survives a scene load, so it has to be set back or the new round
  // would run in slow motion.
  EXPECT_EQ(rt::Time::timeScale(), 1);
  EXPECT_EQ(Active(), GameOfflineMode::kScene);
  ASSERT_TRUE(GameOfflineMode::ins());
  EXPECT_TRUE(Spawned(GameOfflineMode::ins())) << "the same map again, with a new character";
}

TEST_F(OfflineMapPlayTest, ARaceMapReloadsIntoTheOtherLevelSceneEachTimeAndRevivesTheRacer) {
  GameOfflineMode* runner = Enter(MapLevelTemplates::PackagedMap("race"));
  PlayerRootScript* me = Spawned(runner);
  ASSERT_TRUE(me);
  ParkourGameMgr* race = runner->GetComponent<ParkourGameMgr>();
  ASSERT_TRUE(race) << "a race map brings its race manager";
  EXPECT_EQ(ParkourGameMgr::ins(), race);
  Frames(70);
  // The race starts in level 14, so each reload must land in the other scene. The third pass shows
  // that the swap also works after going back.
  for (int expected : {15, 14, 15}) {
    SCOPED_TRACE(expected);
    // The clock is stopped by hand, so finding it running at the end of the pass can only come
    // from the revival.
    race->SetOfflineEnableTimeCount(false, 0);
    runner->GameOfflineModeReloadMapAndRevivePlayer();
    Frames(1);
    EXPECT_TRUE(me->hipRig->isKinematic()) << "held while the map is rebuilt";
    // mapindex changes when the swap begins to show; the six frames that follow leave time for the
    // old scene to unload and the racer to be released.
    for (int i = 0; i < 30 && runner->mapindex != expected; ++i) Frames(1);
    Frames(6);
    EXPECT_EQ(runner->mapindex, expected);
    EXPECT_EQ(LevelScene(), expected == 14 ? "OfflineModeLevel14" : "OfflineModeLevel15");
    EXPECT_FALSE(Loaded(expected == 14 ? "OfflineModeLevel15" : "OfflineModeLevel14")) << "the old one unloaded";
    EXPECT_TRUE(GameMgr::ins()->topSceneLevelInfo()->CurrentSerializeMap) << "the map read again";
    EXPECT_FALSE(me->hipRig->isKinematic());
    EXPECT_TRUE(race->EnableTimeCount) << "revived: the clock runs again";
  }
  EXPECT_EQ(PlayerRootScript::self(), me) << "the same racer throughout";
}

// Both level scenes carry the two deadly zones of the generic map level, moved beyond the ends of
// the map read into them, so a fighter leaving the map's last piece dies rather than walking on.
TEST_F(OfflineMapPlayTest, EachLevelSceneFitsItsDeathZonesBeyondTheLoadedMapsEnds) {
  // The map's pieces come through the map loader and the palette table, kept across scenes.
  rt::GameObject* pieces = rt::GameObject::Create("MapLoader");
  pieces->AddComponent<MapLoader>();
  rt::Object::KeepAcrossScenes(pieces);
  ASSERT_TRUE(MapLevelTemplates::LoadComponentTable());
  GameOfflineMode* runner = Enter(MapLevelTemplates::PackagedMap("race"));
  ASSERT_TRUE(Spawned(runner));
  ParkourGameMgr* race = runner->GetComponent<ParkourGameMgr>();
  ASSERT_TRUE(race);
  Frames(70);
  for (const char* scene : {"OfflineModeLevel14", "OfflineModeLevel15"}) {
    SCOPED_TRACE(scene);
    // On the first pass the race is already in level 14, so only the second pass needs a reload.
    if (LevelScene() != scene) {
      race->SetOfflineEnableTimeCount(false, 0);
      runner->GameOfflineModeReloadMapAndRevivePlayer();
      for (int i = 0; i < 40 && LevelScene() != scene; ++i) Frames(1);
      Frames(6);
    }
    ASSERT_EQ(LevelScene(), scene);
    MapSceneRoot* root = GameMgr::ins()->topSceneLevelInfo()->GetComponent<MapSceneRoot>();
    ASSERT_TRUE(root);
    // The result is empty when the map has no solid piece, hence the check before its limits are
    // read.
    const std::optional<rt::Bounds> solid = MapSceneRoot::SolidBounds(root->gameObject(), true);
    ASSERT_TRUE(solid);
    // Each zone sits 20 beyond its end of the solid map and 11 below its lowest point. A map from
    // z -30 to 40 with its bottom at 0 would put them at z -50 and 60, both at height -11.
    struct Zone {
      const char* name;
      float z;
    } zones[] = {{"DeathZoneLow", solid->min().z - 20}, {"DeathZoneHigh", solid->max().z + 20}};
    for (const Zone& zone : zones) {
      rt::Transform* t = root->transform()->Find(zone.name);
      ASSERT_TRUE(t) << zone.name;
      EXPECT_TRUE(t->gameObject()->CompareTag("Death")) << zone.name;
      auto* box = t->GetComponent<rt::BoxCollider>();
      ASSERT_TRUE(box) << zone.name;
      EXPECT_TRUE(box->isTrigger()) << zone.name;
      EXPECT_NEAR(t->position().z, zone.z, 1e-3f) << zone.name;
      EXPECT_NEAR(t->position().y, solid->min().y - 11, 1e-3f) << zone.name;
    }
  }
}

TEST_F(OfflineMapPlayTest, TheOwnRacerHoldsTheFirstSeatSoItsFinishCounts) {
  GameOfflineMode* runner = Enter(MapLevelTemplates::PackagedMap("race"));
  PlayerRootScript* me = Spawned(runner);
  ASSERT_TRUE(me);
  EXPECT_EQ(me->info->id_in_room, 1);
  ParkourGameMgr* race = runner->GetComponent<ParkourGameMgr>();
  ASSERT_TRUE(race);
  Frames(70);
  // Past the finish gate of free play.
  race->time_start -= 20;
  race->ReachFinalPoint(me->GetComponentInChildren<rt::Collider>());
  ASSERT_EQ(race->_all_final_datas.size(), 1u) << "free play counts the own finish";
  EXPECT_EQ(race->_all_final_datas[0].who.get(), me);
  EXPECT_EQ(me->info->num_final_point, 1);
}

TEST_F(OfflineMapPlayTest, TheReloadNeedsItsRaceManager) {
  GameOfflineMode* runner = Enter(MapLevelTemplates::PackagedMap("flat_arena"));
  ASSERT_TRUE(Spawned(runner));
  // The packaged arena brings no ParkourGameMgr, so the call must leave level and index alone
  // rather than begin a swap it cannot finish.
  runner->GameOfflineModeReloadMapAndRevivePlayer();
  Frames(20);
  EXPECT_EQ(runner->mapindex, 14);
  EXPECT_TRUE(Loaded("OfflineModeLevel14"));
  EXPECT_FALSE(Loaded("OfflineModeLevel15"));
}

TEST_F(OfflineMapPlayTest, TheShippedHudShowsTheTimeLeftAndFillsItsStars) {
  // An empty map text still opens the scene with its HUD, and with no level or character, the
  // values set below are the test's own.
  Enter("");
  UIOfflineModeBattle* hud = UIOfflineModeBattle::ins();
  ASSERT_TRUE(hud && hud->CurrTime);
  ASSERT_EQ(hud->imgups.size(), 3u);
  // The text is minutes, seconds and hundredths: 75.5 s is 1 minute, 15 seconds and 50 hundredths.
  // Negative time shows as zero.
  struct Time {
    float seconds;
    const char* text;
  } times[] = {{-3, "00:00:00"}, {600, "10:00:00"}, {75.5f, "01:15:50"}};
  for (const Time& t : times) {
    hud->SetCurrTime(t.seconds);
    EXPECT_EQ(hud->CurrTime->text(), t.text) << t.seconds;
  }
  // Star numbers start at 1, so 0 and 4 fall outside the three stars and change nothing. The fill
  // is held between 0 and 1: 1.7 gives 1 and -1 gives 0. The rows build on each other, as every
  // expectation includes what earlier rows left behind, so their order matters.
  struct Fill {
    int index;
    float precent;
    float first, third;  // the first and third star afterwards
  } fills[] = {{0, 0.5f, 0, 0}, {4, 0.5f, 0, 0}, {1, 1.7f, 1, 0}, {3, 0.25f, 1, 0.25f}, {1, -1, 0, 0.25f}};
  for (const Fill& f : fills) {
    hud->SetImgupsFillamount(f.index, f.precent);
    EXPECT_FLOAT_EQ(hud->imgups[0]->fillAmount(), f.first) << f.index << " " << f.precent;
    EXPECT_FLOAT_EQ(hud->imgups[2]->fillAmount(), f.third) << f.index << " " << f.precent;
  }
}

}  // namespace
}  // namespace menutest
