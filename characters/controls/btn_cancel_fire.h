#pragma once
// The cancel button shown while a release of the attack or throw control would cancel, and the
// short phone vibration of the controls.
#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/color.h"
#include "runtime/math/vector.h"

class BtnCancelFire : public rt::ScriptBehaviour {
 public:
  void Awake() override;
  // Acts only on a change; both ways the cancel animation hides.
  void SetVisible(bool visible);
  void SetCancelFireAniVisible(bool visible);
  // Highlights and answers true while the point lies on the button's image.
  bool CheckIfTouch(const rt::Vector3& touchPointWorldPos);
  void SetAnchorPosition(const rt::Vector2& anchorPosition);

  rt::Ref<rt::Image> mImgCancelFire;
  rt::Color colorHigh{1, 1, 1, 1};
  rt::Color colorShow{1, 1, 1, 0.5f};
  bool isVisible = false;
  rt::Ref<rt::GameObject> cancelFireAni;
};

class Vibration {
 public:
  // A 30 ms pulse of the Android vibrator; every failure is swallowed, other platforms do nothing.
  static void LightVibrate();
};
