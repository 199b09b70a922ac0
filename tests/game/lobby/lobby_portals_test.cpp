// The menu scene's portals on the packaged "GameLogin" scene: their gaps, events, pushes and
// walkers; the hiding switch; and the way back to the menu.
#include <gmock/gmock.h>

#include <functional>

#include "game/lobby/hide_change_scene_object.h"
#include "game/lobby/lobby_portals.h"
#include "tests/game/menu_scene_fixture.h"
#include "runtime/physics/collider.h"

namespace menutest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class LobbyPortalsTest : public MenuSceneTest {
 protected:
  void SetUp() override {
    MenuSceneTest::SetUp();
    // Without the menu scene there is nothing to set up: report the failure, do not crash.
    if (HasFatalFailure()) return;
    // Contacts before a portal's first gap has passed since the scene began are swallowed.
    Frames(3 * 60);
    ground->Revive();
    me = RootOf(ground->currentPlayer);
    ASSERT_NE(me, nullptr);
    // Frozen far from every portal: only the contacts a test makes reach them.
    Freeze(me);
    MoveHipTo(me, {0, 5, 30});
    Frames(1);
    myPart = me->hipRig->GetComponent<rt::Collider>();
    rt::GameObject* probeObject = rt::GameObject::Create("TorsoProbe");
    probeObject->transform()->SetPosition({0, 200, 400});
    probe = probeObject->AddComponent<rt::Rigidbody>();
    probe->SetUseGravity(false);
    probe->SetDrag(0);
    me->rigTorso = probe;
    ASSERT_NE(myPart, nullptr);
    ClearEvents();
  }
  template <class P>
  static P* Portal() {
    auto all = rt::FindObjectsOfType<P>();
    return all.empty() ? nullptr : all[0];
  }
  std::vector<std::string> Misc() const { return FiredStarting("Misc|"); }
  // The z speed the practice character's torso gets from `touch`: its torso is read through a
  // free probe body far from everything (no gravity, no drag), whose velocity after one step is
  // exactly the velocity change received.
  float PushAfter(const std::function<void()>& touch) {
    // Pushes of earlier contacts act first.
    Frames(2);
    probe->SetVelocity(rt::Vector3::zero);
    touch();
    // Two frames hold at least one physics step, in which the change acts once.
    Frames(2);
    return probe->velocity().z;
  }
  PlayerRootScript* me = nullptr;
  rt::Collider* myPart = nullptr;
  rt::Rigidbody* probe = nullptr;
};

// One row per portal: the gap, the events, the push direction.
struct PortalCase {
  const char* name;
  std::function<void(rt::Collider*)> touch;
  std::function<void(rt::Collider*)> leave;
  float gap;
  const char* enter;
  const char* exit;
  float pushZ;
};

TEST_F(LobbyPortalsTest, EachPortalKeepsItsGapFiresItsEventsAndPushesThePracticeCharacter) {
  const PortalCase cases[] = {
      {"room", [](rt::Collider* c) { Portal<GoGameRoom>()->Contact(c); },
       [](rt::Collider* c) { Portal<GoGameRoom>()->Exit(c); }, 1, "Misc|GAME_LOGIN_ROOM_ENTER",
       "Misc|GAME_LOGIN_ROOM_EXIT", -300},
      {"selector", [](rt::Collider* c) { Portal<GoGameSelector>()->Contact(c); },
       [](rt::Collider* c) { Portal<GoGameSelector>()->Exit(c); }, 2, "Misc|GAME_LOGIN_GAME_SELECTOR_ENTER",
       "Misc|GAME_LOGIN_GAME_SELECTOR_EXIT", -2000},
      {"hero way", [](rt::Collider* c) { Portal<GoHeroWay>()->Contact(c); },
       [](rt::Collider* c) { Portal<GoHeroWay>()->Exit(c); }, 1, "Misc|GAME_LOGIN_HERO_WAY_ENTER",
       "Misc|GAME_LOGIN_HERO_WAY_EXIT", 300},
      {"map editor", [](rt::Collider* c) { Portal<GoMapEditorEntry>()->Contact(c); },
       [](rt::Collider* c) { Portal<GoMapEditorEntry>()->Exit(c); }, 1, "Misc|GAME_LOGIN_MAP_EDITOR_ENTER",
       "Misc|GAME_LOGIN_MAP_EDITOR_EXIT", 0},
  };
  for (const PortalCase& c : cases) {
    SCOPED_TRACE(c.name);
    ClearEvents();
    const float pushed = PushAfter([&] { c.touch(myPart); });
    EXPECT_NEAR(pushed, c.pushZ, 1e-2f);
    // Inside the gap: neither event nor push; after it, both again.
    Frames(int(c.gap * 60) - 8);
    EXPECT_EQ(PushAfter([&] { c.touch(myPart); }), 0) << "no push inside the gap";
    Frames(6);
    c.touch(myPart);
    c.leave(myPart);
    EXPECT_THAT(Misc(), ElementsAre(c.enter, c.enter, c.exit));
  }
}

TEST_F(LobbyPortalsTest, ABallStartsTheGapAndOtherLayersArePushedWithoutEvents) {
  rt::GameObject* ball = rt::GameObject::Create("Ball");
  auto* ballCollider = ball->AddComponent<rt::SphereCollider>();
  GoGameRoom* room = Portal<GoGameRoom>();
  room->Contact(ballCollider);
  Frames(30);
  room->Contact(myPart);
  EXPECT_THAT(Misc(), IsEmpty()) << "the ball's contact 0.5 s earlier opened the gap";

  // A walker character whose parts are on another layer: pushed and removed, no script event.
  ground->CreateTargetPlayer();
  rt::Ref<rt::GameObject> walker = ground->targetPlayer;
  walker->AddComponent<GoGameSelectAndRemove>();
  PlayerRootScript* dummy = RootOf(walker);
  Frames(61);
  ClearEvents();
  room->Contact(dummy->hipRig->GetComponent<rt::Collider>());
  Frames(1);
  EXPECT_FALSE(walker);
  EXPECT_THAT(Misc(), IsEmpty());
  EXPECT_THAT(FiredStarting("ui|GameLoginGuide"), ElementsAre("ui|GameLoginGuide_TargetPlayerDestroy"));

  // The hero path removes only its own walker.
  ground->CreateTargetPlayer();
  rt::Ref<rt::GameObject> other = ground->targetPlayer;
  other->AddComponent<GoGameSelectAndRemove>();
  Portal<GoHeroWay>()->Contact(RootOf(other)->hipRig->GetComponent<rt::Collider>());
  Frames(1);
  EXPECT_TRUE(other);
}

TEST_F(LobbyPortalsTest, HidingSwitchesOffAllButTheRoomPortalUntilItsSceneGoes) {
  HideChangeSceneObject* hide = HideChangeSceneObject::ins();
  ASSERT_NE(hide, nullptr);
  hide->HideAllThing();
  for (const auto& post : hide->SignPosts) EXPECT_FALSE(post->activeSelf());
  hide->ShowAllThing();
  EXPECT_FALSE(GoHeroWay::canwork) << "showing changes nothing";
  Portal<GoGameRoom>()->Contact(myPart);
  EXPECT_NEAR(PushAfter([&] { Portal<GoHeroWay>()->Contact(myPart); }), 300, 1e-2f) << "the hero path still pushes";
  // The closed local game does nothing at all while switched off.
  Portal<GoLanGame>()->Contact(myPart);
  EXPECT_THAT(Misc(), ElementsAre("Misc|GAME_LOGIN_ROOM_ENTER"));
  EXPECT_THAT(FiredStarting("ui|pop_msg"), IsEmpty());
  hide->SetSignPostVisible(true);
  EXPECT_TRUE(hide->isSignPostVisible);
  for (const auto& post : hide->SignPosts) EXPECT_TRUE(post->activeSelf());

  // A new visit of the scene re-arms the portals.
  SceneMgr::LoadLevel("GameLogin");
  Frames(2);
  EXPECT_TRUE(GoHeroWay::canwork && GoGameSelector::canwork && GoMapEditorEntry::canwork && GoLanGame::canwork);
  ASSERT_NE(HideChangeSceneObject::ins(), nullptr);
  EXPECT_NE(HideChangeSceneObject::ins(), hide);
}

TEST_F(LobbyPortalsTest, TheClosedLocalGameTellsAndPushesAndTheMapEditorPadRecentresTheBody) {
  EXPECT_NEAR(PushAfter([&] { Portal<GoLanGame>()->Contact(myPart); }), 300, 1e-2f);
  EXPECT_THAT(FiredStarting("ui|pop_msg"), ElementsAre("ui|pop_msg|尚未开放此功能"));
  EXPECT_THAT(Misc(), IsEmpty());

  auto* torsoTag = me->GetComponentInChildren<TagPlayerTorso>(true);
  rt::Transform* container = torsoTag->transform()->parent();
  std::vector<float> heights;
  for (int i = 0; i < container->childCount(); ++i) {
    rt::Transform* part = container->GetChild(i);
    part->SetLocalPosition(part->localPosition() + rt::Vector3(0, 0, 2.5f));
    heights.push_back(part->localPosition().y);
  }
  Portal<GoMapEditorEntry>()->Contact(myPart);
  for (int i = 0; i < container->childCount(); ++i) {
    rt::Transform* part = container->GetChild(i);
    EXPECT_EQ(part->localPosition(), rt::Vector3(0, heights[size_t(i)], 0));
  }
}

TEST_F(LobbyPortalsTest, FallingOutLoadsTheMenuSceneOnceAndTheRealTriggerReachesThePortal) {
  GoGameLogin* back = Portal<GoGameLogin>();
  ASSERT_NE(back, nullptr);
  rt::GameObject* ball = rt::GameObject::Create("Ball");
  back->Contact(ball->AddComponent<rt::SphereCollider>());
  EXPECT_FALSE(back->hasGo) << "only a character counts";
  for (auto* part : me->GetComponentsInChildren<rt::Collider>(true)) back->Contact(part);
  EXPECT_TRUE(back->hasGo);
  SceneGameLogin* before = ground;
  Frames(2);
  EXPECT_NE(SceneGameLogin::ins(), before) << "the menu scene was loaded anew";
  EXPECT_EQ(rt::FindObjectsOfType<GoGameLogin>().size(), 1u);

  // Physics: the practice character walking into the room portal's trigger is heard.
  ground = SceneGameLogin::ins();
  Frames(2 * 60);
  ground->Revive();
  me = RootOf(ground->currentPlayer);
  ClearEvents();
  MoveHipTo(me, Portal<GoGameRoom>()->transform()->position() + rt::Vector3(0, 0.5f, 0));
  Frames(3);
  EXPECT_THAT(Misc(), ::testing::Contains("Misc|GAME_LOGIN_ROOM_ENTER"));
}

}  // namespace
}  // namespace menutest
