/*
 * Keeps the list of enabled cameras and converts points between world, viewport and pixel space.
 * Screen conversions go through pixelRect(), which depends on TargetSize(), so the same call gives
 * other results once the target texture or the screen size changes. World conversions use the view
 * and projection matrices, rebuilt on each call from the transform and the fields, so there is no
 * cache to refresh after a setter. OnEnable and OnDisable maintain the list that main() and
 * allCameras() walk.
 */
#include "runtime/render/camera.h"

#include <algorithm>

#include "runtime/engine/game_object.h"
#include "runtime/engine/statics.h"
#include "runtime/render/screen.h"
#include "runtime/render/texture.h"

namespace rt {
namespace {
std::vector<Ref<Camera>>& Live() {
  static std::vector<Ref<Camera>> v;
  return v;
}
}  // namespace

RT_STATIC_RESET_ORDERED(Cameras, -10, { Live().clear(); });

Camera::Camera() = default;

// Appending fixes the order seen by main() and allCameras(): a camera that is disabled and enabled
// again moves to the end.
void Camera::OnEnable() { Live().push_back(this); }
void Camera::OnDisable() {
  auto& v = Live();
  // The null test also sweeps out entries whose reference has become empty.
  v.erase(std::remove_if(v.begin(), v.end(), [&](const Ref<Camera>& c) { return !c || c.get() == this; }), v.end());
}

std::vector<Camera*> Camera::allCameras() {
  std::vector<Camera*> out;
  for (auto& r : Live())
    if (Camera* c = r.get(); c && c->isActiveAndEnabled()) out.push_back(c);
  return out;
}

Camera* Camera::main() {
  // Asked every frame by followers and name tags: no list is made for it.
  for (const Ref<Camera>& r : Live())
    if (Camera* c = r.get(); c && c->isActiveAndEnabled() && c->gameObject()->CompareTag("MainCamera")) return c;
  return nullptr;
}

void Camera::SetTargetTexture(RenderTexture* rt) { target_ = rt; }
RenderTexture* Camera::targetTexture() const { return target_.get(); }

Vector2 Camera::TargetSize() const {
  if (RenderTexture* t = target_.get()) return {float(t->width()), float(t->height())};
  return {float(Screen::width()), float(Screen::height())};
}

// With rect (0.5, 0, 1, 1) on an 800x600 target, xMax 1.5 is clamped to 1, so the result spans x
// 400 to 800: 400 pixels wide, not 800.
Rect Camera::pixelRect() const {
  Vector2 s = TargetSize();
  // The viewport is clipped to the target, as the engine does.
  float x0 = Math::Clamp01(rect_.xMin()) * s.x, x1 = Math::Clamp01(rect_.xMax()) * s.x;
  float y0 = Math::Clamp01(rect_.yMin()) * s.y, y1 = Math::Clamp01(rect_.yMax()) * s.y;
  return Rect::MinMaxRect(x0, y0, x1, y1);
}

// Stored as fractions of the current target, so the rectangle scales with later size changes: 400
// pixels of 800 become 0.5, which is 800 pixels on a 1600 wide target.
void Camera::SetPixelRect(Rect r) {
  Vector2 s = TargetSize();
  rect_ = Rect(r.x / s.x, r.y / s.y, r.width / s.x, r.height / s.y);
}

int Camera::pixelWidth() const { return Math::RoundToInt(pixelRect().width); }
int Camera::pixelHeight() const { return Math::RoundToInt(pixelRect().height); }

float Camera::aspect() const {
  if (aspectSet_) return aspect_;
  Rect p = pixelRect();
  // An empty viewport yields 1, which keeps a division by zero out of the projection.
  return p.height > 0 ? p.width / p.height : 1.0f;
}

Matrix4x4 Camera::worldToCameraMatrix() const {
  Transform* t = transform();
  // Scale of the camera's transform does not change the view.
  Matrix4x4 camToWorld = Matrix4x4::TRS(t->position(), t->rotation(), Vector3::one);
  // The z flip turns forward +z into view space -z: a point 5 units ahead gets z = -5.
  return Matrix4x4::Scale({1, 1, -1}) * camToWorld.inverse();
}

Matrix4x4 Camera::projectionMatrix() const {
  if (projectionSet_) return projection_;
  float a = aspect();
  // Size 5 with aspect 1.6 gives half extents 8 by 5, a view of 16 by 10 world units.
  if (orthographic_) return Matrix4x4::Ortho(-orthoSize_ * a, orthoSize_ * a, -orthoSize_, orthoSize_, near_, far_);
  return Matrix4x4::Perspective(fov_, a, near_, far_);
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
  Matrix4x4 view = worldToCameraMatrix();
  Vector4 v = view * Vector4(world, 1);
  Vector4 clip = projectionMatrix() * v;
  // Under perspective w is 0 in the plane through the camera. The tiny divisor keeps the camera's
  // own position at 0 / 1e-20 = 0, hence viewport 0.5, instead of NaN.
  float w = clip.w != 0 ? clip.w : 1e-20f;
  return {(clip.x / w + 1) * 0.5f, (clip.y / w + 1) * 0.5f, -v.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 vp) const {
  Matrix4x4 proj = projectionMatrix();
  // Depth of the view-space plane at distance vp.z, then unproject through the inverse projection.
  Vector4 onAxis = proj * Vector4(0, 0, -vp.z, 1);
  float ndcZ = onAxis.w != 0 ? onAxis.z / onAxis.w : 0;
  Vector4 view = proj.inverse() * Vector4(vp.x * 2 - 1, vp.y * 2 - 1, ndcZ, 1);
  // The inverse projection gives a homogeneous point; dividing by w restores view-space units.
  if (view.w != 0) view = view / view.w;
  return cameraToWorldMatrix().MultiplyPoint3x4({view.x, view.y, view.z});
}

Vector3 Camera::ScreenToViewportPoint(Vector3 s) const {
  Rect p = pixelRect();
  return {p.width != 0 ? (s.x - p.x) / p.width : 0, p.height != 0 ? (s.y - p.y) / p.height : 0, s.z};
}

Vector3 Camera::ViewportToScreenPoint(Vector3 v) const {
  Rect p = pixelRect();
  return {p.x + v.x * p.width, p.y + v.y * p.height, v.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }
Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const { return ViewportToWorldPoint(ScreenToViewportPoint(screen)); }

// The z of vp is ignored. The ray starts on the near plane, not at the camera position;
// perspective takes its direction from the near point to the far point, while orthographic rays
// all run parallel to forward.
Ray Camera::ViewportPointToRay(Vector3 vp) const {
  Vector3 a = ViewportToWorldPoint({vp.x, vp.y, near_});
  if (orthographic_) return Ray(a, transform()->forward());
  Vector3 b = ViewportToWorldPoint({vp.x, vp.y, far_});
  return Ray(a, b - a);
}

Ray Camera::ScreenPointToRay(Vector3 screen) const { return ViewportPointToRay(ScreenToViewportPoint(screen)); }

}  // namespace rt
