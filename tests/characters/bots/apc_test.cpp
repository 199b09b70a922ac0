// The tutorial NPCs' state machines: building from the table, the machine's rules, hovering,
// the chase distances and the delayed switch when the player comes near.
#include "characters/body/player_root_script.h"
#include "characters/bots/apc.h"
#include "characters/bots/apc_widget.h"
#include "characters/combat/player_aggress.h"
#include "characters/combat/player_health.h"
#include "tests/characters/characters_fixture.h"
#include "runtime/lua/lua_state.h"
#include "runtime/lua/lua_stack.h"
#include "combat/weapons/armed_forces_gun.h"

namespace chartest {
namespace {

using namespace AI::FSM;
using AI::FSM::APC::APCCommon;

class ApcTest : public CharacterTest {
 protected:
  void SetUp() override {
    CharacterTest::SetUp();
    table = loader->GetConfig<ConfigAIFSM>();
    ASSERT_TRUE(table);
  }
  // An AI id with these states, their records at index 0.
  void Define(int id, std::vector<StateID> states) {
    // Call this before Npc, which looks the id up in the table. The first state listed is the one
    // the machine starts in, so the order of `states` matters.
    AIData ai;
    ai.id = id;
    // Cleared first so that the entry holds exactly the given states, whatever a new AIData starts
    // with.
    ai.mStateConfigDatas.clear();
    for (StateID s : states) ai.mStateConfigDatas.push_back({s, 0});
    table->mAIDatas.push_back(ai);
  }
  // The player (the local character) at z = 0 and an NPC at `npcZ` driven by AI `id`.
  AI::FSM::APC::APC* Npc(int id, float npcZ) {
    // Each call overwrites `player` and `npc`, so a test that calls Npc again destroys the old
    // pair first, or those fighters stay in the scene with nothing pointing at them.
    player = Create(true, {0, 0.98f, 0}, 20, 1);
    npc = Create(false, {0, 0.98f, npcZ}, 21, 2);
    return APCCommon::AddAI(npc, id);
  }
  // 0 means that the machine holds no current state.
  static int State(AI::FSM::APC::APC* a) { return a->mAPCFSMSystem->currentFSMStateID; }
  // The added half rounds to the nearest frame: 2.3 s is 138 frames even if the float product
  // comes out just below 138, which plain truncation would make 137.
  void Seconds(float s) { Frames(int(s * 60 + 0.5f)); }

  ConfigAIFSM* table = nullptr;
  PlayerRootScript* player = nullptr;
  PlayerRootScript* npc = nullptr;
};

TEST_F(ApcTest, TheTableDefaultsAndTheMachineRules) {
  ConfigAIFSM fresh;
  EXPECT_EQ(fresh.mAIDatas.size(), 1u);
  EXPECT_EQ(fresh.mAIDatas[0].id, 1);
  ASSERT_EQ(fresh.mAIDatas[0].mStateConfigDatas.size(), 1u);
  EXPECT_EQ(fresh.mAIDatas[0].mStateConfigDatas[0].eStateID, StateID::Idle_0);
  EXPECT_EQ(fresh.mSwitchStateForDistanceDatas.size(), 2u);
  EXPECT_EQ(fresh.mChase_0Datas[0].detectObstacleLayerMask, (1 << 0) | (1 << 12) | (1 << 13) | (1 << 14) | (1 << 19));

  FSMSystem m;
  // A null state is ignored and the current id stays 0. The first real state added then becomes
  // current by itself, and adding Death_0 after it does not displace it.
  m.AddState(nullptr);
  EXPECT_EQ(m.currentFSMStateID, 0);
  m.AddState(std::make_shared<AI::FSM::APC::Idle_0>());
  m.AddState(std::make_shared<AI::FSM::APC::Death_0>());
  auto second = std::make_shared<AI::FSM::APC::Idle_0>();
  m.AddState(second);  // a second Idle_0 is refused
  EXPECT_EQ(m.currentFSMStateID, int(StateID::Idle_0));
  // The id alone cannot tell the two Idle_0 objects apart, so the pointer is compared: the machine
  // must still hold the first.
  EXPECT_NE(m.mFSMStateDic[int(StateID::Idle_0)], second);
  m.SwitchState(int(StateID::Hover));  // not held: ignored
  EXPECT_EQ(m.currentFSMStateID, int(StateID::Idle_0));
  m.SwitchState(0);
  EXPECT_EQ(m.currentFSMStateID, int(StateID::Idle_0));
  m.SwitchState(int(StateID::Death_0));
  EXPECT_EQ(m.currentFSMStateID, int(StateID::Death_0));
  m.DeleteState(int(StateID::Death_0), true);
  EXPECT_EQ(m.currentFSMStateID, int(StateID::Death_0)) << "a deleted current state stays current";
  m.Dispose();
  EXPECT_EQ(m.currentFSMStateID, 0);
  EXPECT_TRUE(m.mFSMStateDic.empty());

  // An id without an entry: a machine without states that does nothing.
  auto* none = Npc(77, 5);
  EXPECT_EQ(State(none), 0);
  // Nothing is asserted after this; the frames only have to pass with an empty machine attached.
  Frames(3);
}

// One cycle is 2 s of moving plus 1.5 s of standing, so the turn falls at 3.5 s. The checks at 1,
// 3.3, 3.7 and 5.2 s land in the first leg, the pause, just past the turn, and in the second leg,
// which lasts until 5.5 s.
TEST_F(ApcTest, HoverMovesTwoSecondsStandsOneAndAHalfThenTurns) {
  Define(5, {StateID::Hover});
  auto* apc = Npc(5, 8);
  auto* hover = dynamic_cast<AI::FSM::APC::Hover*>(apc->mAPCFSMSystem->currentFSMState.get());
  ASSERT_TRUE(hover);
  const float z0 = Pos(npc, Part::Hip).z;
  Seconds(1);
  EXPECT_TRUE(npc->isLookRightNow) << "the first leg goes toward -z";
  EXPECT_FALSE(hover->isLeftOrRight);
  Seconds(2.3f);  // 3.3 s: standing
  EXPECT_FALSE(hover->isLeftOrRight);
  // Taken while the NPC stands, so it marks the far end of the first leg and the base for
  // measuring the way back.
  const float z1 = Pos(npc, Part::Hip).z;
  EXPECT_LT(z1, z0 - 0.2f);
  Seconds(0.4f);  // 3.7 s: turned
  EXPECT_TRUE(hover->isLeftOrRight);
  Seconds(1.5f);
  EXPECT_FALSE(npc->isLookRightNow) << "the second leg goes toward +z";
  EXPECT_GT(Pos(npc, Part::Hip).z, z1 + 0.1f);
}

// The distances lie on both sides of each limit: 1.5 is under 2, 20 is under 25, 30 is between 25
// and 35, and 40 is over 35. At 30 a gunner and an unarmed NPC both keep chasing.
TEST_F(ApcTest, ChaseStopsAtTwoToBeatAtTwentyFiveToShootAndGuardsBeyondThirtyFive) {
  Define(6, {StateID::Chase_0, StateID::Beat_0, StateID::AutoShoot_0, StateID::Guard_0});
  struct Case {
    const char* what;
    float z;
    bool gun;
    StateID after;
  };
  const Case cases[] = {
      {"unarmed at 30 keeps chasing", 30, false, StateID::Chase_0},
      {"unarmed at 1.5 beats", 1.5f, false, StateID::Beat_0},
      {"a gun at 20 shoots", 20, true, StateID::AutoShoot_0},
      {"a gun at 30 keeps chasing", 30, true, StateID::Chase_0},
      {"at 40 it guards", 40, false, StateID::Guard_0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* apc = Npc(6, c.z);
    if (c.gun) {
      auto* gun = rt::GameObject::Create("Gun")->AddComponent<ArmedForcesGun>();
      // The component is added to a bare object, so the test itself marks it as a gun.
      gun->isGun = true;
      npc->aggress->SetAttachedArmed(gun);
    }
    // Checked before any frame runs, so the state seen after the single frame below comes from one
    // update of the chase.
    ASSERT_EQ(State(apc), int(StateID::Chase_0));
    Frames(1);
    EXPECT_EQ(State(apc), int(c.after));
    rt::Object::DestroyImmediate(npc->gameObject());
    rt::Object::DestroyImmediate(player->gameObject());
  }
}

// Guard_0 is listed first, so the NPC starts on guard, and 34 is just inside the limit. Chase_0
// has to be in the list too, since a switch to a state the machine does not hold is ignored.
TEST_F(ApcTest, AGuardResumesChasingWithinThirtyFive) {
  Define(7, {StateID::Guard_0, StateID::Chase_0});
  auto* apc = Npc(7, 34);
  ASSERT_EQ(State(apc), int(StateID::Guard_0));
  Frames(1);
  EXPECT_EQ(State(apc), int(StateID::Chase_0));
}

TEST_F(ApcTest, TheDistanceSwitchComesTwoSecondsAfterThePlayerCameNear) {
  Define(8, {StateID::SwitchStateForDistance, StateID::Chase_0});
  // Define points every state at record 0, so that record is put back to its defaults and the
  // timing does not depend on what the loaded table carries.
  table->mSwitchStateForDistanceDatas[0] = SwitchStateForDistanceData{};
  auto* apc = Npc(8, 2.5f);
  auto* sw = dynamic_cast<AI::FSM::APC::SwitchStateForDistance*>(apc->mAPCFSMSystem->currentFSMState.get());
  ASSERT_TRUE(sw);
  Frames(1);
  EXPECT_EQ(sw->timingState, 1) << "the first check comes at once";
  // With the frame already run this makes about 1.92 s, still short of the two seconds; the next
  // 0.2 s brings it to about 2.12 s.
  Seconds(1.9f);
  EXPECT_EQ(State(apc), int(StateID::SwitchStateForDistance));
  Seconds(0.2f);
  EXPECT_EQ(State(apc), int(StateID::Chase_0));

  // Far away nothing counts down.
  rt::Object::DestroyImmediate(npc->gameObject());
  rt::Object::DestroyImmediate(player->gameObject());
  // A new pair gets a new machine from the same entry, so no countdown carries over. The 3 s wait
  // is longer than the 2 s delay and would show a switch.
  auto* far = Npc(8, 6);
  Seconds(3);
  EXPECT_EQ(State(far), int(StateID::SwitchStateForDistance));
}

TEST_F(ApcTest, ADeadNpcEntersDeathAndStaysThere) {
  Define(9, {StateID::Hover, StateID::Death_0});
  auto* apc = Npc(9, 8);
  // The handler is called directly, without any damage, and the switch must happen inside the
  // call, before a frame runs.
  apc->OnDieHandler(npc->health.get());
  EXPECT_EQ(State(apc), int(StateID::Death_0));
  Seconds(1);
  EXPECT_EQ(State(apc), int(StateID::Death_0));
  // Removing a dead NPC and running one more frame exercises the teardown of a machine that is in
  // its death state.
  rt::Object::DestroyImmediate(npc->gameObject());
  Frames(1);
}

// The script-side machine's widget: it steers its own character and, when switched off, hands the
// machine its dispose step once and lets it go.
TEST_F(ApcTest, TheScriptMachinesWidgetSteersItsCharacterAndDisposesTheMachineOnce) {
  PlayerRootScript* p = Create(false);
  auto* w = p->gameObject()->AddComponent<APCWidget>();
  EXPECT_EQ(w->aiID, 1);
  EXPECT_EQ(w->mAPCHelperLuaTableFileName, "Battle.AI.FSM.APC.APCHelper");
  w->SetEnabled(false);  // no machine yet: nothing to dispose
  w->SetEnabled(true);
  Frames(1);
  ASSERT_EQ(w->mController.get(), p);
  w->MoveRight();
  EXPECT_TRUE(p->isLookRightNow);
  w->MoveLeft();
  EXPECT_FALSE(p->isLookRightNow);

  rt::lua::LuaState lua;
  // Dispose counts its calls and stores whether `self` is the machine table, which shows that the
  // widget passes the table as the first argument.
  ASSERT_TRUE(
      lua.DoString("calls = 0; machine = {Dispose = function(self) calls = calls + 1; same = self == machine end}"));
  w->mAPCFSMSystemLuaTable = lua.GetTable("machine");
  w->SetEnabled(false);
  EXPECT_EQ(lua.GetGlobal("calls").number(), 1);
  EXPECT_TRUE(lua.GetGlobal("same").is<bool>() && lua.GetGlobal("same").as<bool>()) << "called with the machine itself";
  // The Lua state is local to this test and ends before the fixture is torn down, so the widget
  // must have let go of its reference by then.
  EXPECT_FALSE(w->mAPCFSMSystemLuaTable.valid());
  w->SetEnabled(true);
  w->SetEnabled(false);
  EXPECT_EQ(lua.GetGlobal("calls").number(), 1) << "dropped after its dispose";
}

}  // namespace
}  // namespace chartest
