/*
 * Fades a sprite and a line by lowering the alpha of two stored colours each frame and writing
 * them back. Awake looks up the renderers and begins the fade through Restart.
 */
#include "combat/effects/fade_out_sprite_renderer.h"

#include "runtime/engine/game_object.h"
#include "runtime/engine/time.h"
#include "runtime/engine/type_registry.h"
#include "runtime/render/renderer.h"

void FadeOutSpriteRenderer::Awake() {
  spRenderer = GetComponent<rt::SpriteRenderer>();
  lineRenderer = GetComponent<rt::LineRenderer>();
  Restart();
}

void FadeOutSpriteRenderer::Restart() {
  if (spRenderer) {
    color1 = spRenderer->color();
    // Based on the colour the renderer has now: alpha 1 starts at 0.3 and lasts about 0.3 s. After
    // a finished fade, the renderer's colour must be reset before Restart, or the fade begins at
    // zero.
    color1.a *= 0.3f;
  }
  if (lineRenderer) {
    color2 = lineRenderer->startColor();
    color2.a *= 0.3f;
  }
  Apply();
}

void FadeOutSpriteRenderer::Apply() {
  if (spRenderer) spRenderer->SetColor(color1);
  if (lineRenderer) {
    lineRenderer->SetStartColor(color2);
    lineRenderer->SetEndColor(color2);
  }
}

void FadeOutSpriteRenderer::Update() {
  const float dt = rt::Time::deltaTime();
  color1.a -= dt;
  color2.a -= dt;
  Apply();
  if ((spRenderer && color1.a <= 0) || (lineRenderer && color2.a <= 0)) gameObject()->SetActive(false);
}

RT_TYPE(FadeOutSpriteRenderer, rt::ScriptBehaviour) {}
