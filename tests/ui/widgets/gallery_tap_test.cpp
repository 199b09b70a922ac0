// A gallery statue's tap detector tells the scripts which statue a first touch began on.
#include "runtime/input/input.h"
#include "runtime/render/camera.h"
#include "runtime/render/renderer.h"
#include "runtime/render/screen.h"
#include "runtime/render/sprite.h"
#include "runtime/render/texture.h"
#include "tests/ui/lua_host_fixture.h"
#include "ui/widgets/raycas_detect_on_sprite.h"

namespace uitest {
namespace {

class GalleryTapTest : public LuaHostTest {
 protected:
  void SetUp() override {
    LuaHostTest::SetUp();
    Chunk("Main.lua", R"(
      heard = {}
      function CALL_GLOBAL_EVENT(ns, name, a) heard[#heard + 1] = ns .. "/" .. name .. ":" .. tostring(a) end
    )");
    Pack();
    StartHost();
    rt::Screen::SetResolution(400, 300);
    auto* cam = rt::GameObject::Create("Cam")->AddComponent<rt::Camera>();
    cam->gameObject()->SetTag("MainCamera");
    cam->SetOrthographic(true);
    cam->SetOrthographicSize(3);  // 50 pixels per unit
    cam->transform()->SetPosition({0, 0, -10});
    // A 2 x 2 picture centred at x = 2 with the detector of statue 7 on its parent.
    auto* tex = rt::Object::New<rt::Texture2D>(2, 2);
    statue = rt::GameObject::Create("Statue");
    statue->transform()->SetPosition({2, 0, 0});
    statue->AddComponent<RaycasDetectOnSprite>()->CurrentStatue = 7;
    auto* picture = rt::GameObject::Create("Figure", statue->transform())->AddComponent<rt::SpriteRenderer>();
    picture->SetSprite(rt::Sprite::Create(tex, {0, 0, 2, 2}, {0.5f, 0.5f}, 1));
  }
  void TearDown() override {
    rt::Input::Reset();
    LuaHostTest::TearDown();
  }
  // One frame with the finger down at a screen point, then one after it is lifted.
  void Tap(rt::Vector2 at) {
    rt::Input::SetTouch(0, at);
    Frames(1);
    rt::Input::EndTouch(0);
    Frames(1);
  }
  rt::GameObject* statue = nullptr;
};

TEST_F(GalleryTapTest, OnlyAFirstTouchBeginningOnTheStatueReachesTheScripts) {
  Tap({300, 150});  // (2, 0) in the world: the picture's centre
  ASSERT_EQ(Number("#heard"), 1);
  EXPECT_EQ(Text("heard[1]"), "SkinGallery/ShowSkinGallery:7");

  Tap({150, 150});  // beside it
  EXPECT_EQ(Number("#heard"), 1);

  // A finger that went down beside it and slides onto it is no tap.
  rt::Input::SetTouch(0, {150, 150});
  Frames(1);
  rt::Input::SetTouch(0, {300, 150});
  Frames(2);
  rt::Input::EndTouch(0);
  Frames(1);
  EXPECT_EQ(Number("#heard"), 1);

  // Hidden pictures are not hit.
  statue->transform()->GetChild(0)->gameObject()->SetActive(false);
  Tap({300, 150});
  EXPECT_EQ(Number("#heard"), 1);
}

}  // namespace
}  // namespace uitest
