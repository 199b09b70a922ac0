/*
 * Shows, hides and highlights the cancel button, and gives the short vibration pulse on Android.
 * SetVisible switches the whole object, while CheckIfTouch is a test that also redraws: each call
 * sets colour, scale and animation to match its answer. The vibration shares no state with the
 * button.
 */
#include "characters/controls/btn_cancel_fire.h"

#include "runtime/android/android_java.h"
#include "runtime/engine/application.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/transform.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/rect_transform.h"

void BtnCancelFire::Awake() {
  if (mImgCancelFire) mImgCancelFire->transform()->SetLocalScale(rt::Vector3::one);
}

void BtnCancelFire::SetVisible(bool visible) {
  if (visible == isVisible) return;
  isVisible = visible;
  if (visible) {
    gameObject()->SetActive(true);
    if (mImgCancelFire) {
      mImgCancelFire->transform()->SetLocalScale(rt::Vector3::one);
      mImgCancelFire->SetColor(colorShow);
    }
  } else {
    gameObject()->SetActive(false);
  }
  // This runs on showing too, because the animation belongs to a finger on the button and
  // CheckIfTouch turns it on then.
  SetCancelFireAniVisible(false);
}

void BtnCancelFire::SetCancelFireAniVisible(bool visible) {
  if (cancelFireAni) cancelFireAni->SetActive(visible);
}

bool BtnCancelFire::CheckIfTouch(const rt::Vector3& touchPointWorldPos) {
  rt::Image* img = mImgCancelFire.get();
  rt::RectTransform* rect = img ? img->rectTransform() : nullptr;
  if (!rect) return false;
  // The conversion undoes the image's scale, so the highlight widens the target: a centred image
  // 120 wide reaches 60 from its middle at rest and about 66.6 while enlarged to 1.11. A finger on
  // the edge therefore does not make it flicker.
  rt::Vector3 p = img->transform()->InverseTransformPoint(touchPointWorldPos);
  bool inside = rect->rect().Contains(rt::Vector2(p.x, p.y));
  img->SetColor(inside ? colorHigh : colorShow);
  img->transform()->SetLocalScale(inside ? rt::Vector3::one * 1.11f : rt::Vector3::one);
  SetCancelFireAniVisible(inside);
  return inside;
}

void BtnCancelFire::SetAnchorPosition(const rt::Vector2& anchorPosition) {
  if (mImgCancelFire && mImgCancelFire->rectTransform())
    mImgCancelFire->rectTransform()->SetAnchoredPosition(anchorPosition);
}

void Vibration::LightVibrate() {
  if (rt::Application::platform() != rt::RuntimePlatform::Android) return;
  try {
    rt::AndroidJavaClass player(rt::kJavaPlayerClass);
    rt::AndroidJavaObject activity = player.GetStatic<rt::AndroidJavaObject>("currentActivity");
    if (!activity) return;
    // Context.VIBRATOR_SERVICE
    rt::AndroidJavaObject vibrator = activity.Call<rt::AndroidJavaObject>("getSystemService", std::string("vibrator"));
    // Android's vibrate takes a long, hence the int64_t.
    if (vibrator) vibrator.Call("vibrate", int64_t(30));
  } catch (...) {
    // No vibrator, no activity or a failing call: no pulse.
  }
}
