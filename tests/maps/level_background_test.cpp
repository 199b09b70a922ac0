// A level's background: fitted to the camera, faded in, faded out when its level goes, held far
// behind the play plane.
#include <gtest/gtest.h>

#include "maps/level/scene_level_backwards_renderer.h"
#include "runtime/engine/transform.h"
#include "runtime/render/camera.h"
#include "runtime/render/renderer.h"
#include "runtime/render/sprite.h"
#include "runtime/render/texture.h"
#include "tests/runtime/engine/engine_fixture.h"

namespace {

// Both tests share this scene: an orthographic camera that sees 25 by 10 units (size 5 is half the
// height, aspect 2.5) and a picture of 10.24 by 5.12 units.
class LevelBackgroundTest : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    auto* camGo = rt::GameObject::Create("Camera");
    camGo->SetTag("MainCamera");
    cam = camGo->AddComponent<rt::Camera>();
    cam->SetOrthographic(true);
    cam->SetOrthographicSize(5);
    cam->SetAspect(2.5f);
    // A 1024 x 512 picture at 100 pixels per unit.
    auto* tex = rt::Object::New<rt::Texture2D>(1024, 512);
    auto* go = rt::GameObject::Create("Background");
    // Kept inactive until the sprite and colour are set, so the background component wakes with
    // both in place.
    go->SetActive(false);
    auto* sr = go->AddComponent<rt::SpriteRenderer>();
    sr->SetSprite(rt::Sprite::Create(tex, rt::Rect(0, 0, 1024, 512), {0.5f, 0.5f}, 100));
    sr->SetColor(rt::Color(1, 1, 1, 1));
    bg = go->AddComponent<SceneLevelBackwardsRenderer>();
    go->SetActive(true);
  }
  float Scale() const { return bg->transform()->localScale().x; }
  float Alpha() const { return bg->BackAlpha(); }

  rt::Camera* cam = nullptr;
  SceneLevelBackwardsRenderer* bg = nullptr;
};

TEST_F(LevelBackgroundTest, ThePictureCoversTheViewWidthOrHeightDeciding) {
  Frames(1);
  // The view's aspect of 2.5 exceeds the picture's 2, so the width decides: 25 / 10.24 + 0.1 =
  // 2.541.
  EXPECT_NEAR(Scale(), 5 * 2.5f * 2 / 10.24f + 0.1f, 1e-5f);
  cam->SetAspect(1.5f);
  Frames(1);
  EXPECT_NEAR(Scale(), 5 * 2.5f * 2 / 10.24f + 0.1f, 1e-5f) << "an unchanged size does not refit";
  // The explicit refit takes in the aspect of 1.5: the height decides, without the extra 0.1.
  bg->SetScale(true);
  EXPECT_NEAR(Scale(), 2 * 5 / 5.12f, 1e-5f);
  cam->SetAspect(2);
  bg->SetScale(true);
  // The width rule would give 20 / 10.24 + 0.1 = 2.053 here, which tells the two cases apart.
  EXPECT_NEAR(Scale(), 1.953125f, 1e-5f) << "at exactly the picture's aspect the height decides";
  cam->SetOrthographicSize(10);
  Frames(1);
  EXPECT_NEAR(Scale(), 2 * 10 / 5.12f, 1e-5f) << "a new camera size refits on the next frame";
}

TEST_F(LevelBackgroundTest, FadesInThenOutWhenItsLevelGoesAndStaysFarBehind) {
  // A frame of 0.1 s is long enough to reach the clamp; unclamped it would give 0.3.
  Frames(1, 0.1);
  // The fade factor is the frame time clamped to 0.02, times 3.
  EXPECT_NEAR(Alpha(), 0.06f, 1e-5f);
  EXPECT_EQ(bg->transform()->position(), rt::Vector3(9000, 0, 0));
  Frames(200);
  EXPECT_GT(Alpha(), 0.95f);
  bg->FadeOut();
  // Read after FadeOut, so the drop has to come from the next frame.
  const float before = Alpha();
  Frames(1);
  EXPECT_LT(Alpha(), before);
  Frames(300);
  EXPECT_LT(Alpha(), 0.05f);
  bg->SetDefaultBgEffect(false);
  Frames(1);
  EXPECT_EQ(Alpha(), 1) << "without the effect the start colour comes back at once";
}

}  // namespace
