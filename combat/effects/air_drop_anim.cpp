/*
 * Slides a UI element between two mirrored points by blending over elapsed time, swapping the
 * points after each crossing.
 */
#include "combat/effects/air_drop_anim.h"

#include "runtime/engine/game_object.h"
#include "runtime/engine/time.h"
#include "runtime/engine/type_registry.h"
#include "runtime/ui/rect_transform.h"

void AirDropAnim::Awake() {
  rect = GetComponent<rt::RectTransform>();
  rt::RectTransform* r = rect.get();
  if (!r) return;
  const float y = r->anchoredPosition().y;
  // 1136 / 2 - 300 = 268, the distance of each end from the anchor.
  constexpr float half = Dev_WIDTH / 2 - Dev_OFFSET_X;
  startPos = {half, y};
  targetPos = {-half, y};
  r->SetAnchoredPosition(startPos);
}

void AirDropAnim::Update() {
  rt::RectTransform* r = rect.get();
  if (!r) return;
  // The blend of this frame is taken before this frame's time is added.
  const float a = elapsedTime / ROUND_TIME;
  if (a >= 1) {
    // The element is not moved on this frame, and time beyond ROUND_TIME is dropped; the next
    // frame starts the way back at blend 0.
    std::swap(startPos, targetPos);
    elapsedTime = 0;
    return;
  }
  elapsedTime += rt::Time::deltaTime();
  r->SetAnchoredPosition(rt::Vector2::Lerp(startPos, targetPos, a));
}

RT_TYPE(AirDropAnim, rt::ScriptBehaviour) {
  t.Field("startPos", &AirDropAnim::startPos);
  t.Field("targetPos", &AirDropAnim::targetPos);
  t.Field("elapsedTime", &AirDropAnim::elapsedTime);
}
