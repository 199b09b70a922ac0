/*
 * Switches lists of scene objects on and off, by a table of steps or by blinking. In the table a
 * command picks the step, then StepRoutine applies its groups, waits and sends the command for
 * what follows, so commands and routine drive each other. The blinking class runs one endless
 * routine, and its command handler sets the state of the objects.
 */
#include "maps/objects/map_object_active.h"

#include "maps/objects/timetable_routines.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/type_registry.h"

RT_TYPE(ObjectActiveData_0) {
  t.Field("gameObjects", &ObjectActiveData_0::gameObjects);
  t.Field("isActive", &ObjectActiveData_0::isActive);
}
RT_TYPE(ObjectActiveData_1) {
  t.Field("mObjectActiveData_0s", &ObjectActiveData_1::mObjectActiveData_0s);
  t.Field("time", &ObjectActiveData_1::time);
}
RT_TYPE(MapObjectActive, SyncableMapObject) {
  using S = MapObjectActive;
  t.Field("startTime", &S::startTime);
  t.Field("isLoop", &S::isLoop);
  t.Field("mObjectActiveData_1s", &S::mObjectActiveData_1s);
  t.Field("currentIndex", &S::currentIndex);
}
RT_TYPE(SetObjectActiveNegative, SyncableMapObject) {
  using S = SetObjectActiveNegative;
  t.Field("startTime", &S::startTime);
  t.Field("showTime", &S::showTime);
  t.Field("disableTime", &S::disableTime);
  t.Field("hasStart", &S::hasStart);
  t.Field("gameObjects", &S::gameObjects);
}

// ---- the timetable ----

void MapObjectActive::OnStart() {
  mSyncMapObjectType = int32_t(SyncMapObjectType::Cmd);
  start_ = StartRoutine(timetable::SendFirstStep(this, startTime, &start_));
}

void MapObjectActive::OnSyncMapCustomCmd(int32_t k) {
  currentIndex = k;
  // A new command cuts short a step that is still waiting, so a peer running late jumps to the
  // commanded step.
  if (step_) StopRoutine(step_);
  step_ = StartRoutine(StepRoutine());
}

rt::Routine MapObjectActive::StepRoutine() {
  // An index outside the table, or any index with an empty table, ends the run without sending a
  // command.
  if (currentIndex < 0 || size_t(currentIndex) >= mObjectActiveData_1s.size()) {
    step_ = {};
    co_return;
  }
  const ObjectActiveData_1& step = mObjectActiveData_1s[size_t(currentIndex)];
  // Groups apply in order, so an object listed in two of them ends with the state of the later
  // one.
  for (const ObjectActiveData_0& group : step.mObjectActiveData_0s)
    for (const auto& ref : group.gameObjects)
      if (rt::GameObject* go = ref.get()) go->SetActive(group.isActive);
  if (step.time > 0.01f) co_await rt::WaitForSeconds(step.time);
  // The finished index is kept apart because currentIndex moves on first: with done 2,
  // currentIndex becomes 3 while NextStep still gets 2.
  const int32_t done = currentIndex;
  currentIndex = done + 1;
  // The handle goes before the command: on the host the command starts the next step's routine,
  // which must not stop this one while it is running.
  step_ = {};
  SendMapCustomCmd(timetable::NextStep(done, mObjectActiveData_1s.size(), isLoop));
}

void MapObjectActive::OnDestroy() { timetable::Stop(this, &step_, &start_); }

// ---- the blinking list ----

void SetObjectActiveNegative::OnUpdate() {
  if (CurrentTime > startTime && !hasStart) {
    rt::Debug::Log("startcor");
    StartRoutine(Blink());
    hasStart = true;
  }
}

rt::Routine SetObjectActiveNegative::Blink() {
  // With showTime 2 and disableTime 1 the objects appear at 0 s, vanish at 2 s and reappear at 3
  // s.
  for (;;) {
    SendMapCustomCmd(1);
    co_await rt::WaitForSeconds(showTime);
    SendMapCustomCmd(2);
    co_await rt::WaitForSeconds(disableTime);
  }
}

void SetObjectActiveNegative::OnSyncMapCustomCmd(int32_t cmd) {
  if (cmd != 1 && cmd != 2) return;
  for (const auto& ref : gameObjects)
    if (rt::GameObject* go = ref.get()) go->SetActive(cmd == 1);
}
