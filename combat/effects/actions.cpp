/*
 * Runs timed actions frame by frame: moves, scales, fades and a delayed callback. A Create
 * function adds the component, or for fades takes the one already there, and sets its duration and
 * goal; OnEnter, called from Start, then reads the starting state. Update adds the frame time and
 * calls UpdateMS, and once the time has passed MAX_TIME, Complete runs OnExit, the callback and
 * the removal. The ended_ flag, shared by Update, Dispose, Complete and Clear, stops an ended
 * action from stepping or completing again.
 */
#include "combat/effects/actions.h"

#include "runtime/engine/game_object.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/ui/canvas.h"

void Actions::Update() {
  if (ended_) return;
  current_time += rt::Time::deltaTime();
  UpdateMS();
  // The step above may overshoot, and OnExit corrects it within the same Update. With MAX_TIME 1
  // and current_time 1.02, a move from 0 to 10 is first put at 10.2, then at 10.
  if (current_time > MAX_TIME) Complete();
}

void Actions::Dispose() {
  if (!ended_) Complete();
}

void Actions::Complete() {
  // Set before the callbacks, so that a callback which calls Dispose on this action does not
  // complete it a second time.
  ended_ = true;
  OnExit();
  if (OnComptele) OnComptele();
  rt::Object::Destroy(this);
}

void Actions::Clear(rt::GameObject* target) {
  if (!target) return;
  for (Actions* a : target->GetComponents<Actions>()) {
    // Removal waits for the end of the frame: the action must not step or finish before then.
    a->ended_ = true;
    rt::Object::Destroy(a);
  }
}

namespace {

// A two-axis action added to `target`, running for `time` toward (x, y).
template <class A>
A* AddTwoAxis(rt::GameObject* target, float time, float x, float y) {
  if (!target) return nullptr;
  A* a = target->AddComponent<A>();
  if (!a) return nullptr;
  a->MAX_TIME = time;
  a->end_x = x;
  a->end_y = y;
  return a;
}

// Moves (current_x, current_y) from the start toward the end by the time gone.
template <class A>
void StepTwoAxis(A& a) {
  // A duration of 0 gives the end value at once instead of dividing by zero. Otherwise, 0.5 s into
  // a 2 s action f is 0.25, so 0 toward 8 stands at 2.
  const float f = a.MAX_TIME > 0 ? a.current_time / a.MAX_TIME : 1.0f;
  a.current_x = a.start_x + (a.end_x - a.start_x) * f;
  a.current_y = a.start_y + (a.end_y - a.start_y) * f;
}

}  // namespace

CallFunc* CallFunc::Create(rt::GameObject* target, float time, VoidFuncVoid cb) {
  if (!target) return nullptr;
  auto* f = target->AddComponent<CallFunc>();
  if (!f) return nullptr;
  f->MAX_TIME = time;
  // Runs from OnExit, so before OnComptele, and not at all when Clear ends the action.
  f->cb = std::move(cb);
  return f;
}

template <class A>
A* MoveTo::Make(rt::GameObject* target, float time, float x, float y) {
  A* a = AddTwoAxis<A>(target, time, x, y);
  // The depth is taken at creation, not in OnEnter, and UpdateMS writes it back each frame, so a z
  // set by other code during the move is overwritten.
  if (a) a->reuseVector3.z = target->transform()->localPosition().z;
  return a;
}

Actions* MoveTo::Create(rt::GameObject* target, float time, float x, float y) {
  return Make<MoveTo>(target, time, x, y);
}

void MoveTo::OnEnter() {
  const rt::Vector3 p = transform()->localPosition();
  start_x = p.x;
  start_y = p.y;
}

void MoveTo::UpdateMS() {
  StepTwoAxis(*this);
  reuseVector3.x = current_x;
  reuseVector3.y = current_y;
  transform()->SetLocalPosition(reuseVector3);
}

void MoveTo::OnExit() {
  rt::Transform* t = transform();
  // Takes the transform's present z rather than the stored one, because Dispose can end the move
  // without a step just before.
  t->SetLocalPosition({end_x, end_y, t->localPosition().z});
}

Actions* MoveBy::Create(rt::GameObject* target, float time, float x, float y) {
  return Make<MoveBy>(target, time, x, y);
}

void MoveBy::OnEnter() {
  MoveTo::OnEnter();
  // Until here end_x and end_y hold the offset. The base call must come first to fill the start:
  // from x 2, an offset of 3 becomes the end 5.
  end_x += start_x;
  end_y += start_y;
}

template <class A>
A* ScaleTo::Make(rt::GameObject* target, float time, float x, float y) {
  return AddTwoAxis<A>(target, time, x, y);
}

Actions* ScaleTo::Create(rt::GameObject* target, float time, float x, float y) {
  return Make<ScaleTo>(target, time, x, y);
}

void ScaleTo::OnEnter() {
  const rt::Vector3 s = transform()->localScale();
  start_x = s.x;
  start_y = s.y;
}

void ScaleTo::UpdateMS() {
  StepTwoAxis(*this);
  transform()->SetLocalScale({current_x, current_y, 1});
}

void ScaleTo::OnExit() { transform()->SetLocalScale({end_x, end_y, 1}); }

Actions* ScaleBy::Create(rt::GameObject* target, float time, float x, float y) {
  return Make<ScaleBy>(target, time, x, y);
}

void ScaleBy::OnEnter() {
  ScaleTo::OnEnter();
  // The amount is added: a scale of 1 with 0.5 ends at 1.5.
  end_x += start_x;
  end_y += start_y;
}

namespace {

// The graphic's object's action of kind A, added when it has none.
template <class A>
A* TakeOrAdd(rt::Graphic* target) {
  if (!target) return nullptr;
  rt::GameObject* go = target->gameObject();
  A* a = go->GetComponent<A>();
  return a ? a : go->AddComponent<A>();
}

void SetAlpha(rt::Graphic* g, float a) {
  if (!g) return;
  // Reads the colour afresh so that only the alpha changes during the fade; OnExit later puts back
  // the red, green and blue kept by OnEnter.
  rt::Color c = g->color();
  c.a = a;
  g->SetColor(c);
}

}  // namespace

Actions* FadeIn::Create(rt::Graphic* target, float time) {
  FadeIn* a = TakeOrAdd<FadeIn>(target);
  if (!a) return nullptr;
  a->MAX_TIME = time;
  a->target = target;
  a->speed = time / 60;
  return a;
}

void FadeIn::OnEnter() {
  rt::Graphic* g = target.get();
  origned = g ? g->color() : rt::Color::white;
}

void FadeIn::UpdateMS() {
  current_a += speed;
  SetAlpha(target.get(), current_a);
}

void FadeIn::OnExit() {
  if (rt::Graphic* g = target.get()) g->SetColor({origned.r, origned.g, origned.b, 1});
}

Actions* FadeOut::Create(rt::Graphic* target, float time) {
  FadeOut* a = TakeOrAdd<FadeOut>(target);
  if (!a) return nullptr;
  const float alpha = target->color().a;
  a->MAX_TIME = time;
  a->target = target;
  // Scaled by the starting alpha, so a half-transparent graphic takes as many frames as an opaque
  // one: time 1 and alpha 0.5 give 0.5 / 60 per frame, thus 60 frames.
  a->speed = time / 60 * alpha;
  a->current_a = alpha;
  return a;
}

void FadeOut::OnEnter() {
  if (rt::Graphic* g = target.get()) origned = g->color();
}

void FadeOut::UpdateMS() {
  current_a -= speed;
  SetAlpha(target.get(), current_a);
}

void FadeOut::OnExit() {
  if (rt::Graphic* g = target.get()) g->SetColor({origned.r, origned.g, origned.b, 0});
}

RT_TYPE(Actions, rt::ScriptBehaviour) {
  using A = Actions;
  t.Field("current_time", &A::current_time);
  t.Field("MAX_TIME", &A::MAX_TIME);
  t.Field("OnComptele", &A::OnComptele).Ignore();
  t.Method("Clear", &A::Clear);
  t.Method("UpdateMS", &A::UpdateMS);
  t.Method("OnExit", &A::OnExit);
  t.Method("OnEnter", &A::OnEnter);
  t.Method("Dispose", &A::Dispose);
}

RT_TYPE(CallFunc, Actions) {
  t.Field("cb", &CallFunc::cb).Ignore();
  t.Method("Create", &CallFunc::Create);
}

namespace {

using Create4 = Actions* (*)(rt::GameObject*, float, float, float);
using Create3 = Actions* (*)(rt::GameObject*, float, float);

// Both creation forms of a two-axis action; `Fields` adds its start, end and current pairs.
template <class A, bool Fields>
void DescribeTwoAxis(rt::TypeBuilder<A>& t) {
  // Create is overloaded, so the cast picks which form is meant.
  t.Method("Create", static_cast<Create4>(&A::Create));
  t.Method("Create", static_cast<Create3>(&A::Create));
  // False for MoveBy and ScaleBy, whose base types already describe these six fields.
  if constexpr (Fields) {
    t.Field("start_x", &A::start_x);
    t.Field("end_x", &A::end_x);
    t.Field("current_x", &A::current_x);
    t.Field("start_y", &A::start_y);
    t.Field("end_y", &A::end_y);
    t.Field("current_y", &A::current_y);
  }
}

}  // namespace

RT_TYPE(MoveTo, Actions) { DescribeTwoAxis<MoveTo, true>(t); }
RT_TYPE(MoveBy, MoveTo) { DescribeTwoAxis<MoveBy, false>(t); }
RT_TYPE(ScaleTo, Actions) { DescribeTwoAxis<ScaleTo, true>(t); }
RT_TYPE(ScaleBy, ScaleTo) { DescribeTwoAxis<ScaleBy, false>(t); }

RT_TYPE(FadeIn, Actions) {
  t.Method("Create", &FadeIn::Create);
  t.Field("current_a", &FadeIn::current_a);
  t.Field("target_a", &FadeIn::target_a);
}

RT_TYPE(FadeOut, Actions) {
  t.Method("Create", &FadeOut::Create);
  t.Field("current_a", &FadeOut::current_a);
}
