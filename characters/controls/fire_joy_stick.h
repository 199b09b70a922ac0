#pragma once
// The attack control. The attack component reads how long it has been held and fires from that;
// the body systems read its aim. Holding a single-shot gun, a finger that leaves the forward area
// and comes back, or ends far out, cancels the shot.
#include <string>

#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/color.h"
#include "runtime/math/quaternion.h"
#include "runtime/ui/event_system.h"

class BtnCancelFire;
class PlayerRootScript;

class FireJoyStick : public rt::ScriptBehaviour,
                     public rt::IPointerDownHandler,
                     public rt::IPointerUpHandler,
                     public rt::IDragHandler,
                     public rt::IPointerExitHandler {
 public:
  static FireJoyStick* ins() { return ins_.get(); }

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void OnPointerDown(rt::PointerEventData& e) override;
  void OnPointerUp(rt::PointerEventData& e) override { Release(&e); }
  void OnDrag(rt::PointerEventData& e) override;
  void OnPointerExit(rt::PointerEventData&) override {}
  // The release without pointer data (the tutorial): no far-out check.
  void Release(const rt::PointerEventData* e);

  float DragTime() const { return mDragTime; }
  void ResetDragTime() { mDragTime = 0; }
  bool IsDown() const { return mDown; }
  bool IsFireForward() const { return fireForward; }
  // A straight horizontal aim.
  rt::Quaternion GetForwardRotationAim(bool isLookingRight) const {
    return rt::Quaternion::Euler(isLookingRight ? 180.0f : 360.0f, 0, 0);
  }
  void SyncCancelFireMode();
  void SetBulletVisible(bool visible);
  // Above 9998 the count shows "∞" and no total.
  void SetBulletNum(int leftNum, int totalNum);
  void resetImage() {}
  void ShakePhone();
  void ResetJoyStick();

  rt::Ref<rt::Image> mImgBg, mImgCenter, mImgPunch, mImgWeaponClose, mImgWeaponSingle, mImgWeaponMulti;
  rt::Ref<rt::GameObject> BulletNumObj;
  rt::Ref<rt::Text> LeftNum, TotalNum;
  float mRadius = 50;
  // Seconds held.
  float mDragTime = 0;
  bool mDown = false;
  bool FixedBackGround = true;
  // The icon never switches.
  bool HideWhenNotTouch = false;
  rt::Ref<rt::Animator> uiAni;
  rt::Ref<BtnCancelFire> btnCancelFire;
  float cancelFireArea = 225;
  rt::Ref<rt::GameObject> cancelFireAni;
  int cancelFireMode = 1;
  rt::Ref<rt::RectTransform> selfRect;
  float fireForwardArea = 30;
  bool fireForward = false;
  rt::Ref<rt::Camera> uiCamera;
  rt::Ref<rt::Image> mImgCancelFire;
  rt::Color color_show{1, 1, 1, 1};
  rt::Color color_hide{1, 1, 1, 0};
  rt::Quaternion rotationAim = rt::Quaternion::identity;
  rt::Ref<PlayerRootScript> cache;
  float mAngle = 0;
  bool hasMoveOutOfFireForwardArea = false;
  bool lastIsInFireForwardArea = true;

  static inline rt::Ref<FireJoyStick> ins_;

 private:
  void UpdateIcon();
  rt::Image* WantedIcon() const;
  void IconsTo(const rt::Vector3& local);
};
