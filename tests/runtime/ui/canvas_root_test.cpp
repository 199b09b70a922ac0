#include <gtest/gtest.h>

#include "runtime/render/camera.h"
#include "runtime/render/screen.h"
#include "runtime/ui/canvas.h"
#include "tests/runtime/ui/ui_fixture.h"

namespace {

using rt::Vector3;

class CanvasRootTest : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    rt::Screen::SetResolution(200, 100);
  }
};

// A root canvas follows the screen (or its camera) every frame, but a frame that changes nothing
// leaves its transform alone: a rewrite would dirty the whole UI tree below it.
TEST_F(CanvasRootTest, TheRootIsRewrittenOnlyWhenTheScreenOrCameraMovesIt) {
  struct Case {
    const char* what;
    bool withCamera;
    bool underParent;
  };
  const Case cases[] = {{"overlay", false, false},
                        {"overlay under a moved parent", false, true},
                        {"camera space", true, false},
                        {"camera space under a moved parent", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rt::Screen::SetResolution(200, 100);
    rt::GameObject* holder = rt::GameObject::Create("holder");
    holder->transform()->SetPosition({3, -2, 1});
    holder->transform()->SetLocalEulerAngles({0, 30, 0});
    rt::GameObject* go =
        c.underParent ? rt::GameObject::Create("canvas", holder->transform()) : rt::GameObject::Create("canvas");
    auto* canvas = go->AddComponent<rt::Canvas>();
    rt::Camera* cam = nullptr;
    if (c.withCamera) {
      cam = rt::GameObject::Create("cam")->AddComponent<rt::Camera>();
      cam->transform()->SetPosition({0, 1, -10});
      canvas->SetRenderMode(rt::RenderMode::ScreenSpaceCamera);
      canvas->SetWorldCamera(cam);
    }
    rt::Transform* child = uitest::MakeRect("child", go->transform())->transform();
    Frames(1);
    const Vector3 placed = go->transform()->position();
    const Vector3 scale = go->transform()->localScale();
    if (!c.withCamera) {
      EXPECT_TRUE(uitest::Near({placed.x, placed.y}, {100, 50}));
    }

    // Nothing moved: neither the root nor its subtree is marked changed.
    go->transform()->SetHasChanged(false);
    child->SetHasChanged(false);
    Frames(2);
    EXPECT_FALSE(go->transform()->hasChanged());
    EXPECT_FALSE(child->hasChanged());

    // A new screen size (or a moved camera) places it anew.
    if (cam)
      cam->transform()->SetPosition({4, 1, -10});
    else
      rt::Screen::SetResolution(300, 100);
    Frames(1);
    EXPECT_TRUE(go->transform()->hasChanged());
    EXPECT_TRUE(child->hasChanged());
    const Vector3 moved = go->transform()->position();
    EXPECT_NEAR(moved.x, cam ? placed.x + 4 : 150, 1e-3f);
    EXPECT_EQ(go->transform()->localScale(), scale);

    rt::Object::DestroyImmediate(holder);
    if (!c.underParent) rt::Object::DestroyImmediate(go);
    if (cam) rt::Object::DestroyImmediate(cam->gameObject());
  }
}

}  // namespace
