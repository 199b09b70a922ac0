// A level's background: fitted to the camera, faded in, faded out when its level goes, held far
// behind the play plane.
#include <gtest/gtest.h>

#include "characters/cameras/follow.h"
#include "foundation/config/dev_config.h"
#include "game/core/game_mgr.h"
#include "maps/level/map_level_templates.h"
#include "maps/level/map_scene_root.h"
#include "maps/level/runtime_serialize.h"
#include "maps/level/scene_level_backwards_renderer.h"
#include "maps/level/scene_level_info.h"
#include "maps/serializable/serializable.h"
#include "runtime/render/particle_system.h"
#include "runtime/engine/transform.h"
#include "runtime/render/camera.h"
#include "runtime/render/renderer.h"
#include "runtime/render/sprite.h"
#include "runtime/render/texture.h"
#include "tests/runtime/engine/engine_fixture.h"

namespace {

// Each test starts with a view 25 units wide and 10 high (size 5, aspect 2.5) and a background
// whose picture is 10.24 by 5.12 units. The scales expected below follow from these four numbers.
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
    // The object stays inactive while it is put together, so the background component first
    // becomes active with its sprite and colour in place.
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
  // View aspect 2.5 is above the picture's 2, so the width decides: 25 / 10.24 + 0.1 = 2.5414. The
  // height formula below has no such 0.1.
  EXPECT_NEAR(Scale(), 5 * 2.5f * 2 / 10.24f + 0.1f, 1e-5f);
  cam->SetAspect(1.5f);
  Frames(1);
  EXPECT_NEAR(Scale(), 5 * 2.5f * 2 / 10.24f + 0.1f, 1e-5f) << "an unchanged size does not refit";
  // A forced refit picks up the aspect that the frame ignored. At 1.5 the height decides: 10 /
  // 5.12 = 1.953125, which makes the picture 20 units wide for a view of 15.
  bg->SetScale(true);
  EXPECT_NEAR(Scale(), 2 * 5 / 5.12f, 1e-5f);
  // The width formula would give 20 / 10.24 + 0.1 = 2.053125 here, so the expected value shows
  // which branch takes the tie.
  cam->SetAspect(2);
  bg->SetScale(true);
  EXPECT_NEAR(Scale(), 1.953125f, 1e-5f) << "at exactly the picture's aspect the height decides";
  cam->SetOrthographicSize(10);
  Frames(1);
  EXPECT_NEAR(Scale(), 2 * 10 / 5.12f, 1e-5f) << "a new camera size refits on the next frame";
}

TEST_F(LevelBackgroundTest, FadesInThenOutWhenItsLevelGoesAndStaysFarBehind) {
  // A frame of 0.1 seconds is above the clamp: unclamped, the first step would be 0.3 and not
  // 0.06.
  Frames(1, 0.1);
  // The fade factor is the frame time clamped to 0.02, times 3.
  EXPECT_NEAR(Alpha(), 0.06f, 1e-5f);
  EXPECT_EQ(bg->transform()->position(), rt::Vector3(9000, 0, 0));
  Frames(200);
  EXPECT_GT(Alpha(), 0.95f);
  bg->FadeOut();
  const float before = Alpha();
  Frames(1);
  EXPECT_LT(Alpha(), before);
  Frames(300);
  EXPECT_LT(Alpha(), 0.05f);
  // The fade has just brought alpha below 0.05, so the 1 expected after a single frame cannot be
  // left over from fading in.
  bg->SetDefaultBgEffect(false);
  Frames(1);
  EXPECT_EQ(Alpha(), 1) << "without the effect the start colour comes back at once";
}

// A user map's level: the document's theme puts its picture and effect onto the level's
// background, and parkour and wide maps make the background follow the camera.
class MapBackgroundTest : public LevelBackgroundTest {
 protected:
  void SetUp() override {
    LevelBackgroundTest::SetUp();
    ASSERT_TRUE(MapLevelTemplates::LoadComponentTable());
    ASSERT_NE(MapLevelTemplates::CreateBattle(), nullptr);
    level = MapLevelTemplates::CreateLevel();
    ASSERT_NE(level, nullptr);
    bg->transform()->SetParent(level->transform(), false);
    ASSERT_EQ(bg->GetComponent<rt::SpriteRenderer>()->sprite()->texture()->width(), 1024);
  }
  // The map goes through its JSON text, so theme and mode must survive writing and reading before
  // they can act. A loader accepts one document, so call this once per SetUp.
  bool Load(int theme, int mode = 0) {
    Serializable::Map map;
    map.theme = theme;
    map.MapInfoMode = mode;
    return level->GetComponent<MapEditor::RuntimeSerialize>()->LoadFromJson(map.ToJson());
  }
  rt::Texture2D* Picture() const { return bg->GetComponent<rt::SpriteRenderer>()->sprite()->texture(); }
  rt::Transform* Effect() const { return bg->transform()->Find("BgEffect"); }

  SceneLevelInfo* level = nullptr;
};

TEST_F(MapBackgroundTest, TheThemesPictureFillsTheViewAndItsEffectReplacesTheFade) {
  struct Case {
    int theme;
    bool picture;  // the theme has a picture of its own
    bool effect;   // and wants its background effect
  };
  for (const Case& c : {Case{4, true, true}, Case{5, true, false}, Case{2, false, false}, Case{6, false, false}}) {
    SCOPED_TRACE(c.theme);
    // A loader refuses a second document, so each case gets a fresh level and background. TearDown
    // comes first because gtest has already run SetUp, and it runs the last TearDown itself.
    TearDown();
    SetUp();
    // This frame fits the old picture first, so the scale checked later shows that a new picture
    // is fitted again.
    Frames(1);
    // An effect left from an earlier background.
    rt::GameObject::Create("BgEffect", bg->transform());
    ASSERT_TRUE(Load(c.theme));
    Frames(1);
    // A theme without a picture leaves the background alone: picture, fade and even the planted
    // effect stay.
    if (!c.picture) {
      EXPECT_EQ(Picture()->width(), 1024) << "no picture: the background stays";
      EXPECT_NE(Effect(), nullptr);
      EXPECT_TRUE(bg->enableDefaultBgEffect);
      continue;
    }
    ASSERT_EQ(Picture()->width(), 64);
    EXPECT_EQ(Picture()->height(), 32);
    // 64 x 32 at 100 pixels per unit under size 5 and aspect 2.5: the width decides.
    EXPECT_NEAR(Scale(), 5 * 2.5f * 2 / 0.64f + 0.1f, 1e-4f);
    // Effect and fade exclude each other: theme 4 brings an effect and turns the fade off, theme 5
    // brings none and keeps the fade.
    EXPECT_EQ(bg->enableDefaultBgEffect, !c.effect);
    rt::Transform* effect = Effect();
    ASSERT_EQ(effect != nullptr, c.effect);
    if (effect) {
      EXPECT_NE(effect->GetComponent<rt::ParticleSystem>(), nullptr);
      EXPECT_EQ(effect->localPosition(), rt::Vector3(0, 0, 0));
      EXPECT_EQ(bg->transform()->childCount(), 1) << "the earlier effect is gone";
    }
  }
}

TEST_F(MapBackgroundTest, OnTheLowestTierOnlyThePictureChanges) {
  DevConfig::MemoryUseageType = ::MemoryUseageType::Tie;
  Frames(1);
  rt::GameObject::Create("BgEffect", bg->transform());
  ASSERT_TRUE(Load(4));
  Frames(1);
  EXPECT_EQ(Picture()->width(), 64);
  EXPECT_TRUE(bg->enableDefaultBgEffect);
  // The planted object carries no particle system, which is how the next check knows it from a
  // theme's effect.
  ASSERT_NE(Effect(), nullptr);
  EXPECT_EQ(Effect()->GetComponent<rt::ParticleSystem>(), nullptr) << "the old effect stays, no new one";
}

TEST_F(MapBackgroundTest, ParkourAndWideMapsMakeTheBackgroundFollowTheCamera) {
  struct Case {
    int mode;
    bool wide;
    bool follows;
  };
  // Mode 1 follows without further data, while mode 2 follows when the document also has a
  // map_expansion.
  for (const Case& c : {Case{0, false, false}, Case{1, false, true}, Case{2, false, false}, Case{2, true, true}}) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.wide ? " wide" : ""));
    TearDown();
    SetUp();
    Serializable::Map map;
    map.MapInfoMode = c.mode;
    if (c.wide) {
      map.map_expansion = std::make_shared<Serializable::MapExpansion>();
      map.map_expansion->SetEdgeBox(60, -60, 50, -45);
    }
    ASSERT_TRUE(level->GetComponent<MapEditor::RuntimeSerialize>()->LoadFromJson(map.ToJson()));
    level->GetComponent<MapSceneRoot>()->AutoLoadSyncable(GameMgr::ins());
    auto* follow = bg->GetComponent<Follow>();
    ASSERT_EQ(follow != nullptr, c.follows);
    EXPECT_EQ(bg->EnableFixedPosition, !c.follows);
    EXPECT_EQ(GameMgr::ins()->backGround.get(), c.follows ? bg : nullptr);
    cam->transform()->SetPosition({-10, 7, 12});
    Frames(2);
    // A following background takes y and z from the camera at (-10, 7, 12); its x is not checked.
    // A fixed one ignores the move.
    const rt::Vector3 at = bg->transform()->position();
    if (c.follows) {
      EXPECT_EQ(follow->target.get(), cam->transform());
      EXPECT_FALSE(follow->ignoreRotation);
      EXPECT_EQ(at.y, 7);
      EXPECT_EQ(at.z, 12);
    } else {
      EXPECT_EQ(at, rt::Vector3(9000, 0, 0));
    }
  }
}

}  // namespace
