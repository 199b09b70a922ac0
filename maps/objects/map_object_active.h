#pragma once
// Level objects that switch scene objects on and off: a timetable of steps paced by the host's
// commands, and a list that blinks.
#include <cstdint>
#include <vector>

#include "net/battle/syncable_map_object.h"
#include "runtime/engine/coroutine.h"
#include "runtime/engine/fwd.h"

// A group of scene objects and the state a step gives them.
struct ObjectActiveData_0 {
  std::vector<rt::Ref<rt::GameObject>> gameObjects;
  bool isActive = false;
};

// One step of the timetable: its groups and how long it lasts.
struct ObjectActiveData_1 {
  std::vector<ObjectActiveData_0> mObjectActiveData_0s;
  // Seconds of game time; 0.01 or less: the next step follows at once.
  float time = 0;
};

class MapObjectActive : public SyncableMapObject {
 public:
  // Seconds of game time from start until the host sends step 0.
  float startTime = 0;
  // True: after the last step the timetable starts over; false: it ends.
  bool isLoop = true;
  std::vector<ObjectActiveData_1> mObjectActiveData_1s;
  int32_t currentIndex = -1;

  void OnStart() override;
  void OnSyncMapCustomCmd(int32_t cmd) override;
  void OnDestroy() override;

 private:
  rt::Routine StepRoutine();
  rt::Coroutine step_, start_;
};

// Blinks its objects once its active time passes `startTime`: the host sends 1 (show), waits
// `showTime`, sends 2 (hide), waits `disableTime`, for ever.
class SetObjectActiveNegative : public SyncableMapObject {
 public:
  float startTime = 0;
  float showTime = 0;
  float disableTime = 0;
  bool hasStart = false;
  std::vector<rt::Ref<rt::GameObject>> gameObjects;

  void OnUpdate() override;
  void OnSyncMapCustomCmd(int32_t cmd) override;

 private:
  rt::Routine Blink();
};
