#pragma once
// Cameras: projection state, the world/viewport/screen conversions and the list of live cameras.
//
// A camera looks along its transform's forward (+z). View space is right-handed (the camera looks
// down -z), projection is the usual clip space with depth in [-1, 1]. Screen points are pixels
// from the bottom-left of the target; their z is the distance in front of the camera in world units.
#include <vector>

#include "runtime/engine/component.h"
#include "runtime/engine/object.h"
#include "runtime/math/color.h"
#include "runtime/math/geometry.h"
#include "runtime/math/matrix4x4.h"

namespace rt {

class RenderTexture;

enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

class Camera final : public Behaviour {
 public:
  Camera();

  bool orthographic() const { return orthographic_; }
  void SetOrthographic(bool on) { orthographic_ = on; }
  // Half the vertical size of the view in world units.
  float orthographicSize() const { return orthoSize_; }
  void SetOrthographicSize(float s) { orthoSize_ = s; }
  // Vertical field of view in degrees.
  float fieldOfView() const { return fov_; }
  void SetFieldOfView(float f) { fov_ = f; }
  float nearClipPlane() const { return near_; }
  void SetNearClipPlane(float n) { near_ = n; }
  float farClipPlane() const { return far_; }
  void SetFarClipPlane(float f) { far_ = f; }
  // Width over height: the pixel rect's until set, again after ResetAspect.
  float aspect() const;
  void SetAspect(float a) {
    aspect_ = a;
    aspectSet_ = true;
  }
  void ResetAspect() { aspectSet_ = false; }
  // Lower depth renders first.
  float depth() const { return depth_; }
  void SetDepth(float d) { depth_ = d; }
  int cullingMask() const { return cullingMask_; }
  void SetCullingMask(int mask) { cullingMask_ = mask; }
  CameraClearFlags clearFlags() const { return clearFlags_; }
  void SetClearFlags(CameraClearFlags f) { clearFlags_ = f; }
  Color backgroundColor() const { return background_; }
  void SetBackgroundColor(Color c) { background_ = c; }

  // Viewport in normalised target coordinates.
  Rect rect() const { return rect_; }
  void SetRect(Rect r) { rect_ = r; }
  // The viewport in pixels of the target (the target texture, else the screen).
  Rect pixelRect() const;
  void SetPixelRect(Rect r);
  int pixelWidth() const;
  int pixelHeight() const;

  RenderTexture* targetTexture() const;
  void SetTargetTexture(RenderTexture* rt);

  Matrix4x4 worldToCameraMatrix() const;
  Matrix4x4 cameraToWorldMatrix() const { return worldToCameraMatrix().inverse(); }
  // The projection from the camera state, unless one was set explicitly.
  Matrix4x4 projectionMatrix() const;
  void SetProjectionMatrix(const Matrix4x4& m) {
    projection_ = m;
    projectionSet_ = true;
  }
  void ResetProjectionMatrix() { projectionSet_ = false; }

  Vector3 WorldToViewportPoint(Vector3 world) const;
  Vector3 ViewportToWorldPoint(Vector3 viewport) const;
  Vector3 WorldToScreenPoint(Vector3 world) const;
  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  Vector3 ScreenToViewportPoint(Vector3 screen) const;
  Vector3 ViewportToScreenPoint(Vector3 viewport) const;
  Ray ScreenPointToRay(Vector3 screen) const;
  Ray ViewportPointToRay(Vector3 viewport) const;

  // Renders the camera's view once into its target (the screen buffer without one).
  void Render();

  // The first enabled camera tagged "MainCamera", or null.
  static Camera* main();
  // Enabled cameras on active objects, in enabling order.
  static std::vector<Camera*> allCameras();
  static int allCamerasCount() { return int(allCameras().size()); }

  void OnEnable() override;
  void OnDisable() override;

 private:
  Vector2 TargetSize() const;

  bool orthographic_ = false;
  float orthoSize_ = 5;
  float fov_ = 60;
  float near_ = 0.3f, far_ = 1000;
  float aspect_ = 1;
  bool aspectSet_ = false;
  float depth_ = 0;
  int cullingMask_ = -1;
  CameraClearFlags clearFlags_ = CameraClearFlags::Skybox;
  Color background_{0.192156866f, 0.301960796f, 0.474509805f, 0};
  Rect rect_{0, 0, 1, 1};
  Ref<RenderTexture> target_;
  Matrix4x4 projection_;
  bool projectionSet_ = false;
};

}  // namespace rt
