#pragma once
// Render order and texture scrolling of effect materials: each works on its own copy of the
// material, so the shared one is left alone.
#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/vector.h"

// When `needSet`, its mesh renderer's material gets render queue `renderQueue` at creation.
class RenderQueueSetting : public rt::ScriptBehaviour {
 public:
  void Awake() override;
  bool needSet = false;
  int renderQueue = 0;
};

// Its line renderer's material gets render queue `render` at creation.
class LineRenderQueue : public rt::ScriptBehaviour {
 public:
  void Awake() override;
  int render = 0;
};

// Scrolls the textures of a flowing-light UI image: x, y of each vector are the texture offset and
// z, w its scale; a texture is written only when its vector changed. The second flow texture only
// for `doubleFlow`.
class FlowLightUIController : public rt::ScriptBehaviour {
 public:
  enum class flowTypeEnum { singleFlow = 0, doubleFlow = 1 };

  void Start() override;
  void Update() override;

  flowTypeEnum flowType = flowTypeEnum::singleFlow;
  rt::Vector4 mainMaskOffset{0, 0, 1, 1};
  rt::Vector4 mainMaskOffset_last{0, 0, 1, 1};
  rt::Vector4 flow1Offset{0, 0, 1, 1};
  rt::Vector4 flow1Offset_last{0, 0, 1, 1};
  rt::Vector4 flow2Offset{0, 0, 1, 1};
  rt::Vector4 flow2Offset_last{0, 0, 1, 1};
  // The image's own copy of its material.
  rt::Ref<rt::Material> mat;
};
