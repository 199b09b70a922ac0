#pragma once
// A timetable of animation changes paced by the host: each step sets parameters of animators, then
// waits the step's time.
#include <cstdint>
#include <string>
#include <vector>

#include "net/battle/syncable_map_object.h"
#include "runtime/engine/coroutine.h"
#include "runtime/engine/fwd.h"

enum class AnimatorParameterValueType : int32_t { Bool = 0, Float = 1, Int = 2, Trigger = 3 };

// One parameter set on a list of animators.
struct ObjectPlayAnimatorData_0 {
  std::vector<rt::Ref<rt::Animator>> mAnimators;
  std::string parameterName;
  AnimatorParameterValueType eAnimatorParameterValueType = AnimatorParameterValueType::Trigger;
  bool parameterValueBool = false;
  int32_t parameterValueInt = 0;
  float parameterValueFloat = 0;
};

struct ObjectPlayAnimatorData_1 {
  std::vector<ObjectPlayAnimatorData_0> mObjectPlayAnimatorData_0s;
  // Seconds of game time; 0.01 or less: the next step follows at once.
  float time = 0;
};

class MapObjectPlayAnimator : public SyncableMapObject {
 public:
  float startTime = 0;
  bool isLoop = true;
  std::vector<ObjectPlayAnimatorData_1> mObjectPlayAnimatorData_1s;
  int32_t currentIndex = -1;

  void OnStart() override;
  void OnSyncMapCustomCmd(int32_t cmd) override;
  void OnDestroy() override;

 private:
  rt::Routine StepRoutine();
  rt::Coroutine step_, start_;
};
