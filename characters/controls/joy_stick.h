#pragma once
// The on-screen movement stick. It keeps digital outputs (-1, 0, 1) that the body systems poll;
// it moves nothing itself.
#include <array>

#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/ui/event_system.h"

class JoyStick : public rt::ScriptBehaviour,
                 public rt::IPointerDownHandler,
                 public rt::IPointerUpHandler,
                 public rt::IDragHandler {
 public:
  static JoyStick* ins() { return ins_.get(); }

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void OnPointerDown(rt::PointerEventData& e) override;
  void OnPointerUp(rt::PointerEventData& e) override;
  void OnDrag(rt::PointerEventData& e) override;

  // 2 the stick look, 1 the pad look, anything else re-applies the current look.
  void setMode(int mode);
  // The stick look when "OperationSetting" is 2, else the pad look.
  void SyncFromSettings();
  // `dropMode` from "OperationDrop" (default 1).
  void SyncDropMode();

  // `forceStickX` while a forced value is set, else the finger's.
  float StickX() const { return isForceMoveX ? forceStickX : mStickX; }
  void ForceMoveX(float x) {
    isForceMoveX = true;
    forceStickX = x;
  }
  void StopForceX() {
    isForceMoveX = false;
    forceStickX = 0;
  }
  // The release step; needs no pointer.
  void ResetJoyStick() { Release(); }

  rt::Ref<rt::Image> mImgBg, mImgBgEffect, mImgCenter;
  // Knob travel, local units.
  float mRadius = 45;
  rt::Vector3 mPosOrigned;
  bool mIsDown = false;
  // 0-7 the pad's direction highlights (down, down-left, left, up-left, up, up-right, right,
  // down-right); 8-15 its static images.
  std::array<rt::Ref<rt::Image>, 16> backgroundImage;
  // Off: a press moves the whole stick to the finger.
  bool FixedBackGround = true;
  bool isUsingStick = true;
  // Dead zone, as a fraction of the radius.
  float criticalValue = 0.2f;
  // Half-widths of the vertical and horizontal angular bands, degrees.
  float noXAngle = 20;
  float noYAngle = 30;
  bool holdingJoystickAfterLeaveGround = false;
  bool lastIsGround = false;
  bool isForceMoveX = false;
  float forceStickX = 0;
  rt::Ref<rt::Camera> uiCamera;
  int dropMode = 1;
  float mAngle = 0;
  float mStickX = 0;
  float mStickY = 0;
  // The vertical direction the pad highlights show.
  float mStickYY = 0;
  // The desktop jump key (space): set while it is held.
  bool PCJumpPressed = false;

  static inline rt::Ref<JoyStick> ins_;

 private:
  void DragTo(rt::Vector2 screen);
  void Release();
  void ApplyLook();
  void HighlightsOff();
  void ShowHighlights();
};
