/*
 * Sizes the camera once from its aspect: at 16:9 the orthographic size is 17.78 / 1.778, about 10,
 * the lower limit.
 */
#include "characters/cameras/auto_fixed_camera_size.h"

#include "runtime/engine/game_object.h"
#include "runtime/math/math.h"
#include "runtime/render/camera.h"

void AutoFixedCameraSize::Start() {
  auto* cam = GetComponent<rt::Camera>();
  if (!cam) return;
  const float a = cam->aspect();
  if (!(a > 0)) return;
  if (cam->orthographic()) {
    cam->SetOrthographicSize(rt::Math::Clamp(kHalfWidth / a, 10.0f, 100.0f));
  } else {
    // The field of view is scaled by that same size over 10.
    cam->SetFieldOfView(cam->fieldOfView() / (10 / (kHalfWidth / a)));
  }
}
