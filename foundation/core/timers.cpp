/*
 * Runs delayed callbacks from two tables, one on scaled and one on unscaled time, plus a list of
 * fast calls for very short delays. TickAll drives them in that order, and nothing fires between
 * ticks. The two components at the end each do one delayed action on their own clock.
 */
#include "foundation/core/timers.h"

#include "runtime/engine/game_object.h"
#include "runtime/engine/time.h"

int64_t Timers::Add(Map& map, float now, float delay, VoidFuncVoid cb, int repeatCount) {
  // Fast calls enter no table: they run once whatever the repeat count, and the returned 0 names
  // no entry to cancel.
  if (EnableFastAsyncCall && delay <= ASYNC_CALL_TIME_LIMIT) {
    _async_frame_calls.push_back(std::move(cb));
    return 0;
  }
  // Both tables draw from one counter, so an id is found in one of them at most and CancleTimer
  // can try each in turn.
  ++id;
  map[id] = DeadlineInfo{std::move(cb), now + delay, delay, repeatCount};
  return id;
}

int64_t Timers::SetTimeout(float delay, VoidFuncVoid cb, int repeatCount) {
  return Add(timers, rt::Time::time(), delay, std::move(cb), repeatCount);
}

int64_t Timers::SetTimeoutSteady(float delay, VoidFuncVoid cb, int repeatCount) {
  return Add(steady_timers, rt::Time::unscaledTime(), delay, std::move(cb), repeatCount);
}

void Timers::CancleTimer(int64_t timerId) {
  if (timers.erase(timerId) == 0) steady_timers.erase(timerId);
}

void Timers::TickAll() {
  if (!timers.empty()) UpdateTimer(rt::Time::time(), timers);
  if (!steady_timers.empty()) UpdateTimer(rt::Time::unscaledTime(), steady_timers);
  if (EnableFastAsyncCall) RunFastCalls();
}

void Timers::RunFastCalls() {
  if (!EnableFastAsyncCall) return;
  // Calls added during the run join it; a call's exception is swallowed and the run goes on.
  for (size_t i = 0; i < _async_frame_calls.size(); ++i) {
    // A copy, since a call that adds another may reallocate the list under it.
    VoidFuncVoid call = _async_frame_calls[i];
    if (!call) continue;
    try {
      call();
    } catch (...) {
    }
  }
  _async_frame_calls.clear();
}

void Timers::UpdateTimer(float time, Map& map) {
  // A nested pass (a callback ticking the table) must not share the scratch list.
  std::vector<int64_t> due;
  // Taking the scratch list leaves an empty one for a nested pass, and handing it back at the end
  // reuses its memory.
  due.swap(prepares);
  due.clear();
  // Keys are gathered first because callbacks may add or erase entries, which could upset a walk
  // over the map.
  for (const auto& [key, info] : map)
    if (info.deadline < time) due.push_back(key);
  for (int64_t key : due) {
    auto it = map.find(key);
    if (it == map.end()) continue;  // cancelled earlier in this pass
    if (!it->second.cb) {
      map.erase(it);
      continue;
    }
    // A copy: the callback may cancel or replace its own entry.
    VoidFuncVoid cb = it->second.cb;
    bool failed = false;
    try {
      cb();
    } catch (...) {
      failed = true;
    }
    // The callback may have cancelled its own timer, so the old iterator cannot be trusted.
    it = map.find(key);
    if (it == map.end()) continue;
    // A count of 3 fires three times: it drops to 2, then 1, and the third run erases the entry. A
    // throw ends the timer early.
    if (failed || it->second.repeatCount <= 1) {
      map.erase(it);
      continue;
    }
    // Counted from this pass, not the old deadline: due at 1.0 with delay 0.5 and run at 1.2, it
    // is next due at 1.7, so missed turns are not made up.
    it->second.deadline = time + it->second.delay;
    --it->second.repeatCount;
  }
  due.clear();
  prepares.swap(due);
}

void Timers::Destroy() {
  timers.clear();
  steady_timers.clear();
  _async_frame_calls.clear();
}

void DelayAction::SetDelayEvent(std::function<void(DelayAction*)> callback) {
  // Delays up to a millisecond run the callback at once, inside this call.
  if (delayTime > 0.001f) {
    delayEvent = std::move(callback);
    markTime = rt::Time::fixedTime();
    return;
  }
  delayEvent = nullptr;
  if (callback) callback(this);
}

void DelayAction::FixedUpdate() {
  if (!delayEvent || !(rt::Time::fixedTime() > markTime + delayTime)) return;
  // Moved out before the call, so the callback can set a new delayed event without it being wiped
  // afterwards.
  auto cb = std::move(delayEvent);
  delayEvent = nullptr;
  cb(this);
}

void DelaySetActive::Update() {
  if (!target) return;
  // With no delay the target is activated on the first Update; otherwise frame times add up until
  // the delay is reached.
  if (curTime < delayTime) {
    curTime += rt::Time::deltaTime();
    if (curTime < delayTime) return;
  }
  target->SetActive(true);
  rt::Object::Destroy(this);
}
