#pragma once
// Small pictures of map-object templates: each template of a fixed list is staged under the child
// "Root" at the scale its RenderToTextureInfo gives and rendered once by the component's own camera
// into a 100 x 100 target; the targets are kept, in render order, in one list shared by every
// instance. It acts when its object first runs.
#include <vector>

#include "runtime/engine/component.h"
#include "runtime/engine/object.h"
#include "runtime/math/vector.h"

namespace rt {
class Camera;
class RawImage;
class RenderTexture;
}  // namespace rt

// On a template: the local scale it is staged at.
class RenderToTextureInfo : public rt::ScriptBehaviour {
 public:
  rt::Vector3 scale{1, 1, 1};
  // Parents the object to `parent` at its origin, unrotated, at `scale`.
  void ResetTransform(rt::Transform* parent);
};

class GameObjectTextureRenderer : public rt::ScriptBehaviour {
 public:
  // The template ids rendered, in order (5 twice: two pictures of it).
  static constexpr int kIds[] = {1, 2, 4, 5, 5};
  static constexpr int kSize = 100;

  // The rendered targets, in render order (shared by all instances; emptied by each first run).
  static inline std::vector<rt::Ref<rt::RenderTexture>> textures;

  // The icon camera; enabled only while it renders.
  rt::Ref<rt::Camera> renderer;
  // Displays whose pictures are cleared when the component goes.
  std::vector<rt::Ref<rt::RawImage>> img;
  // The theme whose map-object templates are staged.
  int theme = 1;
  // True once the whole list has been rendered.
  bool RenderDone = false;

  void Start() override;
  void OnDestroy() override;

  // Renders the list; stops at the first template that cannot be loaded or has no
  // RenderToTextureInfo (RenderDone then stays false).
  void Run();
  // The target holding the picture of `obj`, staged under "Root"; null when `obj` has no
  // RenderToTextureInfo.
  rt::RenderTexture* Render(rt::GameObject* obj);
};
