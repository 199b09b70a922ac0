// The tutorial's scene objects: numbered tips, bot points, weapon spawn points and walls, the bots
// built from a bot table and the checkpoints taken once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "characters/body/player_root_script.h"
#include "app/resources/misc_loader.h"
#include "app/resources/weapons_loader.h"
#include "characters/body/player_physicial_animation.h"
#include "characters/combat/player_aggress.h"
#include "characters/combat/player_health.h"
#include "characters/combat/player_info.h"
#include "combat/effects/destroy_after_time.h"
#include "combat/weapons/weapon_armer.h"
#include "foundation/config/config_loader.h"
#include "foundation/config/config_tables.h"
#include "game/core/character_placement.h"
#include "game/core/game_mgr.h"
#include "game/modes/guide_edge.h"
#include "game/modes/guide_mgr.h"
#include "game/modes/guide_npc_mgr.h"
#include "game/modes/guide_npc_revive_point.h"
#include "game/modes/guide_revive_point.h"
#include "game/modes/guide_spawn_point.h"
#include "game/modes/guide_tip.h"
#include "runtime/engine/log.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/physics.h"
#include "tests/game/guide_fixture.h"
#include "tests/characters/characters_fixture.h"

namespace {

using guidetest::Logs;
using guidetest::Placed;

// Exercises the tutorial's scene objects inside a running character scene: each test places
// components with Placed, advances the world with Frames and reads the outcome through the
// classes' static lookups or their public fields. Tips, points and walls are found by id through
// such statics, so a test triggers them by id just as a guide step would. Timing is checked in
// frames, 60 to the second, which makes the exact number of frames between two calls part of what
// is tested. The bot test also needs a GuideMgr with a loaded drama, because bots are created
// through it and their pick-ups and deaths advance the drama's steps.
class GuideObjects : public chartest::CharacterTest {
 protected:
  // The base set-up runs first, since both loaders are attached to the scene object inherited from
  // it.
  void SetUp() override {
    CharacterTest::SetUp();
    scene->AddComponent<MiscLoader>();
    scene->AddComponent<WeaponsLoader>();
  }
  GuideMgr* Director() {
    // Drama 1 is emptied before the manager is created, so the manager finds no steps in it and a
    // test starts with no guide action under way.
    loader->GetConfig<GuideDrama>("1")->GuideSteps.clear();
    GuideMgr* mgr = rt::GameObject::Create("Guide")->AddComponent<GuideMgr>();
    // One frame lets the new component start before the caller reads members such as npcMgr.
    Frames(1);
    return mgr;
  }
  std::vector<WeaponArmer*> Weapons() { return rt::FindObjectsOfType<WeaponArmer>(); }
};

TEST_F(GuideObjects, IdTablesKeepTheFirstOfTwoAndForgetAnObjectWhenItGoes) {
  // Hides the component class behind two functions, so one loop body can check four unrelated id
  // tables. The duplicate text is the exact error expected and contains the id, so it must change
  // together with the 4 passed to place.
  struct Kind {
    const char* duplicate;
    std::function<rt::Component*(int)> place;
    std::function<rt::Component*(int)> find;
  };
  const Kind kinds[] = {
      {"duplicate guide tip id 4", [](int id) { return Placed<GuideTip>("Tip", [id](GuideTip* t) { t->tipId = id; }); },
       [](int id) { return GuideTip::GetTip(id); }},
      {"duplicate npc revive point id 4",
       [](int id) { return Placed<GuideNpcRevivePoint>("Point", [id](GuideNpcRevivePoint* p) { p->pointId = id; }); },
       [](int id) { return GuideNpcRevivePoint::GetPoint(id); }},
      {"duplicate guide SpawnPoint id 4",
       [](int id) { return Placed<GuideSpawnPoint>("Spawn", [id](GuideSpawnPoint* p) { p->pointId = id; }); },
       [](int id) { return GuideSpawnPoint::GetSpawnPoint(id); }},
      {"duplicate guide edges id 4",
       [](int id) { return Placed<GuideEdge>("Edge", [id](GuideEdge* e) { e->edgeId = id; }); },
       [](int id) { return GuideEdge::GetEdge(id); }},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.duplicate);
    // A fresh capture for each kind, so the comparison below sees this kind's errors alone.
    Logs logs;
    rt::Component* first = k.place(4);
    rt::Component* second = k.place(4);
    // Comparing the whole list proves two things: placing the first object logs no error, and
    // placing the second logs exactly one.
    EXPECT_EQ(logs.Errors(), std::vector<std::string>{k.duplicate});
    EXPECT_EQ(k.find(4), first);
    EXPECT_EQ(k.find(5), nullptr);
    // The duplicate goes first on purpose. A removal that looked at the id alone would erase the
    // entry of the object still standing.
    rt::Object::DestroyImmediate(second->gameObject());
    EXPECT_EQ(k.find(4), first) << "the rejected duplicate does not take the first's entry with it";
    rt::Object::DestroyImmediate(first->gameObject());
    EXPECT_EQ(k.find(4), nullptr);
    rt::Component* again = k.place(4);
    EXPECT_EQ(k.find(4), again) << "the id is free again";
  }
}

TEST_F(GuideObjects, OneWallPerSideIsActiveAndAFittedWallSitsJustOutsideTheView) {
  auto right = [](int id, float z) {
    return Placed<GuideEdge>("Right",
                             [id](GuideEdge* e) {
                               e->edgeId = id;
                               e->edgeType = GuideEdge::GuideEdgeType::Right;
                             },
                             {0, 2, z});
  };
  GuideEdge* one = right(1, -5);
  GuideEdge* two = right(2, -6);
  // No edgeType is set here, so this wall relies on Left being the default; the leftEdge check
  // further down depends on it.
  GuideEdge* left = Placed<GuideEdge>("Left", [](GuideEdge* e) { e->edgeId = 3; }, {0, 2, 5});
  auto shown = [](GuideEdge* e) { return e->gameObject()->activeSelf(); };
  EXPECT_FALSE(shown(one) || shown(two) || shown(left)) << "walls appear only when enabled";
  GuideEdge::SetEdgeEnable(1, true);
  GuideEdge::SetEdgeEnable(3, true);
  EXPECT_TRUE(shown(one) && shown(left));
  // Walls 1 and 2 share the right side, so showing 2 has to hide 1 and take over rightEdge.
  GuideEdge::SetEdgeEnable(2, true);
  EXPECT_FALSE(shown(one));
  EXPECT_TRUE(shown(two));
  EXPECT_EQ(GuideEdge::rightEdge.get(), two);
  EXPECT_EQ(GuideEdge::leftEdge.get(), left) << "the other side is untouched";
  // Wall 1 has already been replaced by wall 2. Disabling it again must not clear rightEdge, which
  // now belongs to the other wall.
  GuideEdge::SetEdgeEnable(1, false);
  EXPECT_FALSE(shown(one));
  EXPECT_EQ(GuideEdge::rightEdge.get(), two);
  GuideEdge::SetEdgeEnable(2, false);
  EXPECT_FALSE(GuideEdge::rightEdge);
  // No wall has id 99; the call has nothing to act on and simply has to return.
  GuideEdge::SetEdgeEnable(99, true);

  // Fitting needs a main camera.
  GuideEdge::FitEdgePosToMainCamera(3);
  EXPECT_EQ(left->transform()->position(), rt::Vector3(0, 2, 5));
  auto* cam = rt::GameObject::Create("Main")->AddComponent<rt::Camera>();
  cam->gameObject()->SetTag("MainCamera");
  cam->SetOrthographic(true);
  cam->SetOrthographicSize(5);
  cam->SetAspect(2);
  // The expected z is the camera's z plus or minus 13: half the view's width, size 5 times aspect
  // 2 = 10, and 3 more to stand outside it. Left walls go to the +z side and right walls to the -z
  // side, so a camera at 4 puts the left wall at 17 and one at -1 puts the right wall at -14.
  struct Fit {
    GuideEdge* wall;
    float cameraZ, z;
  };
  // Walls 1 and 2 are hidden by now, so fitting has to work on a wall that is not shown. Their x
  // and y must stay as placed; only z moves.
  for (const Fit& f : {Fit{left, 0, 13}, Fit{one, 0, -13}, Fit{left, 4, 17}, Fit{two, -1, -14}}) {
    cam->transform()->SetPosition({-10, 1, f.cameraZ});
    GuideEdge::FitEdgePosToMainCamera(f.wall->edgeId);
    EXPECT_EQ(f.wall->transform()->position(), rt::Vector3(0, 2, f.z));
  }
}

TEST_F(GuideObjects, AWallPushesBackOncePerSecondWhoeverTouchesItAndBlocksTheLocalJump) {
  PlayerRootScript* self = Create(true);
  PlayerRootScript* other = Create(false, {0, 0.98f, 3}, 21, 2002);
  GuideEdge* wall = Placed<GuideEdge>("Right", [](GuideEdge* e) {
    e->edgeId = 1;
    e->edgeType = GuideEdge::GuideEdgeType::Right;
  });
  GuideEdge::SetEdgeEnable(1, true);
  Frames(70);
  // The torso's z speed after the next physics step (a push acts in that step).
  auto touch = [&](PlayerRootScript* p) {
    rt::Collision c(p->GetRigidbody(chartest::Part::T)->GetComponent<rt::Collider>(), rt::Vector3::zero, {});
    wall->OnCollisionEnter(c);
    Frames(2);
    return p->rigTorso->velocity().z;
  };
  EXPECT_GT(touch(self), 30) << "toward +z from a right wall";
  EXPECT_TRUE(jump->guideModeDisableJumpBtn);
  // With the two frames inside touch this makes 30 since the first push, half way through the
  // wall's one-second pause.
  Frames(28);
  EXPECT_LT(std::fabs(touch(other)), 5) << "0.5 s later: ignored, whoever it is";
  EXPECT_FALSE(jump->guideModeDisableJumpBtn) << "the jump block lasts 0.5 s";
  // The third touch comes 60 frames after the first (2 + 28 + 2 + 28). It only succeeds if the
  // refused touch in between did not start the pause anew.
  Frames(28);
  EXPECT_GT(touch(other), 30);
  EXPECT_FALSE(jump->guideModeDisableJumpBtn) << "only the local character's jump is blocked";
  // The side is changed on a wall already in use, so the push direction must be taken from
  // edgeType at the moment of the touch.
  wall->edgeType = GuideEdge::GuideEdgeType::Left;
  Frames(120);
  EXPECT_LT(touch(other), -30) << "toward -z from a left wall";
}

TEST_F(GuideObjects, ASpawnPointHandsOutItsWeaponsInTurnWhileShown) {
  // spawnWeapons holds zero-based indices, so 1 and 3 stand for weapon ids 2 and 4.
  GuideSpawnPoint* point = Placed<GuideSpawnPoint>("Spawn",
                                                   [](GuideSpawnPoint* p) {
                                                     p->pointId = 2;
                                                     p->spawnWeapons = {1, 3};
                                                   },
                                                   {0, 3, 2});
  ASSERT_FALSE(point->gameObject()->activeSelf());
  Frames(120);
  EXPECT_TRUE(Weapons().empty()) << "a hidden point spawns nothing";

  // Each new weapon as (weapon id, frame it appeared); each one's life in frames.
  struct Seen {
    // Both times are in frames of the watch counter, and died stays -1 for as long as the weapon
    // exists.
    int weapon, born, died = -1;
  };
  std::map<int, Seen> seen;
  // Looks at the scene after every single frame and keys weapons by instance id, so each is
  // recorded once even when two share a weapon id. The frame counter is passed by reference so
  // that a later call goes on numbering where the last one stopped.
  auto watch = [&](int frames, int& frame) {
    for (int i = 0; i < frames; ++i, ++frame) {
      Frames(1);
      std::set<int> alive;
      for (WeaponArmer* w : Weapons()) {
        alive.insert(w->GetInstanceID());
        if (!seen.count(w->GetInstanceID())) {
          seen[w->GetInstanceID()] = {w->WeaponIndex, frame};
          EXPECT_EQ(w->gameObject()->layer(), WeaponArmer::kWeaponLayer);
          EXPECT_EQ(w->SpawnId, 1) << "no room client";
          EXPECT_NEAR(w->transform()->position().z, 2, 0.5f);
          auto* body = w->GetComponent<rt::Rigidbody>();
          EXPECT_TRUE(body && !body->isKinematic());
        }
      }
      // A recorded weapon missing from this frame's set has just been destroyed; the first such
      // frame is kept.
      for (auto& [id, s] : seen)
        if (s.died < 0 && !alive.count(id)) s.died = frame;
    }
  };
  int frame = 0;
  GuideSpawnPoint::EnablePoint(2);
  // 1900 frames reach past the fourth spawn at 1800 and stop well short of a fifth at 2400.
  watch(1900, frame);
  std::vector<std::pair<int, int>> born;
  // The map is ordered by instance id, which says nothing about age, so the births are copied out
  // and sorted by frame.
  for (const auto& [id, s] : seen) born.emplace_back(s.born, s.weapon);
  std::sort(born.begin(), born.end());
  // At 0, 10, 20 and 30 s of being shown: weapons 2, 4, 2, 4 (indices + 1).
  ASSERT_EQ(born.size(), 4u);
  const int weapons[] = {2, 4, 2, 4};
  for (size_t i = 0; i < born.size(); ++i) {
    EXPECT_EQ(born[i].second, weapons[i]);
    EXPECT_NEAR(born[i].first, int(i) * 600, 2);
  }
  for (const auto& [id, s] : seen) {
    // The weapon born near frame 1800 is still alive when watching ends at 1900, so its life
    // cannot be measured. The earlier three end near 540, 1140 and 1740.
    if (s.died >= 0) {
      EXPECT_NEAR(s.died - s.born, 9 * 60, 2) << "gone 9 s after it appeared";
    }
  }

  // Hidden, the countdown keeps its value; shown again it goes on from there.
  GuideSpawnPoint::DisablePoint(2);
  const float cd = point->curSpawnCd;
  const size_t before = seen.size();
  // 1200 frames are two whole spawn intervals, so a countdown still running while hidden would be
  // bound to show.
  watch(1200, frame);
  EXPECT_EQ(seen.size(), before);
  EXPECT_EQ(point->curSpawnCd, cd);

  // One by hand: a missing weapon id logs and gives none, id 0 gives none quietly.
  Logs logs;
  EXPECT_EQ(point->OnSpawnWeapon(0), nullptr);
  EXPECT_EQ(point->OnSpawnWeapon(77), nullptr);
  EXPECT_TRUE(logs.Has("Can not find weapon id =77", rt::LogType::Error));
  // The point is still hidden here: a direct call hands out a weapon regardless, with the same
  // nine-second life as a timed spawn.
  rt::GameObject* w = point->OnSpawnWeapon(1);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->GetComponent<DestroyAfterTime>()->time, 9);
}

TEST_F(GuideObjects, ABotGroupAppearsFrozenAtItsPointsIsArmedThenReleased) {
  GuideMgr* mgr = Director();
  ASSERT_TRUE(mgr->npcMgr);
  GuideNpcMgr* npcs = mgr->npcMgr.get();
  Placed<GuideNpcRevivePoint>("P1", [](GuideNpcRevivePoint* p) { p->pointId = 1; }, {0, 2, 4});
  Placed<GuideNpcRevivePoint>("P2", [](GuideNpcRevivePoint* p) { p->pointId = 2; }, {0, 2, -4});
  ConfigNPC* group = loader->GetConfig<ConfigNPC>("7");
  // In each row the first value is the revive point, the second the weapon, the fifth the health
  // and the last whether the bot is pinned on landing. Point 9 does not exist, so the middle bot
  // must be skipped without stopping the third.
  group->npcList = {NpcData{1, 0, 0, 0, 150, false}, NpcData{9, 1, 0, 0, 0, false}, NpcData{2, -1, 0, 0, 0, true}};
  GuideDrama* drama = loader->GetConfig<GuideDrama>("2");
  GuideStep pick;
  pick.triggerType = GuideTriggerType::PickWeapon;
  GuideStep allDead;
  allDead.triggerType = GuideTriggerType::NpcAllDead;
  // The steps serve as a counter: the pick-up moves curStepId from 0 to 1, and each report that
  // all bots are dead moves it on by one until the fourth step finishes the drama.
  drama->GuideSteps = {pick, allDead, allDead, allDead};
  mgr->LoadDrama(2);

  Logs logs;
  mgr->DoGuideAction(GuideAction{GuideActionType::CreateNPC, 7, -1});
  EXPECT_EQ(logs.Errors(), std::vector<std::string>{"can not find npc revive point :9"});
  ASSERT_EQ(npcs->npcs.size(), 2u) << "the first and third bots are made";
  PlayerRootScript* a = npcs->npcs[0].controller.get();
  PlayerRootScript* b = npcs->npcs[1].controller.get();
  // The components are 145, 235 and 15 out of 255.
  const rt::Color green(0.5686275f, 0.92156863f, 0.05882353f, 1);
  for (PlayerRootScript* p : {a, b}) {
    EXPECT_TRUE(p->isRobot);
    EXPECT_EQ(p->info->layer, 21);
    EXPECT_EQ(p->info->myColor, green);
    EXPECT_EQ(p->info->myEffectColor, green);
    for (auto* col : p->GetComponentsInChildren<rt::Collider>(true)) EXPECT_EQ(col->gameObject()->layer(), 21);
    for (auto* body : p->GetComponentsInChildren<rt::Rigidbody>(true)) EXPECT_TRUE(body->isKinematic());
  }
  rt::Vector3 hip;
  ASSERT_TRUE(CharacterPlacement::HipPosition(a, hip));
  EXPECT_NEAR((hip - rt::Vector3(0, 2, 4)).magnitude(), 0, 1e-3);
  EXPECT_EQ(a->health->hp(), 150);
  EXPECT_FALSE(a->GetComponent<CreateFixedJointWhenTouchGround>());
  EXPECT_TRUE(b->GetComponent<CreateFixedJointWhenTouchGround>()) << "pinned on touching ground";
  EXPECT_EQ(npcs->npcs[0].state, GuideNpcMgr::NpcState::Start);

  // 0.1 s: armed. Weapon id 0 is weapon 1, -1 is none; the pick-up completes the drama's step.
  Frames(5);
  EXPECT_EQ(npcs->npcs[0].state, GuideNpcMgr::NpcState::Start);
  Frames(2);
  EXPECT_EQ(npcs->npcs[0].state, GuideNpcMgr::NpcState::Armed);
  EXPECT_EQ(npcs->npcs[1].state, GuideNpcMgr::NpcState::Armed);
  ASSERT_TRUE(a->aggress->attachedArmed());
  EXPECT_EQ(a->aggress->WeaponId(), 1);
  EXPECT_FALSE(b->aggress->attachedArmed());
  EXPECT_EQ(drama->curStepId, 1);
  EXPECT_TRUE(a->hipRig->isKinematic() && a->rigTorso->isKinematic()) << "still frozen while armed";
  // 0.1 s later: released.
  Frames(7);
  EXPECT_EQ(npcs->npcs[0].state, GuideNpcMgr::NpcState::Live);
  EXPECT_FALSE(a->hipRig->isKinematic());

  // Deaths: all dead once the last known bot dies, and again for a repeated report.
  mgr->NpcDie(nullptr);
  mgr->NpcDie(Create(false, {0, 0.98f, 8}, 22, 3003));
  mgr->NpcDie(a);
  EXPECT_EQ(drama->curStepId, 1);
  mgr->NpcDie(b);
  EXPECT_EQ(drama->curStepId, 2);
  mgr->NpcDie(b);
  EXPECT_EQ(drama->curStepId, 3);

  // A bot dying before it is armed counts as dead and is never armed.
  group->npcList = {NpcData{1, 0, 0, 0, 0, false}};
  // The reference turns false once the character is destroyed, whereas the raw pointer a must not
  // be followed after the removal.
  rt::Ref<PlayerRootScript> removed(a);
  mgr->RemoveNpc();
  EXPECT_TRUE(npcs->npcs.empty());
  Frames(1);
  EXPECT_FALSE(removed) << "removed bots are destroyed";
  mgr->CreateNpc(7);
  ASSERT_EQ(npcs->npcs.size(), 1u);
  PlayerRootScript* early = npcs->npcs[0].controller.get();
  // Reported before any frame has passed, so the bot is still in its Start state. It is the only
  // one in the group, which makes this the last "all dead" the drama waits for.
  mgr->NpcDie(early);
  EXPECT_TRUE(drama->isFinish);
  // 0.2 s covers both the arming and the release delay, so a timer that ignored the death would
  // have changed the state by now.
  Frames(12);
  EXPECT_EQ(npcs->npcs[0].state, GuideNpcMgr::NpcState::Dead);
  EXPECT_FALSE(early->aggress->attachedArmed());

  // Missing table: an empty group; without a director nothing is built.
  rt::Object::DestroyImmediate(mgr->gameObject());
  GuideNpcMgr* orphan = rt::GameObject::Create("Orphan")->AddComponent<GuideNpcMgr>();
  orphan->CreateNpc(7);
  EXPECT_TRUE(orphan->npcs.empty());
}

TEST_F(GuideObjects, ACheckpointIsTakenOnceAndStaysTheRevivePoint) {
  auto* game = rt::GameObject::Create("Game");
  GameMgr* gm = game->AddComponent<GameMgr>();
  PlayerRootScript* self = Create(true);
  // The command sent to the checkpoint below carries a seat number; giving the local character
  // seat 1 is what ties the two together.
  self->info->id_in_room = 1;
  auto* point = Placed<GuideRevivePoint>("Check", [](GuideRevivePoint* p) { p->id = 12; }, {0, 1, 3});
  rt::GameObject::Create("Marker")->transform()->SetParent(point->transform(), false);
  Frames(2);
  ASSERT_EQ(gm->GetSyncMapObjectParkourRevivePoint(12), point);
  point->SyncMapCustomCmd(1);
  EXPECT_EQ(self->info->parkour_revive_point_id, 12);
  EXPECT_FALSE(point->gameObject()->activeSelf());
  // Taking the checkpoint hides its object, yet the lookup by id must go on working, because the
  // racer keeps only the number 12 and not the object.
  EXPECT_EQ(gm->GetSyncMapObjectParkourRevivePoint(12), point) << "registered while hidden";
}

}  // namespace
