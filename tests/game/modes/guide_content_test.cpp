// The shipped tutorial: its map carries the numbered tutorial objects, and its dramas run from the
// first move to the completion report when the player does what each step asks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "characters/body/player_root_script.h"
#include "app/resources/misc_loader.h"
#include "app/resources/weapons_loader.h"
#include "characters/body/tags.h"
#include "characters/combat/player_aggress.h"
#include "characters/combat/player_health.h"
#include "characters/combat/player_info.h"
#include "combat/effects/destroy_after_time.h"
#include "combat/effects/follow_head.h"
#include "combat/weapons/weapon_armer.h"
#include "foundation/config/config_loader.h"
#include "foundation/config/config_tables.h"
#include "game/core/character_placement.h"
#include "game/core/game_mgr.h"
#include "game/modes/parkour_game_mgr.h"
#include "game/modes/guide_edge.h"
#include "game/modes/guide_mgr.h"
#include "game/modes/guide_npc_mgr.h"
#include "game/modes/guide_npc_revive_point.h"
#include "game/modes/guide_revive_point.h"
#include "game/modes/guide_spawn_point.h"
#include "game/modes/guide_tip.h"
#include "game/modes/guide_trigger.h"
#include "maps/level/map_level_templates.h"
#include "maps/level/map_scene_root.h"
#include "maps/level/runtime_serialize.h"
#include "maps/level/scene_level_info.h"
#include "platform/sdk/umeng_sdk_host.h"
#include "runtime/physics/collider.h"
#include "tests/characters/characters_fixture.h"

namespace {

// Events are flattened to strings, a labelled one as "id|label", so the test can compare their
// order and total directly.
class Recorder : public UmengAgent {
 public:
  void Start(const std::string&, const std::string&) override {}
  void SetLogEnabled(bool) override {}
  void Event(const std::string& id) override { events.push_back(id); }
  void Event(const std::string& id, const std::string& label) override { events.push_back(id + "|" + label); }
  std::vector<std::string> events;
};

class GuideContent : public chartest::CharacterTest {};

// One long run through dramas 1, 2 and 3. Each section starts from the state the previous one
// left, so the order of the blocks and the frame counts between them matter.
TEST_F(GuideContent, TheShippedTutorialRunsFromTheFirstStepToItsCompletion) {
  scene->AddComponent<MiscLoader>();
  scene->AddComponent<WeaponsLoader>();
  auto analytics = std::make_shared<Recorder>();
  // The agent is set before the host component is added, and the test keeps its own pointer to
  // read the events back.
  UmengSDKHost::agent = analytics;
  scene->AddComponent<UmengSDKHost>();
  // Without this flag the director sends no reports, so it has to be on before the first step
  // completes.
  GuideMgr::needReportGuideEvent = true;
  ASSERT_TRUE(MapLevelTemplates::LoadComponentTable());
  // The mode has to be set before the battle is created, because the game manager adds the
  // director only in Guide mode.
  GameMgr::mode = BattleMode::Guide;
  ASSERT_TRUE(MapLevelTemplates::CreateBattle());
  Frames(2);
  GuideMgr* mgr = GuideMgr::ins();
  ASSERT_TRUE(mgr) << "the game manager adds the director in the tutorial";
  // The loader returns the cached table that the director itself advances, so curStepId and
  // isFinish can be read here without asking the director.
  GuideDrama* one = loader->GetConfig<GuideDrama>("1");
  ASSERT_GE(one->GuideSteps.size(), 4u);
  // Step ids count from 0, so 1 means the first step was already completed while the drama was
  // loading.
  EXPECT_EQ(one->curStepId, 1) << "the opening drama waits for the map";

  // The map as the preview runner builds it.
  SceneLevelInfo* level = MapLevelTemplates::CreateLevel();
  ASSERT_TRUE(level);
  const std::string doc = MapLevelTemplates::PackagedMap("tutorial");
  ASSERT_FALSE(doc.empty());
  ASSERT_TRUE(level->GetComponent<MapEditor::RuntimeSerialize>()->LoadFromJson(doc));
  level->GetComponent<MapSceneRoot>()->AutoLoadSyncable(GameMgr::ins());
  for (int id : {1, 2, 3}) EXPECT_TRUE(GuideTip::GetTip(id)) << "tip " << id;
  ASSERT_TRUE(GuideSpawnPoint::GetSpawnPoint(1));
  ASSERT_TRUE(GuideNpcRevivePoint::GetPoint(1));
  ASSERT_TRUE(GuideEdge::GetEdge(1) && GuideEdge::GetEdge(2));
  EXPECT_EQ(level->GetComponentsInChildren<GuideRevivePoint>(true).size(), 1u);
  // Weak references, because a position trigger destroys itself after firing. A raw pointer kept
  // across the frames below could dangle.
  std::vector<rt::Ref<GuidePosTrigger>> marks;
  for (GuidePosTrigger* m : level->GetComponentsInChildren<GuidePosTrigger>(true)) marks.emplace_back(m);
  ASSERT_EQ(marks.size(), 2u);
  GameMgr::ins()->GameHasStartForMap(true);
  mgr->TriggerDrama(GuideTriggerType::MapCreate);
  EXPECT_FALSE(GuideTip::GetTip(2)->gameObject()->activeSelf());
  EXPECT_EQ(GuideEdge::leftEdge.get(), GuideEdge::GetEdge(1));

  // The player appears, walks to the first mark and jumps to the second.
  rt::Vector3 start = level->playerInitedPos.at(0)->position();
  PlayerRootScript* self = Create(true, {0, start.y + 1, start.z});
  mgr->TriggerDrama(GuideTriggerType::PlayerCreate);
  // The whole list is compared, which also shows that the MapCreate delivery before it reported
  // nothing.
  EXPECT_EQ(analytics->events, std::vector<std::string>{"_guide_step_1_start"});
  // Calls the trigger callback directly with one of the player's colliders, so the test needs no
  // walking or physics contact. Marks that are already gone are skipped.
  auto enter = [&](int posId) {
    for (const auto& ref : marks)
      if (GuidePosTrigger* m = ref.get(); m && m->posId == posId)
        m->OnTriggerEnter(self->GetRigidbody(chartest::Part::T)->GetComponent<rt::Collider>());
  };
  enter(1);
  EXPECT_FALSE(GuideTip::GetTip(1)->gameObject()->activeSelf());
  EXPECT_TRUE(GuideTip::GetTip(2)->gameObject()->activeSelf());
  enter(2);
  EXPECT_TRUE(one->isFinish);

  // One second later the fight: the bat appears at the spawn point, the player takes it.
  Frames(62);
  GuideDrama* two = loader->GetConfig<GuideDrama>("2");
  EXPECT_EQ(two->curStepId, 1);
  EXPECT_TRUE(GuideSpawnPoint::GetSpawnPoint(1)->gameObject()->activeSelf());
  std::vector<WeaponArmer*> spawned = rt::FindObjectsOfType<WeaponArmer>();
  ASSERT_EQ(spawned.size(), 1u);
  EXPECT_EQ(spawned[0]->WeaponIndex, 1);
  // Taking the weapon through the player's own code delivers the pickup to the director, which
  // completes the step and hides the spawn point.
  self->aggress->AssignArmer(1);
  EXPECT_EQ(two->curStepId, 2);
  EXPECT_FALSE(GuideSpawnPoint::GetSpawnPoint(1)->gameObject()->activeSelf());

  // The player took the checkpoint on the way; dying now, it comes back there a second later.
  GuideRevivePoint* checkpoint = level->GetComponentsInChildren<GuideRevivePoint>(true).at(0);
  // The id has to equal the argument of the command below, which names the player who took the
  // checkpoint.
  self->info->id_in_room = 1;
  checkpoint->SyncMapCustomCmd(1);
  EXPECT_FALSE(checkpoint->gameObject()->activeSelf()) << "taken once";
  EXPECT_EQ(self->info->parkour_revive_point_id, checkpoint->id);
  GameMgr::ins()->gameObject()->AddComponent<ParkourGameMgr>();
  // The revive is expected from the game manager, so its parkour component and its list of living
  // characters are prepared before the death.
  GameMgr::ins()->characterWhoIsNotDeath.emplace_back(self);
  self->health->timeFromAwake = 1;
  self->health->SetHp(0);
  self->health->Death();
  EXPECT_TRUE(self->info->isNotAlive);
  EXPECT_EQ(analytics->events.back(), "_guide_die_2") << "the waiting step reports the death";
  // Just over one second, enough for the delayed revive to have happened.
  Frames(64);
  EXPECT_FALSE(self->info->isNotAlive) << "revived by the game manager";
  rt::Vector3 hip;
  ASSERT_TRUE(CharacterPlacement::HipPosition(self, hip));
  const rt::Vector3 point = checkpoint->transform()->position();
  // The hips are expected 1.8 above the checkpoint. The tolerance of 0.3 allows for the body
  // moving after it was placed.
  EXPECT_NEAR(hip.y, point.y + 1.8f, 0.3f);
  EXPECT_NEAR(hip.z, point.z, 0.3f);

  // The dummy comes a second later, frozen at its point, and the player beats it.
  Frames(62 + 14);
  ASSERT_EQ(mgr->npcMgr->npcs.size(), 1u);
  PlayerRootScript* dummy = mgr->npcMgr->npcs[0].controller.get();
  ASSERT_TRUE(dummy);
  EXPECT_EQ(dummy->health->hp(), 40);
  EXPECT_EQ(mgr->npcMgr->npcs[0].state, GuideNpcMgr::NpcState::Live);
  dummy->health->timeFromAwake = 1;
  dummy->health->SetHp(0);
  dummy->health->Death();
  // The dummy is the only entry in the list, so its death means all bots are dead, and that
  // completes the last step of drama 2.
  EXPECT_TRUE(two->isFinish);

  // Then the shield, the completion mark and the report.
  Frames(92);
  GuideDrama* three = loader->GetConfig<GuideDrama>("3");
  // As with the two dramas before, the first step completes by itself on loading, and the drama
  // now waits for the shield.
  EXPECT_EQ(three->curStepId, 1);
  mgr->TriggerDrama(GuideTriggerType::UseShield);
  std::vector<FollowHead*> hook;
  // Searching with rfind from position 0 tests only the beginning of the name, so a suffix on the
  // created object does not matter.
  for (FollowHead* f : rt::FindObjectsOfType<FollowHead>())
    if (f->gameObject()->name().rfind("Effects_btn_Hook01_ani", 0) == 0) hook.push_back(f);
  ASSERT_EQ(hook.size(), 1u) << "the completion mark";
  EXPECT_EQ(hook[0]->target.get(), self->GetComponentInChildren<TagPlayerHead>(true)->transform());
  EXPECT_FLOAT_EQ(hook[0]->offsetY, 1.2f);
  EXPECT_FLOAT_EQ(hook[0]->GetComponent<DestroyAfterTime>()->time, 1.5f);
  Frames(62);
  EXPECT_TRUE(three->isFinish);
  // The frames run so far add up to 358, about 6 s, which falls in the lowest bucket, up to 75 s.
  EXPECT_EQ(analytics->events.back(), "_guide_finish_in_75");
  EXPECT_EQ(analytics->events.size(), 8u) << "start, move, jump, pick, death, kill, shield, finish";
  // Finished dramas leave the set one per frame, so three frames are enough even if all three were
  // still in it.
  Frames(3);
  EXPECT_TRUE(mgr->dramas.empty());
}

}  // namespace
