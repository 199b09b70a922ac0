#pragma once
// The shield button: a release inside its square raises the own character's shield and starts
// the cooldown.
#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/ui/event_system.h"

class BlockJoystick : public rt::ScriptBehaviour,
                      public rt::IPointerDownHandler,
                      public rt::IPointerUpHandler,
                      public rt::IDragHandler {
 public:
  static BlockJoystick* ins() { return ins_.get(); }

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void OnPointerDown(rt::PointerEventData& e) override;
  void OnPointerUp(rt::PointerEventData& e) override;
  void OnDrag(rt::PointerEventData&) override {}

  bool IsDown() const { return mDown; }
  // The cooldown from the shield table, when it is loaded.
  void LoadConfig();
  void resetImage();
  void HideJoyStick();
  void ResumeJoyStick();
  void resetCd() { cd = 0; }
  void ResetJoyStick() {}

  rt::Ref<rt::Image> mImgCenter, mImgTouch;
  // Half the side of the square in which a release counts.
  float mRadius = 45;
  bool mDown = false;
  rt::Ref<rt::Image> img_cd_bg;
  rt::Ref<rt::Text> txt_cd;
  bool FixedBackGround = true;
  rt::Ref<rt::Animator> uiAni;
  // Cooldown seconds.
  float config_cd = 10;
  rt::Ref<rt::Camera> uiCamera;
  bool has_set_cd = false;
  // Seconds of cooldown left.
  float cd = 0;

  static inline rt::Ref<BlockJoystick> ins_;

 private:
};
