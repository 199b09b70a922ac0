#pragma once
// Points at a newly unlocked feature's button: the screen dims, a hint picture of the button grows
// at the UI's world origin, rests, then flies to the real button's place. A request while it plays
// is dropped.
#include <string>

#include "runtime/engine/component.h"
#include "runtime/engine/coroutine.h"
#include "runtime/math/color.h"
#include "runtime/math/vector.h"

namespace rt {
class Image;
}  // namespace rt

class LvUnLockGuideController : public rt::ScriptBehaviour {
 public:
  // The full-screen dimming image; its children hold one hint "<button>_guide" per button.
  rt::Ref<rt::Image> mask;
  bool lockState = false;
  static inline rt::Ref<LvUnLockGuideController> Instance;

  rt::Ref<rt::Transform> target;
  rt::Vector2 targetPos;
  rt::Color maskTargetColor;
  float maskFadeTime = 0, maskFadeShow = 0, modeTime = 0;

  static void ShowGuide(const std::string& uiName);
  void Play(const std::string& uiName);
  rt::Transform* GetTargetBtn(const std::string& name) const;

  void Awake() override;
  void OnDestroy() override;

 private:
  rt::Routine Animate(std::string btnName);
};
