#pragma once
// The throw control: a release throws the held weapon along its aim, unless the finger came back
// into the forward area or ended far out. The tutorial may restrict its angle.
#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/color.h"
#include "runtime/math/quaternion.h"
#include "runtime/ui/event_system.h"

class BtnCancelFire;

class ThrowJoyStick : public rt::ScriptBehaviour,
                      public rt::IPointerDownHandler,
                      public rt::IPointerUpHandler,
                      public rt::IDragHandler {
 public:
  static ThrowJoyStick* ins() { return ins_.get(); }

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void OnPointerDown(rt::PointerEventData& e) override;
  void OnPointerUp(rt::PointerEventData& e) override { Release(&e); }
  void OnDrag(rt::PointerEventData& e) override;
  void Release(const rt::PointerEventData* e);

  float DragTime() const { return mDragTime; }
  void ResetDragTime() { mDragTime = 0; }
  bool IsDown() const { return mDown; }
  bool IsThrowForward() const { return throwForward; }
  // A forward throw leaves `throwForwardUpAngle` above the horizontal.
  rt::Quaternion GetForwardRotationAim(bool isLookingRight) const {
    float a = isLookingRight ? throwForwardUpAngle : 180 - throwForwardUpAngle;
    return rt::Quaternion::Euler(a + 180, 0, 0);
  }
  void SyncCancelFireMode();
  void ShakePhone();
  void ResetJoyStick();
  void HideJoyStick();
  void ResumeJoyStick();
  // Knob colour shown, knob back on the background.
  void resetImage();
  void SetGuideForceMoveAngle(float from, float to, float target);
  void StopGuideForceMoveAngle();

  rt::Ref<rt::Image> mImgBg, mImgCenter, mImgTouch;
  float mRadius = 30;
  float mDragTime = 0;
  bool mDown = false;
  bool FixedBackGround = true;
  bool HideWhenNotTouch = false;
  // Cleared while the attack control is held.
  bool canUse = true;
  rt::Ref<rt::Animator> uiAni;
  rt::Ref<BtnCancelFire> btnCancelFire;
  float cancelFireArea = 225;
  rt::Ref<rt::GameObject> cancelFireAni;
  int cancelFireMode = 1;
  rt::Ref<rt::RectTransform> selfRect;
  float throwForwardArea = 35;
  float throwForwardUpAngle = 8;
  bool throwForward = false;
  rt::Ref<rt::Camera> uiCamera;
  rt::Ref<rt::Image> mImgCancelThrow;
  bool isGuideForceMoveAngle = false;
  float forceMoveFrom = 0, forceMoveTo = 0, forceMoveTarget = 0;
  rt::Color color_show{1, 1, 1, 1};
  rt::Color color_hide{1, 1, 1, 0};
  rt::Quaternion rotationAim = rt::Quaternion::identity;
  float mAngle = 0;
  bool hasMoveOutOfThrowForwardArea = false;
  bool lastIsInThrowForwardArea = true;

  static inline rt::Ref<ThrowJoyStick> ins_;

 private:
  void ShowImages(bool show);
  bool imagesShown_ = true;
};
