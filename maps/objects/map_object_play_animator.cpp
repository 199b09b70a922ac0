/*
 * Runs a list of animation steps, one coroutine per step, with custom commands carrying the step
 * index between them. OnStart hands the first send to a delayed routine. Each command stores its
 * index and restarts StepRoutine, which sets the animator parameters, waits out the step's time
 * and sends the command for what follows. The handles step_ and start_ hold the two routines so
 * that OnDestroy can pass both to be stopped.
 */
#include "maps/objects/map_object_play_animator.h"

#include "maps/objects/timetable_routines.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/type_registry.h"
#include "runtime/render/animator.h"

RT_TYPE(AnimatorParameterValueType) { RT_ENUM_VALUES(t, AnimatorParameterValueType, Bool, Float, Int, Trigger); }
RT_TYPE(ObjectPlayAnimatorData_0) {
  using D = ObjectPlayAnimatorData_0;
  t.Field("mAnimators", &D::mAnimators);
  t.Field("parameterName", &D::parameterName);
  t.Field("eAnimatorParameterValueType", &D::eAnimatorParameterValueType);
  t.Field("parameterValueBool", &D::parameterValueBool);
  t.Field("parameterValueInt", &D::parameterValueInt);
  t.Field("parameterValueFloat", &D::parameterValueFloat);
}
RT_TYPE(ObjectPlayAnimatorData_1) {
  t.Field("mObjectPlayAnimatorData_0s", &ObjectPlayAnimatorData_1::mObjectPlayAnimatorData_0s);
  t.Field("time", &ObjectPlayAnimatorData_1::time);
}
RT_TYPE(MapObjectPlayAnimator, SyncableMapObject) {
  using S = MapObjectPlayAnimator;
  t.Field("startTime", &S::startTime);
  t.Field("isLoop", &S::isLoop);
  t.Field("mObjectPlayAnimatorData_1s", &S::mObjectPlayAnimatorData_1s);
  t.Field("currentIndex", &S::currentIndex);
}

void MapObjectPlayAnimator::OnStart() {
  mSyncMapObjectType = int32_t(SyncMapObjectType::Cmd);
  start_ = StartRoutine(timetable::SendFirstStep(this, startTime, &start_));
}

void MapObjectPlayAnimator::OnSyncMapCustomCmd(int32_t k) {
  // The index is stored even when the object is inactive or disabled, so it follows the commands
  // while no routine runs.
  currentIndex = k;
  // A command that arrives while a step is still waiting cuts that wait short; otherwise two
  // routines would each send a next step.
  if (step_) StopRoutine(step_);
  step_ = {};
  if (gameObject()->activeInHierarchy() && enabled()) step_ = StartRoutine(StepRoutine());
}

rt::Routine MapObjectPlayAnimator::StepRoutine() {
  // An index outside the list ends the timetable here without sending a further command.
  if (currentIndex < 0 || size_t(currentIndex) >= mObjectPlayAnimatorData_1s.size()) {
    step_ = {};
    co_return;
  }
  const ObjectPlayAnimatorData_1& step = mObjectPlayAnimatorData_1s[size_t(currentIndex)];
  for (const ObjectPlayAnimatorData_0& entry : step.mObjectPlayAnimatorData_0s) {
    for (const auto& ref : entry.mAnimators) {
      rt::Animator* animator = ref.get();
      // activeSelf looks at an object's own flag and ignores inactive parents. A skipped animator
      // is not retried later in the step.
      if (!animator || !gameObject()->activeSelf() || !animator->gameObject()->activeSelf()) continue;
      switch (entry.eAnimatorParameterValueType) {
        case AnimatorParameterValueType::Bool:
          animator->SetBool(entry.parameterName, entry.parameterValueBool);
          break;
        case AnimatorParameterValueType::Float:
          animator->SetFloat(entry.parameterName, entry.parameterValueFloat);
          break;
        case AnimatorParameterValueType::Int:
          animator->SetInteger(entry.parameterName, entry.parameterValueInt);
          break;
        case AnimatorParameterValueType::Trigger:
          animator->SetTrigger(entry.parameterName);
          break;
      }
    }
  }
  if (step.time > 0.01f) co_await rt::WaitForSeconds(step.time);
  // With three steps and index 2, done stays 2 while currentIndex becomes 3; NextStep gets the
  // finished index, not the advanced one.
  const int32_t done = currentIndex;
  currentIndex = done + 1;
  // The handle goes before the command: on the host the command starts the next step's routine,
  // which must not stop this one while it is running.
  step_ = {};
  SendMapCustomCmd(timetable::NextStep(done, mObjectPlayAnimatorData_1s.size(), isLoop));
}

void MapObjectPlayAnimator::OnDestroy() { timetable::Stop(this, &step_, &start_); }
