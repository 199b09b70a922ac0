#pragma once
// Scales every particle system below an effect (inactive ones too) from the local scales they had
// when the component was created: by a factor set in code, or on UI canvases by the screen's
// aspect, so that effects made for a 1.775 (16:9) screen fit narrower ones.
#include <vector>

#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/vector.h"

// One recorded particle system.
struct ScaleData {
  rt::Ref<rt::Transform> transform;
  rt::Vector3 beginScale{1, 1, 1};
};

class ParticleScale : public rt::ScriptBehaviour {
 public:
  void Awake() override;
  void Start() override { Apply(); }
  // Sets `scale` and applies it at once.
  void ScaleTo(float s);

  float scale = 1;
  std::vector<ScaleData> scaleDatas;

 private:
  void Apply();
};

class UIParticleScale : public rt::ScriptBehaviour {
 public:
  // The aspect (width / height) below which effects shrink.
  static constexpr float kDesignAspect = 1.775f;
  void Awake() override;
  void Start() override;

  std::vector<ScaleData> scaleDatas;
};
