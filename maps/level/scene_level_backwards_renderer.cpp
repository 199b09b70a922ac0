#include "maps/level/scene_level_backwards_renderer.h"

#include <algorithm>

#include "runtime/engine/game_object.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/render/camera.h"
#include "runtime/render/material.h"
#include "runtime/render/renderer.h"
#include "runtime/render/sprite.h"

RT_TYPE(SceneLevelBackwardsRenderer, rt::ScriptBehaviour) {
  t.Field("enableDefaultBgEffect", &SceneLevelBackwardsRenderer::enableDefaultBgEffect);
  t.Field("EnableFixedPosition", &SceneLevelBackwardsRenderer::EnableFixedPosition);
  t.Method("FadeOut", &SceneLevelBackwardsRenderer::FadeOut);
}

namespace {

// Where a background rests: far behind the play plane on the depth axis, centred on the arena.
const rt::Vector3 kFixedPosition{9000, 0, 0};
// The engine's background queue: drawn before the level and the fighters. The software renderer
// has no depth buffer, so a backdrop left in the sprites' queue would be laid over the fighters'
// meshes, which are drawn in the opaque queue before every sprite.
constexpr int kBackgroundQueue = 1000;

rt::Color Transparent(rt::Color c) {
  c.a = 0;
  return c;
}

}  // namespace

void SceneLevelBackwardsRenderer::Start() {
  spriteRenderer = gameObject()->GetComponent<rt::SpriteRenderer>();
  spriteRendereres.clear();
  colors.clear();
  for (rt::SpriteRenderer* r : gameObject()->GetComponentsInChildren<rt::SpriteRenderer>(true)) {
    spriteRendereres.emplace_back(r);
    r->material()->SetRenderQueue(kBackgroundQueue);
    colors.push_back(r->color());
    r->SetColor(Transparent(r->color()));
  }
  SetScale(false);
}

void SceneLevelBackwardsRenderer::SetScale(bool isForceSet) {
  rt::Camera* cam = rt::Camera::main();
  rt::SpriteRenderer* own = spriteRenderer.get();
  rt::Sprite* sprite = own ? own->sprite() : nullptr;
  if (!cam || !sprite) return;
  const float size = cam->orthographicSize();
  if (!isForceSet && size == lastCameraSize) return;
  const float w = sprite->rect().width, h = sprite->rect().height, p = sprite->pixelsPerUnit();
  if (w <= 0 || h <= 0 || p <= 0) return;
  const float aspect = cam->aspect();
  const float s = aspect > w / h ? size * aspect * 2 / (w / p) + 0.1f : 2 * size / (h / p);
  transform()->SetLocalScale({s, s, s});
  lastCameraSize = size;
}

float SceneLevelBackwardsRenderer::BackAlpha() const {
  rt::SpriteRenderer* first = spriteRendereres.empty() ? nullptr : spriteRendereres.front().get();
  return first ? first->color().a : 1.0f;
}

void SceneLevelBackwardsRenderer::LateUpdate() {
  SetScale(false);
  const float t = std::clamp(rt::Time::deltaTime(), 0.0f, 0.02f) * 3;
  for (size_t i = 0; i < spriteRendereres.size() && i < colors.size(); ++i) {
    rt::SpriteRenderer* r = spriteRendereres[i].get();
    if (!r) continue;
    if (!enableDefaultBgEffect) {
      r->SetColor(colors[i]);
      continue;
    }
    const rt::Color target = is_ok ? Transparent(colors[i]) : colors[i];
    r->SetColor(rt::Color::Lerp(r->color(), target, t));
  }
  if (EnableFixedPosition) transform()->SetPosition(kFixedPosition);
}
