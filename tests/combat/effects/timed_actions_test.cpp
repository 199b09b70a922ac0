// Timed actions (moves, scales, fades, completion callbacks) and the small animation helpers.
#include <gtest/gtest.h>

#include <functional>

#include "combat/effects/actions.h"
#include "combat/effects/air_drop_anim.h"
#include "combat/effects/animator_queue.h"
#include "runtime/engine/transform.h"
#include "runtime/lua/lua_state.h"
#include "runtime/lua/type_binder.h"
#include "runtime/render/animator.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/rect_transform.h"
#include "tests/runtime/engine/engine_fixture.h"
#include "ui/lua/lua_mgr.h"

namespace {

// Runs timed actions on scene objects at 1/60 s a frame and reads the position, scale or colour
// back. Create puts the action on the object, the frames drive it, and at its end it writes the
// exact end value, calls OnComptele and removes itself. Dispose jumps to that end at once, while
// Clear drops the actions without a callback. The remaining tests run the same actions from Lua
// and cover a queue of animator states, animation events handed to a Lua function, and an object
// that slides from side to side.
class TimedActionsTest : public enginetest::EngineTest {};

struct TransformCase {
  const char* name;
  bool scale;  // the action works on the local scale, else on the local position
  rt::Vector3 from;
  std::function<Actions*(rt::GameObject*)> create;
  rt::Vector3 to;
};

TEST_F(TimedActionsTest, MovesAndScalesEndExactlyOnTheirValueAndCallBackOnceAfterIt) {
  const TransformCase cases[] = {
      {"MoveTo", false, {0, 0, 7}, [](rt::GameObject* g) { return MoveTo::Create(g, 0.5f, 100, 50); }, {100, 50, 7}},
      {"MoveTo one value", false, {1, 2, 3}, [](rt::GameObject* g) { return MoveTo::Create(g, 1, -4); }, {-4, -4, 3}},
      {"MoveBy", false, {5, 5, 2}, [](rt::GameObject* g) { return MoveBy::Create(g, 1, 10); }, {15, 15, 2}},
      {"MoveBy two values",
       false,
       {1, 1, -1},
       [](rt::GameObject* g) { return MoveBy::Create(g, 0.25f, 2, -3); },
       {3, -2, -1}},
      {"ScaleTo", true, {2, 2, 3}, [](rt::GameObject* g) { return ScaleTo::Create(g, 0.5f, 3, 4); }, {3, 4, 1}},
      {"ScaleBy", true, {2, 2, 3}, [](rt::GameObject* g) { return ScaleBy::Create(g, 1, 0.5f); }, {2.5f, 2.5f, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* go = rt::GameObject::Create("Target");
    rt::Transform* t = go->transform();
    auto read = [&] { return c.scale ? t->localScale() : t->localPosition(); };
    if (c.scale)
      t->SetLocalScale(c.from);
    else
      t->SetLocalPosition(c.from);
    Actions* a = c.create(go);
    ASSERT_NE(a, nullptr);
    rt::Ref<Actions> ref = a;
    int calls = 0;
    rt::Vector3 atCallback;
    // Reads the value inside the callback, so a callback that came before the final write would
    // record something short of c.to.
    a->OnComptele = [&] {
      ++calls;
      atCallback = read();
    };
    // One frame more than the duration holds: 0.5 s gives 30 + 1 = 31 frames, 0.25 s gives 15 + 1
    // = 16.
    const int frames = int(a->MAX_TIME * 60) + 1;
    bool depthHeld = true;
    bool halfwayBetween = false;
    for (int f = 1; f <= frames && ref; ++f) {
      Frames(1);
      const rt::Vector3 v = read();
      // A scale action has z at 1 from its first frame, although the cases start at 3; a move
      // keeps the z it started with.
      depthHeld = depthHeld && v.z == (c.scale ? 1.0f : c.from.z);
      // For 0.5 s this is frame 15 of 31. Some cases run downward, such as x from 1 to -4, so the
      // two ends are sorted before x is compared with them.
      if (f == frames / 2) {
        const float lo = std::min(c.from.x, c.to.x), hi = std::max(c.from.x, c.to.x);
        halfwayBetween = v.x > lo && v.x < hi;
      }
    }
    Frames(1);
    EXPECT_TRUE(depthHeld) << "the z never changes during the action";
    EXPECT_TRUE(halfwayBetween) << "it moves gradually";
    EXPECT_EQ(read(), c.to);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(atCallback, c.to) << "the callback comes after the end value";
    EXPECT_FALSE(ref) << "the action removes itself";
    Frames(30);
    EXPECT_EQ(calls, 1);
  }
}

TEST_F(TimedActionsTest, ADurationOfZeroFinishesOnTheFirstFrame) {
  auto* go = rt::GameObject::Create("Target");
  int calls = 0;
  Actions* a = MoveTo::Create(go, 0, 3, 4);
  // The callback is set after Create returns, so an action of zero length must wait for the first
  // frame instead of finishing inside Create.
  a->OnComptele = [&] { ++calls; };
  rt::Ref<Actions> ref = a;
  Frames(1);
  EXPECT_EQ(go->transform()->localPosition(), rt::Vector3(3, 4, 0));
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(ref);
}

TEST_F(TimedActionsTest, ClearStopsEveryActionWhereItIsWithoutCallbacks) {
  auto* go = rt::GameObject::Create("Target");
  int calls = 0;
  MoveTo::Create(go, 1, 60, 0)->OnComptele = [&] { ++calls; };
  ScaleTo::Create(go, 1, 5)->OnComptele = [&] { ++calls; };
  CallFunc::Create(go, 1, [&] { ++calls; });
  Frames(30);
  const rt::Vector3 at = go->transform()->localPosition();
  // Half of the 1 s has passed, so x is near 30; the margin covers a step or so, as one frame
  // moves it by 60 / 60 = 1.
  EXPECT_NEAR(at.x, 30, 1.5f);
  Actions::Clear(go);
  Frames(60);
  EXPECT_EQ(go->transform()->localPosition(), at) << "no step after the clear, in that frame or later";
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(go->GetComponents<Actions>().empty());
}

TEST_F(TimedActionsTest, DisposeCompletesAtOnceAndOnlyOnce) {
  auto* go = rt::GameObject::Create("Target");
  int calls = 0;
  Actions* a = MoveBy::Create(go, 2, 10, 20);
  a->OnComptele = [&] { ++calls; };
  Frames(10);
  a->Dispose();
  EXPECT_EQ(go->transform()->localPosition(), rt::Vector3(10, 20, 0));
  // No frame has run since the first Dispose, so this call meets an action that is already
  // finished and must not call back again.
  a->Dispose();
  // The move would have lasted 120 frames, so an action still running after Dispose would complete
  // a second time within these 200.
  Frames(200);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(go->transform()->localPosition(), rt::Vector3(10, 20, 0));
}

TEST_F(TimedActionsTest, FadesStepPerFrameAndEndOnTheirColour) {
  auto* go = rt::GameObject::Create("Graphic");
  auto* g = go->AddComponent<rt::Image>();
  g->SetColor({0.2f, 0.4f, 0.6f, 0});
  Actions* in = FadeIn::Create(g, 0.5f);
  EXPECT_EQ(FadeIn::Create(g, 0.5f), in) << "one fade-in per object, reused";
  rt::Ref<Actions> ref = in;
  Frames(1);
  EXPECT_NEAR(g->color().a, 1 / 120.0f, 1e-6f);
  Frames(9);
  EXPECT_NEAR(g->color().a, 10 / 120.0f, 1e-5f) << "a step per frame of time / 60";
  // After 30 frames the steps add up to only 30 / 120 = 0.25, so the alpha of 1 comes from the end
  // value written when the time is up.
  Frames(21);
  EXPECT_FALSE(ref);
  EXPECT_EQ(g->color(), rt::Color(0.2f, 0.4f, 0.6f, 1));

  // Fading out from alpha 0.5 over 1 s: 0.5 / 60 per frame, then 0.
  g->SetColor({1, 0, 0, 0.5f});
  auto* out = static_cast<FadeOut*>(FadeOut::Create(g, 1));
  EXPECT_FLOAT_EQ(out->current_a, 0.5f);
  Frames(6);
  EXPECT_NEAR(g->color().a, 0.5f - 6 * 0.5f / 60, 1e-5f);
  Frames(60);
  EXPECT_EQ(g->color(), rt::Color(1, 0, 0, 0));
  EXPECT_TRUE(go->GetComponents<Actions>().empty());

  // A fade-in whose graphic is gone writes nothing and ends quietly.
  rt::Ref<Actions> orphan = FadeIn::Create(g, 0.1f);
  // Only the Image goes, at once; its object and the fade on it stay, so the next frames run the
  // fade with no graphic. Ten frames outlast its 0.1 s.
  rt::Object::DestroyImmediate(g);
  Frames(10);
  EXPECT_FALSE(orphan);
}

TEST_F(TimedActionsTest, ScriptsCreateActionsAndTheirCallbacksRun) {
  auto* go = rt::GameObject::Create("Target");
  go->transform()->SetLocalPosition({5, 5, 2});
  rt::lua::LuaState L;
  for (const char* n : {"Actions", "MoveBy", "MoveTo", "GameObject"}) ASSERT_TRUE(rt::lua::BindTypeByName(L, n)) << n;
  L.SetGlobal("obj", go);
  ASSERT_TRUE(
      L.DoString("done = 0\n"
                 "local a = MoveBy.Create(obj, 1, 10)\n"
                 "a.OnComptele = function() done = done + 1 end\n"
                 "b = MoveTo.Create(obj, 3, 1, 2)\n"));
  // 62 frames are past the 1 s of the first move but not the 3 s of the second, so done is 1 while
  // b still runs and can be disposed.
  Frames(62);
  // Both moves write x and y of the same object at the same time, so only z is checked before b is
  // disposed.
  EXPECT_EQ(go->transform()->localPosition().z, 2);
  auto v = L.Eval("b:Dispose() return done, b.MAX_TIME");
  ASSERT_TRUE(v && v->size() == 2);
  EXPECT_EQ((*v)[0].number(), 1);
  EXPECT_EQ((*v)[1].number(), 3);
  EXPECT_EQ(go->transform()->localPosition(), rt::Vector3(1, 2, 2));
}

TEST_F(TimedActionsTest, AnAnimatorQueueKeepsTheNewestNamesAndPlaysOnePerFrame) {
  auto* ctrl = rt::Object::New<rt::AnimatorController>();
  ctrl->layers = {
      {"Base Layer", {{"Idle", {}, 1}, {"empty", {}, 1}, {"result_count_down", {}, 1}, {"a", {}, 1}}, 0, 1}};
  auto* go = rt::GameObject::Create("CountDown");
  auto* child = rt::GameObject::Create("Look");
  child->transform()->SetParent(go->transform());
  auto* ani = child->AddComponent<rt::Animator>();
  ani->SetRuntimeAnimatorController(ctrl);
  // The queue looks for its animator as it is added, so the child must already hold one at this
  // point.
  auto* q = go->AddComponent<AnimatorQueue>();
  EXPECT_EQ(q->ani.get(), ani) << "the first animator among the children";
  q->Play("a");
  q->Play("empty");
  q->Play("result_count_down");
  q->Play("");
  // The frames below play empty and then result_count_down, so these are the two names kept and
  // the older a has given way to them.
  ASSERT_EQ(q->queue.size(), 2u);
  Frames(1);
  EXPECT_TRUE(ani->GetCurrentAnimatorStateInfo(0).IsName("empty"));
  Frames(1);
  EXPECT_TRUE(ani->GetCurrentAnimatorStateInfo(0).IsName("result_count_down"));
  // With nothing left to play, a further frame leaves the animator in its last state.
  Frames(1);
  EXPECT_TRUE(ani->GetCurrentAnimatorStateInfo(0).IsName("result_count_down"));

  auto* bare = rt::GameObject::Create("NoAnimator")->AddComponent<AnimatorQueue>();
  // Without an animator the name is not even queued.
  bare->Play("empty");
  EXPECT_TRUE(bare->queue.empty());
}

TEST_F(TimedActionsTest, AnimationEventsReachTheScriptsByName) {
  auto* clip = rt::Object::New<rt::AnimationClip>("pop", 0.5f, false);
  clip->AddEvent({0.25f, "AniEnd", "PopDone", 0, 0});
  auto* ctrl = rt::Object::New<rt::AnimatorController>();
  ctrl->layers = {{"Base Layer", {{"Idle", {}, 1}, {"Pop", clip, 1}}, 0, 1}};
  auto* go = rt::GameObject::Create("Panel");
  go->AddComponent<AnimHelper>();
  auto* ani = go->AddComponent<rt::Animator>();
  ani->SetRuntimeAnimatorController(ctrl);
  // Without the script host: nothing, no failure.
  ani->Play("Pop");
  // Twenty frames are a third of a second: past the event at 0.25 s, short of the clip's end at
  // 0.5 s.
  Frames(20);

  auto* lua = rt::GameObject::Create("LuaMgr")->AddComponent<LuaMgr>();
  ASSERT_TRUE(lua->state()->DoString("notified = {} function ANIM_NOTIFY(name) notified[#notified + 1] = name end"));
  ani->Play("Idle");
  // Leaving Pop for a frame makes the next Play enter it anew, so the event is passed once more,
  // now with a script host to receive it.
  Frames(1);
  ani->Play("Pop");
  Frames(20);
  auto v = lua->state()->Eval("return #notified, notified[1]");
  ASSERT_TRUE(v && v->size() == 2);
  ASSERT_EQ((*v)[0].number(), 1);
  EXPECT_EQ((*v)[1].as<std::string>(), "PopDone");
}

TEST_F(TimedActionsTest, AnAirDropCrossesInFifteenSecondsThenComesBack) {
  auto* go = rt::GameObject::Create("AirDrop");
  auto* rect = go->AddComponent<rt::RectTransform>();
  rect->SetAnchoredPosition({0, 40});
  go->AddComponent<AirDropAnim>();
  // The start at x 268 is set as the component is added, before any frame; y keeps the 40 it had.
  EXPECT_EQ(rect->anchoredPosition(), rt::Vector2(268, 40));
  Frames(450);
  // The way from 268 to -268 is 536 units in 900 frames, about 0.6 a frame, which is the margin
  // here.
  EXPECT_NEAR(rect->anchoredPosition().x, 0, 0.6f) << "half way after 7.5 s";
  Frames(450);
  EXPECT_NEAR(rect->anchoredPosition().x, -268, 0.6f);
  EXPECT_FLOAT_EQ(rect->anchoredPosition().y, 40);
  Frames(2);
  const float turned = rect->anchoredPosition().x;
  Frames(60);
  EXPECT_GT(rect->anchoredPosition().x, turned) << "heading back toward 268";
}

}  // namespace
