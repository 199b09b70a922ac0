/*
 * Turns the object by device attitude or by mouse drag, a choice Start makes once and Update
 * follows. Dragging feeds two spin values that persist between frames, so the turning runs on and
 * fades after release.
 */
#include "foundation/diagnostics/sphere_demo.h"

#include "runtime/engine/application.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/input/input.h"
#include "runtime/math/math.h"

void SphereDemo::Start() {
  gyro_ = rt::SystemInfo::supportsGyroscope();
  if (!gyro_) return;
  rt::Input::gyro().enabled = true;
  if (rt::Transform* parent = transform()->parent()) parent->Rotate(rt::Vector3(90, 0, 0));
}

void SphereDemo::Update() {
  if (gyro_) {
    const rt::Quaternion a = rt::Input::gyro().attitude;
    transform()->SetLocalRotation(rt::Quaternion(a.x, a.y, -a.z, -a.w));
    return;
  }
  const float dt = rt::Time::deltaTime();
  if (rt::Input::GetMouseButton(0)) {
    // Each frame's gain is capped: a full axis of 1 at dt 0.02 gives -0.8, which becomes -0.5.
    _spinX += rt::Math::Clamp(-40 * rt::Input::GetAxis("Mouse X") * dt, -0.5f, 0.5f);
    _spinY += rt::Math::Clamp(40 * rt::Input::GetAxis("Mouse Y") * dt, -0.5f, 0.5f);
  }
  if (rt::Math::Approximately(_spinX, 0) && rt::Math::Approximately(_spinY, 0)) return;
  transform()->Rotate(rt::Vector3::up, _spinX, rt::Space::World);
  transform()->Rotate(rt::Vector3::right, _spinY, rt::Space::Self);
  // The spin fades by 5 per second towards zero without crossing it: 0.5 at dt 0.02 is gone in
  // five frames.
  _spinX = rt::Math::MoveTowards(_spinX, 0, 5 * dt);
  _spinY = rt::Math::MoveTowards(_spinY, 0, 5 * dt);
}

void SphereDemo::OnDestroy() {
  if (gyro_) rt::Input::gyro().enabled = false;
}
