/*
 * Checks a camera's conversions between world, screen and viewport space, its pixel rectangle and
 * aspect, and the choice of the main camera. The tests that compare positions or rectangles first
 * fix the screen resolution, because the results derive from it. Screen and viewport points carry
 * the distance along the camera's forward as their third number, which the inverse conversions
 * need to find the world point again. The round-trip test compares conversions with their
 * inverses, while the others use known numbers.
 */
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "runtime/render/camera.h"
#include "runtime/render/screen.h"
#include "runtime/render/texture.h"

namespace {

using rt::Camera;
using rt::Vector3;

class CameraTest : public enginetest::EngineTest {
 protected:
  Camera* MakeCamera(const char* name = "Cam") {
    auto* go = rt::GameObject::Create(name);
    return go->AddComponent<Camera>();
  }
};

void ExpectNear(Vector3 a, Vector3 b, float tol, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
  EXPECT_NEAR(a.z, b.z, tol) << what;
}

struct RoundTripCase {
  const char* name;
  bool ortho;
  // Half the view's height in world units when ortho is set, otherwise the field of view in
  // degrees.
  float sizeOrFov;
  Vector3 camPos;
  Vector3 camEuler;
  Vector3 world;
};

TEST_F(CameraTest, WorldScreenRoundTripsForBothProjections) {
  rt::Screen::SetResolution(1136, 640);
  const RoundTripCase cases[] = {
      {"ortho centre", true, 10, {-10, 0, 0}, {0, 90, 0}, {0, 0, 0}},
      {"ortho off-axis", true, 10, {-10, 3, 4}, {0, 90, 0}, {5, -6.5f, 12}},
      {"ortho rolled", true, 4, {0, 0, -20}, {0, 0, 30}, {1.5f, 2, 3}},
      {"persp near", false, 60, {0, 1, -10}, {0, 0, 0}, {2, 3, 5}},
      {"persp turned", false, 40, {5, 5, 5}, {30, 200, 0}, {4, 2, -3}},
      {"persp far", false, 75, {0, 0, 0}, {0, 0, 0}, {-100, 50, 500}},
  };
  for (const auto& c : cases) {
    Camera* cam = MakeCamera(c.name);
    cam->SetOrthographic(c.ortho);
    if (c.ortho)
      cam->SetOrthographicSize(c.sizeOrFov);
    else
      cam->SetFieldOfView(c.sizeOrFov);
    cam->transform()->SetPosition(c.camPos);
    cam->transform()->SetEulerAngles(c.camEuler);

    Vector3 s = cam->WorldToScreenPoint(c.world);
    Vector3 expectedDepth = cam->transform()->InverseTransformPoint(c.world);
    EXPECT_NEAR(s.z, expectedDepth.z, 1e-3f) << c.name << ": screen z is the distance along forward";
    // The tolerance grows with depth, since float error does: 0.002 close to the camera, 1 unit
    // for the point 500 away.
    ExpectNear(cam->ScreenToWorldPoint(s), c.world, 2e-3f * std::max(1.0f, s.z), c.name);
    Vector3 v = cam->WorldToViewportPoint(c.world);
    ExpectNear(cam->ViewportToWorldPoint(v), c.world, 2e-3f * std::max(1.0f, s.z), c.name);
    ExpectNear(cam->ViewportToScreenPoint(v), s, 1e-2f, c.name);
    // The ray through the point's screen position passes through the point.
    rt::Ray ray = cam->ScreenPointToRay(s);
    Vector3 toPoint = c.world - ray.origin;
    // Projects the offset onto the ray, which needs a direction of unit length; what is left after
    // subtracting it is the distance from the ray.
    Vector3 along = ray.direction * Vector3::Dot(toPoint, ray.direction);
    EXPECT_LT((toPoint - along).magnitude(), 5e-3f * std::max(1.0f, s.z)) << c.name;
  }
}

TEST_F(CameraTest, OrthographicViewMapsKnownPoints) {
  rt::Screen::SetResolution(200, 100);
  Camera* cam = MakeCamera();
  cam->SetOrthographic(true);
  cam->SetOrthographicSize(5);  // 10 units tall, 20 wide on a 2:1 screen
  cam->transform()->SetPosition({0, 0, -10});
  EXPECT_FLOAT_EQ(cam->aspect(), 2.0f);
  ExpectNear(cam->WorldToScreenPoint({0, 0, 0}), {100, 50, 10}, 1e-3f, "centre");
  ExpectNear(cam->WorldToScreenPoint({-10, -5, 0}), {0, 0, 10}, 1e-3f, "bottom-left");
  ExpectNear(cam->WorldToScreenPoint({10, 5, 3}), {200, 100, 13}, 1e-3f, "top-right");
  // A quarter across and a quarter up: -10 + 0.25 * 20 = -5 and -5 + 0.25 * 10 = -2.5. Depth 10
  // from z -10 gives 0.
  ExpectNear(cam->ScreenToWorldPoint({50, 25, 10}), {-5, -2.5f, 0}, 1e-3f, "quarter");
  // The ray of an orthographic camera is parallel to its forward.
  ExpectNear(cam->ScreenPointToRay({0, 0, 0}).direction, {0, 0, 1}, 1e-5f, "ray");
}

TEST_F(CameraTest, PerspectiveEdgesFollowFieldOfView) {
  rt::Screen::SetResolution(100, 100);
  Camera* cam = MakeCamera();
  cam->SetFieldOfView(90);  // at distance d the half height is d
  // The half height at depth 4 is 4, so y = 4 lands on viewport height 1.
  ExpectNear(cam->WorldToViewportPoint({0, 4, 4}), {0.5f, 1, 4}, 1e-4f, "top edge");
  ExpectNear(cam->WorldToViewportPoint({-2, 0, 2}), {0, 0.5f, 2}, 1e-4f, "left edge");
}

TEST_F(CameraTest, ViewportAndTargetDecidePixelRectAndAspect) {
  rt::Screen::SetResolution(800, 600);
  Camera* cam = MakeCamera();
  cam->SetRect({0.5f, 0, 0.5f, 0.5f});
  EXPECT_EQ(cam->pixelRect(), rt::Rect(400, 0, 400, 300));
  EXPECT_FLOAT_EQ(cam->aspect(), 400.0f / 300.0f);
  auto* target = rt::Object::New<rt::RenderTexture>(64, 32);
  cam->SetTargetTexture(target);
  // The same fractions now apply to the 64x32 target instead of the screen.
  EXPECT_EQ(cam->pixelRect(), rt::Rect(32, 0, 32, 16));
  EXPECT_EQ(cam->pixelWidth(), 32);
  cam->SetAspect(3);
  EXPECT_FLOAT_EQ(cam->aspect(), 3);
  cam->ResetAspect();
  // Back to the pixel rectangle's own ratio, 32 / 16.
  EXPECT_FLOAT_EQ(cam->aspect(), 2);
  // Screen points offset by the viewport's origin.
  cam->SetOrthographic(true);
  // A point straight ahead falls in the middle of the rectangle: 32 + 32 / 2 = 48.
  EXPECT_NEAR(cam->WorldToScreenPoint(cam->transform()->position() + Vector3(0, 0, 1)).x, 48, 1e-3f);
}

TEST_F(CameraTest, MainCameraIsFirstEnabledTaggedOne) {
  EXPECT_EQ(Camera::main(), nullptr);
  Camera* other = MakeCamera("Other");
  Camera* a = MakeCamera("A");
  Camera* b = MakeCamera("B");
  a->gameObject()->SetTag("MainCamera");
  b->gameObject()->SetTag("MainCamera");
  EXPECT_EQ(Camera::main(), a);
  a->SetEnabled(false);
  EXPECT_EQ(Camera::main(), b);
  // Other and B: the disabled A is not counted, and the tag plays no part.
  EXPECT_EQ(Camera::allCamerasCount(), 2);
  b->gameObject()->SetActive(false);
  EXPECT_EQ(Camera::main(), nullptr);
  a->SetEnabled(true);
  EXPECT_EQ(Camera::main(), a);
  rt::Object::DestroyImmediate(a->gameObject());
  EXPECT_EQ(Camera::main(), nullptr);
  // B is still inactive and A is destroyed.
  EXPECT_EQ(Camera::allCameras(), std::vector<Camera*>{other});
}

}  // namespace
