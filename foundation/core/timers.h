#pragma once
// The timeout table of the user interface and the scripts: callbacks after a delay on scaled or
// unscaled time, a given number of times, cancellable by id, and fast calls for very short delays
// that run at the table's next tick. Game thread only.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "foundation/core/callbacks.h"
#include "foundation/core/singleton.h"
#include "runtime/engine/component.h"
#include "runtime/engine/object.h"

class Timers : public Singleton<Timers> {
 public:
  struct DeadlineInfo {
    VoidFuncVoid cb;
    float deadline = 0;
    float delay = 0;
    int repeatCount = 1;
  };
  using Map = std::map<int64_t, DeadlineInfo>;

  std::string Name = "Default";
  Map timers;
  Map steady_timers;
  int64_t id = 0;
  std::vector<int64_t> prepares;
  std::vector<VoidFuncVoid> _async_frame_calls;
  bool EnableFastAsyncCall = true;
  float ASYNC_CALL_TIME_LIMIT = 0.02f;

  int64_t SetTimeout(float delay, VoidFuncVoid cb) { return SetTimeout(delay, std::move(cb), 1); }
  // The timeout's id, or 0 for a fast call.
  int64_t SetTimeout(float delay, VoidFuncVoid cb, int repeatCount);
  int64_t SetTimeoutSteady(float delay, VoidFuncVoid cb) { return SetTimeoutSteady(delay, std::move(cb), 1); }
  int64_t SetTimeoutSteady(float delay, VoidFuncVoid cb, int repeatCount);
  void CancleTimer(int64_t id);
  // Once per frame, by the table's owner.
  void TickAll();
  void RunFastCalls();
  void UpdateTimer(float time, Map& map);
  void Destroy();

 private:
  int64_t Add(Map& map, float now, float delay, VoidFuncVoid cb, int repeatCount);
};

// Calls one callback after a delay in physics time.
class DelayAction : public rt::ScriptBehaviour {
 public:
  float delayTime = 0.2f;
  float markTime = 0;
  std::function<void(DelayAction*)> delayEvent;

  void SetDelayEvent(std::function<void(DelayAction*)> callback);
  void FixedUpdate() override;
  void OnDestroy() override { delayEvent = nullptr; }
};

// Activates a scene object after a delay, then removes itself.
class DelaySetActive : public rt::ScriptBehaviour {
 public:
  float delayTime = 1;
  rt::Ref<rt::GameObject> target;
  float curTime = 0;

  void Update() override;
};
