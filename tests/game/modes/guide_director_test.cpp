// The tutorial director: dramas of steps that wait for one trigger each, the actions they run on
// the controls, cameras, walls, tips and the local character, and the analytics reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "characters/body/player_root_script.h"
#include "characters/body/tags.h"
#include "characters/cameras/i_follow.h"
#include "foundation/config/config_loader.h"
#include "foundation/config/config_tables.h"
#include "game/core/game_mgr.h"
#include "game/modes/go_right.h"
#include "game/modes/guide_edge.h"
#include "game/modes/guide_mgr.h"
#include "game/modes/guide_npc_mgr.h"
#include "game/modes/guide_spawn_point.h"
#include "game/modes/guide_tip.h"
#include "game/modes/guide_trigger.h"
#include "platform/sdk/umeng_sdk_host.h"
#include "runtime/engine/log.h"
#include "runtime/physics/joint.h"
#include "runtime/ui/rect_transform.h"
#include "tests/game/guide_fixture.h"
#include "tests/characters/controls_fixture.h"
#include "characters/combat/player_aggress.h"
#include "characters/combat/player_health.h"
#include "characters/combat/player_info.h"
#include "runtime/lua/lua_state.h"
#include "runtime/physics/collider.h"
#include "ui/lua/lua_mgr.h"

namespace {

using T = GuideTriggerType;
using A = GuideActionType;

// The analytics service's side: every event as "id" or "id|label".
class AnalyticsLog : public UmengAgent {
 public:
  // Only the channel is kept. A non-empty value later proves that the host component really
  // started the agent.
  void Start(const std::string&, const std::string& channel) override { started = channel; }
  void SetLogEnabled(bool) override {}
  void Event(const std::string& id) override { events.push_back(id); }
  void Event(const std::string& id, const std::string& label) override { events.push_back(id + "|" + label); }
  std::string started;
  std::vector<std::string> events;
};

// A follow camera that records what the director asks of it.
class FollowLog : public rt::ScriptBehaviour, public IFollow {
 public:
  // The object is both the behaviour and the IFollow, so it hands itself out and the manager's
  // camera list can hold it.
  rt::ScriptBehaviour* Attach() override { return this; }
  rt::Camera* Camera() override { return nullptr; }
  void SetHip(TagPlayerHip*) override {}
  void SetController(PlayerRootScript*) override {}
  void CheckEdge() override { calls.push_back("check"); }
  void SetEdge(IFollowEdgeEnum edge, float value) override {
    // The value is cut to a whole number, so an edge at 20.0 is logged as "left 20". Tests should
    // place walls at whole positions.
    calls.push_back((edge == IFollowEdgeEnum::Left ? "left " : "right ") + std::to_string(int(value)));
  }
  void SetEnable(bool on) override {
    // The flag holds the latest state while the log keeps the order, since rows clear the log but
    // still need to read the state.
    enabled = on;
    calls.push_back(on ? "on" : "off");
  }
  bool enabled = true;
  std::vector<std::string> calls;
};

using guidetest::Logs;
using guidetest::Placed;

// The defaults mean no target and no delay. A delay of -1 behaves like 0 here: the action runs
// inside the delivery.
GuideAction Act(A type, int target = -1, float delay = -1) { return GuideAction{type, target, delay}; }

// Leaving out the conditions gives a step that any delivery of its type completes, whatever
// parameters come with it.
GuideStep Step(T type, std::vector<GuideTriggerCondition> conditions = {}, std::vector<GuideAction> actions = {},
               std::string finishEvent = "", std::string dieEvent = "") {
  GuideStep s;
  s.triggerType = type;
  s.triggerConditions = std::move(conditions);
  s.actionList = std::move(actions);
  s.reportFinishEvent = std::move(finishEvent);
  s.reportDieEvent = std::move(dieEvent);
  return s;
}

// Adds three things to the controls fixture: a Lua state whose Events.fire records its calls, an
// analytics agent that records reports, and helpers that write dramas straight into the config
// cache. Tests fill dramas, load and trigger them through the director, then read back what was
// fired and reported.
class GuideTest : public chartest::ControlsTest {
 protected:
  // The order matters: the Lua Events table exists before any director can fire into it, and the
  // agent is set before the host that starts it. The closing frame lets the host start.
  void SetUp() override {
    ControlsTest::SetUp();
    lua = rt::GameObject::Create("LuaMgr")->AddComponent<LuaMgr>();
    // Events.fire keeps "group|name|args", vectors as (x,y).
    ASSERT_TRUE(lua->state()->DoString(R"lua(
      fired = {}
      local function text(v)
        if type(v) == "table" then return string.format("(%g,%g)", v.x, v.y) end
        return tostring(v)
      end
      Events = { fire = function(...)
        local t = {}
        for i = 1, select('#', ...) do t[i] = text((select(i, ...))) end
        fired[#fired + 1] = table.concat(t, "|")
      end }
    )lua"));
    analytics = std::make_shared<AnalyticsLog>();
    UmengSDKHost::agent = analytics;
    scene->AddComponent<UmengSDKHost>();
    Frames(1);
  }

  // The director on its own object, started, with its opening drama 1 left empty.
  GuideMgr* Director() {
    // The director opens drama 1 when it starts, so the drama has to be emptied before the
    // component is added. Otherwise its shipped steps would mix with those of the test.
    Drama(1, {});
    auto* go = rt::GameObject::Create("Guide");
    GuideMgr* mgr = go->AddComponent<GuideMgr>();
    // Runs the director's start. The empty drama 1 finishes at once and leaves the set, so tests
    // that count dramas begin from zero.
    Frames(1);
    // Drops whatever was fired during start-up, so the first check in a test sees only its own
    // events.
    TakeFired();
    return mgr;
  }
  // The cached table of drama `id`, filled with these steps.
  GuideDrama* Drama(int id, std::vector<GuideStep> steps) {
    // The steps are written into the cached object, so a later LoadDrama with the same id runs
    // them and the returned pointer shows its progress. Call this before LoadDrama: it does not
    // reset curStepId or isFinish.
    GuideDrama* d = loader->GetConfig<GuideDrama>(std::to_string(id));
    d->GuideSteps = std::move(steps);
    return d;
  }
  // Returns the events since the last call and empties the Lua list, so each check covers only
  // what happened in between. An expectation of "nothing fired" depends on the earlier events
  // having been taken.
  std::vector<std::string> TakeFired() {
    std::vector<std::string> out;
    auto n = lua->state()->Eval("return #fired");
    const int count = n && !n->empty() ? int((*n)[0].number()) : 0;
    // Lua lists count from 1, so the loop runs up to and including count.
    for (int i = 1; i <= count; ++i) {
      auto v = lua->state()->Eval("return fired[" + std::to_string(i) + "]");
      // An entry that cannot be read as a string becomes an empty one, which keeps the number of
      // events right and makes the comparison fail visibly.
      out.push_back(v && !v->empty() && (*v)[0].is<std::string>() ? (*v)[0].as<std::string>() : "");
    }
    EXPECT_TRUE(lua->state()->DoString("fired = {}"));
    return out;
  }
  // Uses the same "(%g,%g)" format as the Lua recorder, so a position passed to Events.fire and
  // one read from the control give identical text.
  static std::string At(rt::Component* control) {
    rt::Vector2 p = control->GetComponent<rt::RectTransform>()->anchoredPosition();
    char buf[64];
    std::snprintf(buf, sizeof buf, "(%g,%g)", p.x, p.y);
    return buf;
  }

  LuaMgr* lua = nullptr;
  std::shared_ptr<AnalyticsLog> analytics;
};

// Three dramas wait for the same trigger type with different conditions, so one delivery shows at
// once which of them match.
TEST_F(GuideTest, ConditionsCompareTheParameterTextExactlyAndAStepWithoutConditionsTakesAnyParameters) {
  GuideMgr* mgr = Director();
  GuideDrama* three = Drama(2, {Step(T::PosTrigger, {{"posId", "3"}}, {Act(A::ShowEffectKill)}), Step(T::PosTrigger)});
  GuideDrama* zeroThree = Drama(3, {Step(T::PosTrigger, {{"posId", "03"}}, {Act(A::ShowEffectSuccess)})});
  GuideDrama* twoKeys = Drama(4, {Step(T::PosTrigger, {{"posId", "3"}, {"door", "a"}})});
  mgr->LoadDrama(2);
  mgr->LoadDrama(3);
  mgr->LoadDrama(4);

  // Without parameters, with another key, or with another type nothing completes.
  mgr->TriggerDrama(T::PosTrigger);
  // The value is right but the key is "pos" instead of "posId", so the condition finds nothing to
  // compare with.
  mgr->TriggerDrama(T::PosTrigger, GuideTriggerParams{{"pos", "3"}});
  mgr->TriggerDrama(T::PickWeapon, GuideTriggerParams{{"posId", "3"}});
  EXPECT_EQ(three->curStepId, 0);
  EXPECT_TRUE(TakeFired().empty());

  // The local character entering the position trigger of id 3 delivers "posId" = "3".
  auto* trigger = rt::GameObject::Create("Pos3")->AddComponent<GuidePosTrigger>();
  trigger->posId = 3;
  EXPECT_EQ(trigger->triggerType, T::PosTrigger);
  // A character that is not the local one must leave the trigger unused, or it would be spent
  // before the player arrives.
  PlayerRootScript* other = Create(false, {0, 0.98f, 3}, 21, 2002);
  trigger->OnTriggerEnter(other->GetRigidbody(chartest::Part::T)->GetComponent<rt::Collider>());
  EXPECT_FALSE(trigger->hasTriggered);
  PlayerRootScript* self = Create(true);
  // Taken before the trigger fires, because the raw pointer must not be used once the next frame
  // has destroyed the object.
  rt::Ref<GuidePosTrigger> fired(trigger);
  trigger->OnTriggerEnter(self->GetRigidbody(chartest::Part::T)->GetComponent<rt::Collider>());
  // Still readable here, since the object goes only in the following frame.
  EXPECT_TRUE(trigger->hasTriggered);
  EXPECT_EQ(three->curStepId, 1);
  EXPECT_EQ(zeroThree->curStepId, 0) << "\"03\" is not \"3\"";
  EXPECT_EQ(twoKeys->curStepId, 0) << "every condition must hold";
  EXPECT_EQ(TakeFired(), std::vector<std::string>{"ui|guide_ShowEffectKill"});
  Frames(1);
  EXPECT_FALSE(fired) << "a position trigger goes once it fired";

  // The second step has no conditions: any parameters will do.
  mgr->TriggerDrama(T::PosTrigger, GuideTriggerParams{{"anything", "x"}});
  EXPECT_TRUE(three->isFinish);
  // Both keys match now, so the last of the three waiting conditions lets its step through. Extra
  // or missing keys were what held it back before.
  mgr->TriggerDrama(T::PosTrigger, GuideTriggerParams{{"posId", "3"}, {"door", "a"}});
  EXPECT_EQ(twoKeys->curStepId, 1);

  // Trigger helpers refuse empty keys and values.
  GuideDrama* anyPos = Drama(5, {Step(T::PosTrigger)});
  mgr->LoadDrama(5);
  trigger = rt::GameObject::Create("Pos")->AddComponent<GuidePosTrigger>();
  trigger->Trigger("posId", "");
  trigger->Trigger("", "1");
  // One good pair does not save the call: the empty value in the second pair makes the helper
  // refuse the whole delivery.
  trigger->Trigger("a", "1", "b", "");
  EXPECT_FALSE(anyPos->isFinish);
  // Without parameters the helper does deliver, which shows that the refusals above came from the
  // empty texts and not from the drama.
  trigger->Trigger();
  EXPECT_TRUE(anyPos->isFinish);
}

// Each waiting drama moves at most one step per delivery, even when its next step waits for the
// same type. Otherwise one pickup would run through both steps.
TEST_F(GuideTest, OneDeliveryCompletesOneStepAndADramaLeavesTheSetAfterItsLast) {
  GuideMgr* mgr = Director();
  GuideDrama* twice = Drama(
      2, {Step(T::PickWeapon, {}, {Act(A::ShowEffectKill)}), Step(T::PickWeapon, {}, {Act(A::ShowEffectSuccess)})});
  GuideDrama* other = Drama(3, {Step(T::PickWeapon)});
  mgr->LoadDrama(2);
  mgr->LoadDrama(3);
  // Exactly two, so the opening drama 1 has already left the set.
  ASSERT_EQ(mgr->dramas.size(), 2u);

  mgr->TriggerDrama(T::PickWeapon);
  EXPECT_EQ(twice->curStepId, 1);
  EXPECT_FALSE(twice->isFinish) << "two PickWeapon steps need two deliveries";
  EXPECT_TRUE(other->isFinish);
  EXPECT_EQ(TakeFired(), std::vector<std::string>{"ui|guide_ShowEffectKill"});
  ASSERT_TRUE(twice->GetCurStep());
  // The current step is now the second one, and its action has not run yet: actions belong to the
  // completion of a step, not to reaching it.
  EXPECT_EQ(twice->GetCurStep()->actionList[0].actionType, A::ShowEffectSuccess);
  mgr->TriggerDrama(T::PickWeapon);
  EXPECT_TRUE(twice->isFinish);
  // Past the last step there is no current one, so callers have to expect null from a finished
  // drama.
  EXPECT_FALSE(twice->GetCurStep());
  EXPECT_EQ(TakeFired(), std::vector<std::string>{"ui|guide_ShowEffectSuccess"});
  // A finished drama takes no more triggers.
  mgr->TriggerDrama(T::PickWeapon);
  EXPECT_TRUE(TakeFired().empty());

  // Both finished in the same frame: they leave in two successive frames.
  ASSERT_EQ(mgr->dramas.size(), 2u);
  {
    Logs logs;
    // A drama counts as running for as long as it is in the set, so loading it again is refused
    // with an error until a frame has removed it.
    mgr->LoadDrama(2);
    EXPECT_TRUE(logs.Has("drama 2 is already running", rt::LogType::Error)) << "finished but not yet removed";
    EXPECT_TRUE(twice->isFinish) << "its state is not touched";
  }
  // Only one finished drama is removed per frame: two are left before this frame, one after it and
  // none after the next.
  Frames(1);
  EXPECT_EQ(mgr->dramas.size(), 1u);
  Frames(1);
  EXPECT_TRUE(mgr->dramas.empty());

  // Loaded again it starts over from step 0.
  mgr->LoadDrama(2);
  // Loading resets both the step and the finished flag. The cached table would otherwise keep the
  // state of its last run.
  EXPECT_EQ(twice->curStepId, 0);
  EXPECT_FALSE(twice->isFinish);
}

// LoadDrama delivers the start trigger before it returns, so the results can be checked without
// running a frame.
TEST_F(GuideTest, TheStartTriggerRunsDuringTheLoadAndOnlyForTheLoadedDrama) {
  GuideMgr* mgr = Director();
  // The second step keeps this drama in the set while drama 3 is loaded, so it could wrongly
  // receive that drama's start.
  GuideDrama* waiting = Drama(2, {Step(T::DramaStart, {}, {Act(A::ShowEffectSuccess)}), Step(T::UseShield)});
  mgr->LoadDrama(2);
  EXPECT_EQ(TakeFired(), std::vector<std::string>{"ui|guide_ShowEffectSuccess"});
  // Only the start step is done; the drama now waits for the shield.
  EXPECT_EQ(waiting->curStepId, 1);
  GuideDrama* opening = Drama(3, {Step(T::DramaStart, {}, {Act(A::ShowEffectKill)})});
  mgr->LoadDrama(3);
  EXPECT_EQ(TakeFired(), std::vector<std::string>{"ui|guide_ShowEffectKill"}) << "drama 2 did not see drama 3's start";
  EXPECT_TRUE(opening->isFinish);
  GuideDrama* empty = Drama(4, {});
  mgr->LoadDrama(4);
  EXPECT_TRUE(empty->isFinish) << "a drama without steps finishes on its start";
  // The director's own start opened drama 1 (emptied here) and it has gone since.
  EXPECT_TRUE(loader->GetConfig<GuideDrama>("1")->isFinish);
}

// Delayed actions run on their own clock and do not need their drama to be in the set any more.
TEST_F(GuideTest, ActionsRunInsideTheDeliveryOrAfterTheirDelayEvenWhenTheDramaHasFinished) {
  GuideMgr* mgr = Director();
  GuideDrama* d = Drama(
      2, {Step(T::ThrowWeapon, {},
               {Act(A::ShowEffectKill, -1, 0), Act(A::ShowEffectSuccess, -1, 2), Act(A::ShowEffectComplete, -1, 2)})});
  mgr->LoadDrama(2);
  mgr->TriggerDrama(T::ThrowWeapon);
  EXPECT_EQ(TakeFired(), std::vector<std::string>{"ui|guide_ShowEffectKill"}) << "delay 0 runs inside the delivery";
  EXPECT_TRUE(d->isFinish);
  // At 60 frames a second the 2 s delay ends on frame 120, so after 119 frames nothing may have
  // fired yet.
  Frames(119);
  EXPECT_TRUE(TakeFired().empty());
  EXPECT_TRUE(mgr->dramas.empty()) << "the drama left the set meanwhile";
  Frames(1);
  // Two actions with the same delay run in the order of the step's list.
  EXPECT_EQ(TakeFired(), (std::vector<std::string>{"ui|guide_ShowEffectSuccess", "ui|guide_ShowEffectComplete"}))
      << "2 s of scaled time after the delivery";
}

TEST_F(GuideTest, ATriggerDramaActionLoadsOneFrameLaterAndARunningDramaKeepsItsState) {
  GuideMgr* mgr = Director();
  // Two equal steps, so that one trigger leaves the drama in the middle, at step 1. A wrong
  // restart would show as step 0.
  GuideDrama* first = Drama(2, {Step(T::UseShield), Step(T::UseShield)});
  // One action names the running drama 2 and the next the idle drama 4, so a refused load is
  // followed by one that must still work.
  Drama(3, {Step(T::PickWeapon, {}, {Act(A::TriggerDrama, 2), Act(A::TriggerDrama, 4)})});
  GuideDrama* later = Drama(4, {Step(T::DramaStart, {}, {Act(A::ShowEffectKill)})});
  mgr->LoadDrama(2);
  mgr->TriggerDrama(T::UseShield);
  ASSERT_EQ(first->curStepId, 1);
  mgr->LoadDrama(3);
  Logs logs;
  mgr->TriggerDrama(T::PickWeapon);
  // No error yet, because the action has only asked for the load and the attempt comes in the next
  // frame.
  EXPECT_TRUE(logs.Errors().empty());
  EXPECT_TRUE(TakeFired().empty()) << "drama 4 waits for the next frame";
  Frames(1);
  EXPECT_TRUE(logs.Has("drama 2 is already running", rt::LogType::Error));
  EXPECT_EQ(first->curStepId, 1);
  EXPECT_FALSE(first->isFinish);
  // The refusal of drama 2 did not stop the load of drama 4 in the same frame.
  EXPECT_EQ(TakeFired(), std::vector<std::string>{"ui|guide_ShowEffectKill"});
  EXPECT_TRUE(later->isFinish);
}

TEST_F(GuideTest, ReportsGoToAnalyticsOnlyWhenAskedAndCompletionIsBucketedByTutorialTime) {
  // The host passed this channel when it started in SetUp, before any director existed.
  EXPECT_EQ(analytics->started, "App_Android");
  GuideMgr* mgr = Director();
  PlayerRootScript* self = Create(true);
  // The steps have different death events, so the report shows which step was waiting when the
  // player died.
  GuideDrama* d = Drama(
      2, {Step(T::PickWeapon, {}, {}, "step_1_done", "step_1_died"), Step(T::UseShield, {}, {}, "", "step_2_died")});
  // Runs the same sequence with reports off and on. The progress has to be the same both times;
  // only the events differ.
  for (bool report : {false, true}) {
    SCOPED_TRACE(report ? "reporting on" : "reporting off");
    GuideMgr::needReportGuideEvent = report;
    analytics->events.clear();
    // Emptying the set by hand removes the unfinished drama of the previous round, which would
    // otherwise make the load fail as already running.
    mgr->dramas.clear();
    mgr->LoadDrama(2);
    mgr->PlayerDie(self);
    mgr->TriggerDrama(T::PickWeapon);
    // The same call as before the pickup, but the drama has moved on, so now the second step's
    // event goes out.
    mgr->PlayerDie(self);
    mgr->ReportGuideComplete();
    mgr->guideTime = 0;
    if (report)
      EXPECT_EQ(analytics->events,
                (std::vector<std::string>{"step_1_died", "step_1_done", "step_2_died", "_guide_finish_in_75"}));
    else
      EXPECT_TRUE(analytics->events.empty());
    // Checked in both rounds: turning reports off must not hold up the drama.
    EXPECT_EQ(d->curStepId, 1);
  }

  struct Bucket {
    float time;
    const char* event;
  };
  // The upper limits belong to their bucket: 75 still gives 75, 75.5 gives 105, 135 gives 135, and
  // anything above that, such as 135.5, gives 1000.
  const Bucket buckets[] = {{0, "_guide_finish_in_75"},      {75, "_guide_finish_in_75"},
                            {75.5f, "_guide_finish_in_105"}, {105, "_guide_finish_in_105"},
                            {135, "_guide_finish_in_135"},   {135.5f, "_guide_finish_in_1000"}};
  for (const Bucket& b : buckets) {
    analytics->events.clear();
    mgr->guideTime = b.time;
    // The complete effect is also what sends the completion report, so running this one action is
    // enough to test the buckets.
    mgr->DoGuideAction(Act(A::ShowEffectComplete));
    EXPECT_EQ(analytics->events, std::vector<std::string>{b.event}) << b.time;
  }
  // The report comes on top of the UI event: six rows, six events.
  EXPECT_EQ(TakeFired().size(), std::size(buckets));

  // Time counts scaled frames, at most 1 s a frame.
  mgr->guideTime = 0;
  Frames(60);
  EXPECT_NEAR(mgr->guideTime, 1, 1e-4);
  // The engine's own limit is raised above the 3 s frame below, so that the whole frame reaches
  // the director and its own limit is what gets tested.
  rt::Time::SetMaximumDeltaTime(5);
  rt::Engine::Run(1, 3.0);
  // The 3 s frame adds only 1 s: the time goes from 1 to 2, not to 4.
  EXPECT_NEAR(mgr->guideTime, 2, 1e-4);
}

// The rows run in order on one shared scene, and later ones use what earlier ones left, such as
// the wall enabled before it is reset. Moving or removing a row can break those after it.
TEST_F(GuideTest, EveryActionTypeDoesItsOwnThing) {
  // The level's tutorial objects, the cameras of the game manager and the local character.
  rt::GameObject* tipGo = Placed<GuideTip>("Tip", [](GuideTip* t) { t->tipId = 4; })->gameObject();
  // The point has to start inactive, or the row that enables it would prove nothing.
  rt::GameObject* pointGo = Placed<GuideSpawnPoint>("Point", [](GuideSpawnPoint* p) { p->pointId = 6; })->gameObject();
  ASSERT_FALSE(pointGo->activeSelf()) << "not enabled on start";
  GuideEdge* wall7 = Placed<GuideEdge>("Left",
                                       [](GuideEdge* e) {
                                         e->edgeId = 7;
                                         e->edgeType = GuideEdge::GuideEdgeType::Left;
                                       },
                                       {0, 1, 20});
  // The right wall has the negative z, because moving right in this game lowers z.
  GuideEdge* wall8 = Placed<GuideEdge>("Right",
                                       [](GuideEdge* e) {
                                         e->edgeId = 8;
                                         e->edgeType = GuideEdge::GuideEdgeType::Right;
                                       },
                                       {0, 1, -20});
  // The walls can be found by id while hidden, which the actions need in order to show them.
  ASSERT_EQ(GuideEdge::GetEdge(7), wall7);
  ASSERT_EQ(GuideEdge::GetEdge(8), wall8);
  ASSERT_FALSE(wall7->gameObject()->activeSelf()) << "walls start hidden";

  auto* game = rt::GameObject::Create("Game");
  GameMgr* gm = game->AddComponent<GameMgr>();
  Frames(1);
  auto* follow = rt::GameObject::Create("Follow")->AddComponent<FollowLog>();
  // Replaces the manager's cameras with the logging one, so the calls made by the edge and camera
  // actions can be read back.
  gm->_cameras_parkour.clear();
  gm->_cameras_parkour.emplace_back(follow);
  GuideMgr* mgr = Director();
  PlayerRootScript* self = Create(true);
  Frames(1);
  TakeFired();

  rt::Camera* main = rt::GameObject::Create("Main")->AddComponent<rt::Camera>();
  main->gameObject()->SetTag("MainCamera");
  // Size 5 and aspect 2 give a view 10 units to each side. The FitEdgePos rows expect the walls at
  // 13 and -13, 3 units beyond it.
  main->SetOrthographic(true);
  main->SetOrthographicSize(5);
  main->SetAspect(2);

  auto shown = [](rt::Component* c) { return c && c->gameObject()->activeSelf(); };
  auto hasRight = [self] { return self->GetComponent<GoRight>() != nullptr; };
  // Searches inactive children too, and reports whether the left knee is currently held by a fixed
  // joint.
  auto kneeJoint = [self] {
    return self->GetComponentInChildren<TagPlayerLeftKnee>(true)->GetComponent<rt::FixedJoint>() != nullptr;
  };
  ConfigGuideExtra* extra = loader->GetConfig<ConfigGuideExtra>();
  // The three values differ from each other, so the throw row can tell whether lower limit, upper
  // limit and target were each copied to the right field.
  extra->_GuideThrowAngleMin = 20;
  extra->_GuideThrowAngleMax = 70;
  extra->_GuideThrowAngleTarget = 45;

  // The loop runs before, then the action, compares fired at once, runs one frame and only then
  // asks holds. Put effects that need a frame, such as a destroyed component, into holds.
  struct Row {
    A action;
    int target;
    std::vector<std::string> fired;
    std::function<bool()> holds;
    // Does nothing by default. The rows that hide a control use it to press the control first, so
    // they can show that hiding also releases it.
    std::function<void()> before = [] {};
  };
  const std::string ui = "ui|";
  const std::vector<Row> rows = {
      {A::None, -1, {}, [] { return true; }},
      {A::ShowMoveGuide, -1, {ui + "guide_ShowMoveGuide|" + At(stick)}, [] { return true; }},
      {A::HideMoveGuide, -1, {ui + "guide_HideMoveGuide"}, [] { return true; }},
      {A::HideGuideTip, 4, {}, [&] { return !tipGo->activeSelf(); }},
      {A::ShowGuideTip, 4, {}, [&] { return tipGo->activeSelf(); }},
      {A::ShowEdge, 7, {}, [&] { return !shown(wall7); }},
      {A::HideEdge, 7, {}, [&] { return !shown(wall7); }},
      {A::ShowJumpGuide, -1, {ui + "guide_ShowJumpGuide|" + At(JumpBtn::ins())}, [] { return true; }},
      {A::HideJumpGuide, -1, {ui + "guide_HideJumpGuide"}, [] { return true; }},
      {A::HideJoyStick, -1, {}, [&] { return !shown(stick) && !stick->mIsDown; }, [&] { stick->mIsDown = true; }},
      {A::ShowJoyStick, -1, {}, [&] { return shown(stick); }},
      {A::HideFireJoyStick, -1, {}, [&] { return !shown(fire) && !fire->IsDown(); }, [&] { fire->mDown = true; }},
      {A::ShowFireJoyStick, -1, {}, [&] { return shown(fire); }},
      {A::HideJumpBtn,
       -1,
       {},
       [&] { return !shown(JumpBtn::ins()) && !jump->JumpPressed(); },
       [&] { jump->SetJumpPressed(true); }},
      {A::ShowJumpBtn, -1, {}, [&] { return shown(JumpBtn::ins()); }},
      {A::HideThrowJoyStick, -1, {}, [&] { return !shown(thr); }},
      {A::ShowThrowJoyStick, -1, {}, [&] { return shown(thr); }},
      {A::HideBlockJoyStick, -1, {}, [&] { return !shown(block); }},
      {A::ShowBlockJoyStick, -1, {}, [&] { return shown(block); }},
      {A::GoRight, -1, {}, [&] { return hasRight(); }},
      {A::GoRight, -1, {}, [&] { return self->GetComponents<GoRight>().size() == 1; }},
      {A::StopGoRight, -1, {}, [&] { return !hasRight(); }},
      {A::ShowCompleteHook, -1, {}, [] { return true; }},
      {A::ShowFireGuide, -1, {ui + "guide_ShowFireGuide|" + At(fire)}, [] { return true; }},
      {A::HideFireGuide, -1, {ui + "guide_HideFireGuide"}, [] { return true; }},
      {A::ShowBlockGuide, -1, {ui + "guide_ShowBlockGuide|" + At(block)}, [] { return true; }},
      {A::HideBlockGuide, -1, {ui + "guide_HideBlockGuide"}, [] { return true; }},
      {A::ShowThrowGuide,
       -1,
       {ui + "guide_ShowThrowGuide|" + At(thr)},
       [&] {
         // The angles come from the config values set above, while the event itself carries only
         // the position of the throw control.
         return thr->isGuideForceMoveAngle && thr->forceMoveFrom == 20 && thr->forceMoveTo == 70 &&
                thr->forceMoveTarget == 45;
       }},
      {A::HideThrowGuide, -1, {ui + "guide_HideThrowGuide"}, [&] { return !thr->isGuideForceMoveAngle; }},
      {A::EnableSpawnPoint, 6, {}, [&] { return pointGo->activeSelf(); }},
      {A::DisableSpawnPoint, 6, {}, [&] { return !pointGo->activeSelf(); }},
      {A::DisableFollowCamera, -1, {}, [&] { return !follow->enabled; }},
      {A::EnableFollowCamera, -1, {}, [&] { return follow->enabled; }},
      {A::EnableEdge,
       7,
       {},
       [&] { return shown(wall7) && GuideEdge::leftEdge.get() == wall7 && follow->calls.back() == "left 20"; }},
      {A::EnableEdge,
       8,
       {},
       [&] {
         // The log was cleared before this row, so one EnableEdge checks the edge and then sends
         // both walls again, including the left one from the row before.
         return shown(wall8) && GuideEdge::rightEdge.get() == wall8 &&
                follow->calls == std::vector<std::string>{"check", "left 20", "right -20"};
       }},
      {A::ResetEdge,
       7,
       {},
       [&] {
         // After the left wall is reset only the right one is sent, and it keeps its value.
         return !shown(wall7) && !GuideEdge::leftEdge &&
                follow->calls == std::vector<std::string>{"check", "right -20"};
       }},
      {A::CreateNPC, 99, {}, [&] { return mgr->npcMgr && mgr->npcMgr->npcs.empty(); }},
      {A::RemoveNpc, -1, {}, [&] { return mgr->npcMgr->npcs.empty(); }},
      {A::ShowFireGuide2, -1, {ui + "guide_ShowFireGuide2|" + At(fire)}, [] { return true; }},
      {A::HideFireGuide2, -1, {ui + "guide_HideFireGuide2"}, [] { return true; }},
      {A::ShowEffectKill, -1, {ui + "guide_ShowEffectKill"}, [] { return true; }},
      {A::ShowEffectSuccess, -1, {ui + "guide_ShowEffectSuccess"}, [] { return true; }},
      {A::ShowEffectComplete, -1, {ui + "guide_ShowEffectComplete"}, [] { return true; }},
      {A::FitEdgePos,
       7,
       {},
       [&] { return wall7->transform()->position().z == 13 && wall7->transform()->position().y == 1; }},
      {A::FitEdgePos, 8, {}, [&] { return wall8->transform()->position().z == -13; }},
      {A::ForceStay, -1, {}, [&] { return kneeJoint(); }},
      {A::ForceStay,
       -1,
       {},
       [&] {
         // The previous row already froze the character. Doing it twice must not add a second
         // joint, or one removal would leave the knee held.
         return self->GetComponentInChildren<TagPlayerLeftKnee>(true)->GetComponents<rt::FixedJoint>().size() == 1;
       }},
      {A::RemoveForceStay, -1, {}, [&] { return !kneeJoint(); }},
      {A::TriggerDrama, 3, {}, [&] { return loader->GetConfig<GuideDrama>("3")->isFinish; }},
  };
  // Emptied so that the last row can see it finish as soon as it is loaded, one frame after the
  // action.
  Drama(3, {});
  // A set, because four actions have two rows each: 49 rows cover 45 different actions.
  std::set<int> covered;
  for (const Row& r : rows) {
    SCOPED_TRACE(int(r.action));
    covered.insert(int(r.action));
    follow->calls.clear();
    r.before();
    mgr->DoGuideAction(Act(r.action, r.target));
    // Compared before any frame runs, so the UI events have to be fired inside the action itself.
    EXPECT_EQ(TakeFired(), r.fired);
    // Lets pending destruction and the deferred drama load take effect before the state is read.
    Frames(1);
    EXPECT_TRUE(r.holds());
  }
  // A new action type needs its own row above and a higher number here.
  EXPECT_EQ(covered.size(), 45u) << "every action type has a row";
  // The stick follows GoRight while it is there (checked above); it is released after.
  EXPECT_FALSE(stick->isForceMoveX);
  // Missing targets change nothing.
  for (A a : {A::ShowGuideTip, A::HideGuideTip, A::EnableSpawnPoint, A::EnableEdge, A::ResetEdge, A::FitEdgePos})
    mgr->DoGuideAction(Act(a, 1234));
  // A null action is accepted and changes nothing.
  mgr->DoGuideAction(nullptr);
  // The tip is still shown and the point still hidden, as their last rows left them, so the
  // unknown id 1234 reached neither.
  EXPECT_TRUE(tipGo->activeSelf());
  EXPECT_FALSE(pointGo->activeSelf());
}

// The same component works in two ways: for the local character it holds the stick to the right,
// and any other character is told to move directly.
TEST_F(GuideTest, GoRightHoldsTheStickForTheLocalCharacterAndWalksOthers) {
  PlayerRootScript* self = Create(true);
  PlayerRootScript* other = Create(false, {0, 0.98f, 4}, 21, 2002);
  AddRunner();
  // Half a second for the characters to settle before the start position is read.
  Frames(30);
  const float startZ = Pos(other, chartest::Part::Hip).z;
  auto* mine = self->gameObject()->AddComponent<GoRight>();
  other->gameObject()->AddComponent<GoRight>();
  Frames(1);
  EXPECT_TRUE(stick->isForceMoveX);
  EXPECT_EQ(stick->StickX(), 1);
  Frames(120);
  // Right is towards lower z, so within 120 frames, or 2 s, z has to fall by more than 0.5.
  EXPECT_LT(Pos(other, chartest::Part::Hip).z, startZ - 0.5f) << "told to move right each frame";
  // Only the local character's component is removed; the stick must be released with it, or the
  // player would keep walking.
  rt::Object::Destroy(mine);
  Frames(1);
  EXPECT_FALSE(stick->isForceMoveX);
}

TEST_F(GuideTest, TheGameManagerAddsTheDirectorOnlyInTheTutorialAndDeathsGoToIt) {
  for (BattleMode mode : {BattleMode::RandomJoinOrCreate, BattleMode::Guide}) {
    // Set before the manager is added, because the manager decides on its start whether to add the
    // director.
    GameMgr::mode = mode;
    auto* game = rt::GameObject::Create("Game");
    game->AddComponent<GameMgr>();
    Frames(1);
    EXPECT_EQ(game->GetComponent<GuideMgr>() != nullptr, mode == BattleMode::Guide);
    // Removed at once, so that the first manager is gone before the second is created. The
    // tutorial one stays for the rest of the test.
    if (mode != BattleMode::Guide) rt::Object::DestroyImmediate(game);
  }
  GuideMgr* mgr = GuideMgr::ins();
  ASSERT_TRUE(mgr && mgr->npcMgr);
  // The bot manager sits on the same object as the director, so both live and go together.
  EXPECT_EQ(mgr->npcMgr->gameObject(), mgr->gameObject());
  GameMgr::mode = BattleMode::Guide;
  GuideDrama* d = Drama(2, {Step(T::NpcAllDead, {}, {Act(A::ShowEffectKill)})});
  mgr->LoadDrama(2);
  // A robot the manager knows dies: all known bots are dead.
  PlayerRootScript* bot = Create(false, {0, 0.98f, 3}, 21, 2002);
  bot->isRobot = true;
  // Entered in the list by hand as Live, which avoids spawning a bot and waiting for it.
  mgr->npcMgr->npcs.push_back({bot, GuideNpcMgr::NpcState::Live, {}});
  ASSERT_TRUE(bot->aggress && bot->health);
  bot->health->timeFromAwake = 1;
  bot->health->SetHp(0);
  // From here the chain runs by itself: the death reaches the bot manager, which marks the entry
  // Dead, finds no other living bot and delivers NpcAllDead to drama 2.
  bot->health->Death();
  EXPECT_TRUE(bot->info->isNotAlive);
  EXPECT_EQ(mgr->npcMgr->npcs[0].state, GuideNpcMgr::NpcState::Dead);
  EXPECT_TRUE(d->isFinish);
}

}  // namespace
