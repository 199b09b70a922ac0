/*
 * Runs the guide animation as a coroutine on the instance that Awake registers. ShowGuide passes a
 * name to that instance, Play starts Animate, and Animate finds the hint under the mask and takes
 * both through timed phases. lockState is held from the start of Animate to its end or early exit,
 * which is what drops a second request. The phases fetch mask and target again through their
 * references on each step, since either may be gone after a wait.
 */
#include "ui/widgets/lv_unlock_guide_controller.h"

#include "runtime/engine/game_object.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/ui/canvas.h"

RT_STATIC_RESET(LvUnLockGuideController, { LvUnLockGuideController::Instance.reset(); });

void LvUnLockGuideController::Awake() {
  Instance = this;
  lockState = false;
}

void LvUnLockGuideController::OnDestroy() {
  // An older instance destroyed after a newer one has registered must not clear the newer
  // registration.
  if (Instance == this) Instance.reset();
}

void LvUnLockGuideController::ShowGuide(const std::string& uiName) {
  if (LvUnLockGuideController* g = Instance.get()) g->Play(uiName);
}

void LvUnLockGuideController::Play(const std::string& uiName) { StartRoutine("Animate", Animate(uiName)); }

rt::Transform* LvUnLockGuideController::GetTargetBtn(const std::string& name) const {
  rt::Image* m = mask.get();
  return m ? m->transform()->Find(name + "_guide") : nullptr;
}

// The name is taken by value so the coroutine owns its copy; a reference could dangle once Play
// returns.
rt::Routine LvUnLockGuideController::Animate(std::string btnName) {
  if (lockState) co_return;
  lockState = true;
  rt::Image* m = mask.get();
  rt::Transform* hint = GetTargetBtn(btnName);
  if (m) m->gameObject()->SetActive(true);
  if (!hint || !m) {
    if (m) m->gameObject()->SetActive(false);
    lockState = false;
    co_return;
  }
  target = hint;
  // The hint is laid out over the real button, so its place must be read before it is moved to the
  // origin; the last phase flies back to it.
  const rt::Vector3 p = hint->position();
  targetPos = {p.x, p.y};
  maskTargetColor = rt::Color(0, 0, 0, 0.68f);
  hint->gameObject()->SetActive(false);
  hint->SetLocalScale(rt::Vector3::zero);
  hint->SetPosition(rt::Vector3::zero);
  m->SetColor(rt::Color(0, 0, 0, 0));
  co_await rt::WaitForSeconds(1.5f);

  // Each phase steps once per frame and counts down after the step.
  maskFadeTime = 0.8f;
  // Each step covers a share of the remaining distance, so the fade slows towards the end: at 0.02
  // s a frame the share is 0.1, and alpha goes 0, 0.068, 0.129.
  while (maskFadeTime > 0) {
    if (rt::Image* mk = mask.get())
      mk->SetColor(rt::Color::Lerp(mk->color(), maskTargetColor, rt::Time::deltaTime() * 5));
    co_await rt::NextFrame{};
    maskFadeTime -= rt::Time::deltaTime();
  }
  if (rt::Transform* t = target.get()) t->gameObject()->SetActive(true);
  maskFadeShow = 1;
  while (maskFadeShow > 0) {
    if (rt::Transform* t = target.get())
      t->SetLocalScale(rt::Vector3::Lerp(t->localScale(), rt::Vector3::one, rt::Time::deltaTime() * 10));
    co_await rt::NextFrame{};
    maskFadeShow -= rt::Time::deltaTime();
  }
  co_await rt::WaitForSeconds(1);
  modeTime = 1.5f;
  while (modeTime > 0) {
    if (rt::Transform* t = target.get()) {
      const rt::Vector3 at = t->position();
      const rt::Vector2 next = rt::Vector2::Lerp({at.x, at.y}, targetPos, rt::Time::deltaTime() * 5);
      t->SetPosition({next.x, next.y, 0});
    }
    co_await rt::NextFrame{};
    modeTime -= rt::Time::deltaTime();
  }
  if (rt::Transform* t = target.get()) t->gameObject()->SetActive(false);
  if (rt::Image* mk = mask.get()) mk->gameObject()->SetActive(false);
  lockState = false;
}

RT_TYPE(LvUnLockGuideController, rt::ScriptBehaviour) {
  t.Field("mask", &LvUnLockGuideController::mask);
  t.Method("ShowGuide", &LvUnLockGuideController::ShowGuide);
}
