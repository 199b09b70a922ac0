/*
 * Shifts a layer against the torso's place on the screen to give a parallax effect. Each Update
 * looks up the torso if needed, projects it through the main camera, turns the pixel position into
 * a factor per axis and moves the layer a limited step toward the resulting offset. The frame is
 * skipped without a torso, a camera or a positive screen size.
 */
#include "combat/effects/fore_back_ground_movement.h"

#include "characters/body/player_root_script.h"
#include "characters/body/tags.h"
#include "characters/combat/player_info.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/math/math.h"
#include "runtime/render/camera.h"
#include "runtime/render/screen.h"

void ForeBackGroundMovement::Update() {
  PlayerRootScript* self = PlayerRootScript::self();
  if (self) {
    if (PlayerInfo* info = self->info.get(); info && info->isNotAlive) return;
    if (!targetTorso) targetTorso = self->GetComponentInChildren<TagPlayerTorso>(true);
  }
  TagPlayerTorso* torso = targetTorso.get();
  rt::Camera* cam = rt::Camera::main();
  if (!torso || !cam) return;
  const rt::Vector3 p = cam->WorldToScreenPoint(torso->transform()->position());
  const float w = float(rt::Screen::width());
  const float h = float(rt::Screen::height());
  if (w <= 0 || h <= 0) return;
  // At width 1000, a torso at pixel 750 gives (0.75 - 0.5) * -2 = -0.5, so a maxOffsetX of 0.2
  // makes the goal -0.1. The clamp holds the full offset once the torso is off screen.
  const float nx = rt::Math::Clamp((p.x / w - 0.5f) * -2, -1.0f, 1.0f);
  const float ny = rt::Math::Clamp((p.y / h - 0.5f) * -2, -1.0f, 1.0f);
  const float step = rt::Time::deltaTime() * maxMoveSpeed;
  rt::Transform* t = transform();
  const rt::Vector3 local = t->localPosition();
  // Each axis takes its own step, and local z is set to 0 on every write.
  t->SetLocalPosition({rt::Math::MoveTowards(local.x, nx * maxOffsetX, step),
                       rt::Math::MoveTowards(local.y, ny * maxOffsetY, step), 0});
}

RT_TYPE(ForeBackGroundMovement, rt::ScriptBehaviour) {
  using F = ForeBackGroundMovement;
  t.Field("targetTorso", &F::targetTorso);
  t.Field("maxOffsetX", &F::maxOffsetX);
  t.Field("maxOffsetY", &F::maxOffsetY);
  t.Field("maxMoveSpeed", &F::maxMoveSpeed);
}
