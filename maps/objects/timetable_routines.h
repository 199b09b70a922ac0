#pragma once
// What the host-paced timetables share: the start routine that sends step 0, the command that
// follows a step, and stopping both routines when the timetable goes.
#include <cstddef>
#include <cstdint>

#include "net/battle/syncable_map_object.h"
#include "runtime/engine/coroutine.h"

namespace timetable {

// Waits `startTime` seconds of game time (when positive), then the host sends step 0. `handle` is
// cleared first: it is the routine's own.
inline rt::Routine SendFirstStep(SyncableMapObject* self, float startTime, rt::Coroutine* handle) {
  if (startTime > 0) co_await rt::WaitForSeconds(startTime);
  *handle = {};
  self->SendMapCustomCmd(0);
}

// The step after `index`: the next one; past the last, 0 when looping, else the index past the end
// (whose routine ends at once).
inline int32_t NextStep(int32_t index, size_t steps, bool loop) {
  const int32_t n = index + 1;
  return size_t(n) < steps || !loop ? n : 0;
}

inline void Stop(rt::ScriptBehaviour* self, rt::Coroutine* a, rt::Coroutine* b) {
  for (rt::Coroutine* c : {a, b}) {
    if (*c) self->StopRoutine(*c);
    *c = {};
  }
}

}  // namespace timetable
