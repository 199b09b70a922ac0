#pragma once
// The per-frame render step: advances animators and trails, and when rendering is on, renders
// every enabled camera (lowest depth first) into its target, then the overlay sources onto the
// screen buffer. Rendering is off by default so tests without pixels stay cheap.
#include <functional>

namespace rt {

class Animator;
class Camera;
class DrawList;
class RenderTexture;
class TrailRenderer;

class RenderLoop {
 public:
  static void SetRendering(bool on);
  static bool rendering();
  static int framesRendered();

  // Extra drawing (UI canvases). Called for each camera render with that camera, and once per
  // frame after all cameras with camera = null for screen-space overlays on the screen buffer.
  using DrawSource = std::function<void(const Camera* camera, const RenderTexture& target, DrawList& list)>;
  static int AddDrawSource(DrawSource source);
  static void RemoveDrawSource(int token);

  // Renders one camera now (what Camera::Render does).
  static void RenderCamera(Camera* camera);
  // Renders every enabled camera and the overlays, as a frame does with rendering on.
  static void RenderAll();

  // Components the frame step advances.
  static void Track(Animator* a);
  static void Track(TrailRenderer* t);
};

}  // namespace rt
