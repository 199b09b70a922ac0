#pragma once
// The background picture of a level: it fills the camera's view, fades in when the level shows,
// fades out once the level is being removed, and sits far behind the play plane.
#include <vector>

#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/color.h"

class SceneLevelBackwardsRenderer : public rt::ScriptBehaviour {
 public:
  // Fits the picture to the main camera's orthographic view (forced, or when the size changed).
  void SetScale(bool isForceSet);
  // The level is being removed: the colours fade to transparent from now on.
  void FadeOut() { is_ok = true; }
  // The alpha of the first renderer's colour now; 1 without renderers.
  float BackAlpha() const;
  void SetDefaultBgEffect(bool isEnabled) { enableDefaultBgEffect = isEnabled; }

  void Start() override;
  void LateUpdate() override;

  // Every sprite renderer of the object and its descendants, collected at start.
  std::vector<rt::Ref<rt::SpriteRenderer>> spriteRendereres;
  // Colours fade (false: they are set at once).
  bool enableDefaultBgEffect = true;
  // The camera size at the last fit.
  float lastCameraSize = 0;
  rt::Ref<rt::SpriteRenderer> spriteRenderer;
  // Fading out.
  bool is_ok = false;
  // Each renderer's colour at start.
  std::vector<rt::Color> colors;
  // Hold the object at the fixed background place, far behind the play plane.
  bool EnableFixedPosition = true;
};
