// Followers keep one object on another; the parallax layer drifts against the local character's
// place on the screen.
#include <gtest/gtest.h>

#include "characters/body/player_root_script.h"
#include "characters/body/tags.h"
#include "combat/effects/copy_transform.h"
#include "combat/effects/follow_head.h"
#include "combat/effects/follow_position.h"
#include "combat/effects/follow_x.h"
#include "combat/effects/fore_back_ground_movement.h"
#include "runtime/engine/template.h"
#include "runtime/engine/transform.h"
#include "runtime/render/camera.h"
#include "runtime/render/screen.h"
#include "tests/characters/fight_fixture.h"
#include "tests/runtime/engine/engine_fixture.h"

namespace {

// Places followers next to targets, runs frames and compares the resulting transforms; a follower
// acts during a frame, so a check needs at least one Frames call after each change. The later
// fixtures do the same for the parallax layer: one with a camera and a bare torso placed at chosen
// screen points, the other with a real fighter whose torso the layer has to find by itself. The
// play field lies in world y and z, which is why ranges and horizontal places are about z rather
// than x.
class FollowersTest : public enginetest::EngineTest {
 protected:
  static rt::Transform* Target(rt::Vector3 at) {
    auto* t = rt::GameObject::Create("Target")->transform();
    t->SetPosition(at);
    return t;
  }
};

TEST_F(FollowersTest, HeadLabelsStandOverTheTargetAtTheirOwnX) {
  rt::Transform* target = Target({3, 2, 10});
  auto* label = rt::GameObject::Create("Label")->AddComponent<FollowHead>();
  label->target = target;
  label->offsetY = 1.5f;
  Frames(1);
  // The label keeps its own x of 0 and not the target's 3; its height is 2 + 1.5 = 3.5.
  EXPECT_EQ(label->transform()->position(), rt::Vector3(0, 3.5f, 10));
  target->SetPosition({-1, 4, -6});
  Frames(1);
  EXPECT_EQ(label->transform()->position(), rt::Vector3(0, 5.5f, -6));

  auto* hat = rt::GameObject::Create("Hat")->AddComponent<FollowHeadAndRotation>();
  hat->target = target;
  hat->y = 2;
  target->SetRotation(rt::Quaternion::Euler(20, 30, 40));
  Frames(1);
  // Unlike the label, this follower takes the target's x as well; its height is 4 + 2 = 6.
  EXPECT_EQ(hat->transform()->position(), rt::Vector3(-1, 6, -6));
  EXPECT_EQ(hat->transform()->rotation(), rt::Quaternion::Euler(20, 30, 0)) << "the roll is dropped";
}

TEST_F(FollowersTest, PositionFollowersFollowUntilARangeMakesThemClamp) {
  // A template's range is reset at creation, so the copy still follows.
  rt::Transform* target = Target({0, 7, 9});
  auto* proto = rt::GameObject::Create("Effect");
  // The template stays inactive, and so does its copy until the target is set, so the copy has a
  // target in its first active frame.
  proto->SetActive(false);
  auto* f0 = proto->AddComponent<FollowPosition>();
  f0->range = {1, 2};
  f0->rangeLimit = {3, 4};
  auto* copy = rt::Object::Instantiate<rt::GameObject>(proto);
  auto* follow = copy->GetComponent<FollowPosition>();
  follow->transformFollowed = target;
  copy->SetActive(true);
  Frames(1);
  EXPECT_EQ(follow->range, rt::Vector2::zero);
  EXPECT_EQ(copy->transform()->position(), rt::Vector3(0, 7, 9));

  // Code asking for a range afterwards: it stops following and clamps itself.
  follow->range = {-5, 0};
  // The first number of each pair bounds z and the second bounds y: z from -5 to 5, y from 0 to 3.
  // The copy stands at y 7, z 9 and so ends at y 3, z 5.
  follow->rangeLimit = {5, 3};
  target->SetPosition({0, 20, 20});
  Frames(1);
  EXPECT_EQ(copy->transform()->position(), rt::Vector3(0, 3, 5));

  // Local following puts the followed world place into the local position.
  auto* parent = rt::GameObject::Create("Parent");
  parent->transform()->SetPosition({0, 100, 0});
  auto* local = rt::GameObject::Create("Local");
  local->transform()->SetParent(parent->transform());
  auto* lf = local->AddComponent<FollowPositionUpdate>();
  lf->target = target;
  // The world place is written to the local position without conversion, so under a parent at
  // height 100 the object ends at world height 120.
  lf->local = true;
  Frames(1);
  EXPECT_EQ(local->transform()->localPosition(), rt::Vector3(0, 20, 20));

  // A template's cap is kept: it clamps to z -5..5, y 0..3 and never follows.
  auto* capped = rt::GameObject::Create("Capped");
  capped->transform()->SetPosition({0, -4, 8});
  auto* cf = capped->AddComponent<FollowPositionUpdate>();
  cf->cap = {-5, 0};
  cf->capTop = {5, 3};
  cf->target = target;
  Frames(1);
  // From y -4, z 8 the clamp gives y 0, z 5. Had it followed the target at height 20 first, y
  // would have ended at 3, so the 0 shows that it did not.
  EXPECT_EQ(capped->transform()->position(), rt::Vector3(0, 0, 5));

  // The target gone: nothing moves, nothing fails.
  rt::Object::DestroyImmediate(target->gameObject());
  // Taken after the target is gone and before the next frames, so any move they make would show.
  const rt::Vector3 at = local->transform()->position();
  Frames(2);
  EXPECT_EQ(local->transform()->position(), at);
}

TEST_F(FollowersTest, FollowXTakesOnlyTheHorizontalPlace) {
  rt::Transform* target = Target({4, 5, 6});
  // The target is turned from the start, so the identity rotation checked below shows that the
  // rotation is ignored by default.
  target->SetRotation(rt::Quaternion::Euler(0, 90, 0));
  auto* go = rt::GameObject::Create("Shadow");
  go->transform()->SetPosition({1, 2, 3});
  auto* fx = go->AddComponent<FollowX>();
  fx->target = target;
  fx->SetOffset(10, 10);
  Frames(1);
  EXPECT_EQ(go->transform()->position(), rt::Vector3(1, 2, 6)) << "offsets are stored, not applied";
  EXPECT_EQ(go->transform()->rotation(), rt::Quaternion::identity);
  fx->ignoreRotation = false;
  Frames(1);
  EXPECT_EQ(go->transform()->rotation(), target->rotation());
}

TEST_F(FollowersTest, CopyTransformCopiesOnlyWhatTheTargetChanged) {
  rt::Transform* target = Target({1, 2, 3});
  auto* go = rt::GameObject::Create("Copy");
  auto* copy = go->AddComponent<CopyTransform>();
  copy->targetTransform = target;
  // The first frame counts as a change of the target, so the copy starts out on it.
  Frames(1);
  EXPECT_EQ(go->transform()->position(), rt::Vector3(1, 2, 3));
  // Moved by other code: that stays while the target is still.
  go->transform()->SetPosition({9, 9, 9});
  go->transform()->SetRotation(rt::Quaternion::Euler(0, 0, 45));
  Frames(3);
  EXPECT_EQ(go->transform()->position(), rt::Vector3(9, 9, 9));
  // The target turns only: the rotation is copied, the position left.
  target->SetRotation(rt::Quaternion::Euler(10, 0, 0));
  Frames(1);
  EXPECT_EQ(go->transform()->rotation(), rt::Quaternion::Euler(10, 0, 0));
  EXPECT_EQ(go->transform()->position(), rt::Vector3(9, 9, 9));
  // Now only the position changes, and it replaces the place that other code had set.
  target->SetPosition({0, 1, 0});
  Frames(1);
  EXPECT_EQ(go->transform()->position(), rt::Vector3(0, 1, 0));
}

// A camera looking along +x at the origin: world z maps to the screen's x.
class ParallaxTest : public FollowersTest {
 protected:
  void SetUp() override {
    FollowersTest::SetUp();
    // The screen is twice as wide as high and the camera shows 10 units of height, so one world
    // unit is 50 pixels and the centre is at (500, 250).
    rt::Screen::SetResolution(1000, 500);
    auto* camGo = rt::GameObject::Create("Main Camera");
    camGo->SetTag("MainCamera");
    cam = camGo->AddComponent<rt::Camera>();
    cam->SetOrthographic(true);
    cam->SetOrthographicSize(5);
    camGo->transform()->SetPosition({-20, 0, 0});
    camGo->transform()->SetRotation(rt::Quaternion::LookRotation({1, 0, 0}, {0, 1, 0}));
    torso = rt::GameObject::Create("Torso")->AddComponent<TagPlayerTorso>();
    layer = rt::GameObject::Create("Background")->AddComponent<ForeBackGroundMovement>();
    // With the torso given, the layer does not need a local character, so these tests run without
    // a fighter.
    layer->targetTorso = torso;
  }
  // The torso at screen point (sx, sy).
  void PutTorsoAt(float sx, float sy) {
    // The depth of 20 is the camera's distance from the origin, so the torso lands on the plane x
    // = 0.
    const rt::Vector3 w = cam->ScreenToWorldPoint({sx, sy, 20});
    torso->transform()->SetPosition(w);
  }
  rt::Vector3 Layer() const { return layer->transform()->localPosition(); }

  rt::Camera* cam = nullptr;
  TagPlayerTorso* torso = nullptr;
  ForeBackGroundMovement* layer = nullptr;
};

TEST_F(ParallaxTest, TheLayerDriftsAgainstTheCharactersScreenPlaceAtItsSpeed) {
  struct Case {
    const char* name;
    float sx, sy;
    rt::Vector2 rest;
  };
  // The rest place is the torso's offset from the centre, as a share of the screen, turned round
  // and scaled by 0.4 across and 0.2 up. A quarter from the left is 0.25 off the centre, giving
  // 0.25 x 0.4 = 0.1. Points beyond the screen count as its edge: 1400 gives the same -0.2 as
  // 1000.
  const Case cases[] = {
      {"right edge", 1000, 250, {-0.2f, 0}},
      {"left edge", 0, 250, {0.2f, 0}},
      {"top right beyond the screen", 1400, 600, {-0.2f, -0.1f}},
      {"bottom, a quarter from the left", 250, 0, {0.1f, 0.1f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The z of 3 is there to show that a frame sets it to 0.
    layer->transform()->SetLocalPosition({0, 0, 3});
    PutTorsoAt(c.sx, c.sy);
    Frames(1);
    // The limit holds for each axis by itself: x makes a full step of 1/60 even where y moves in
    // the same frame.
    EXPECT_NEAR(std::abs(Layer().x), std::min(std::abs(c.rest.x), 1 / 60.0f), 1e-5f) << "at most 1 unit per second";
    EXPECT_EQ(Layer().z, 0);
    // A further second allows 1 unit of travel, far more than the largest rest offset of 0.2.
    Frames(60);
    EXPECT_NEAR(Layer().x, c.rest.x, 1e-5f);
    EXPECT_NEAR(Layer().y, c.rest.y, 1e-5f);
  }
  // Back to the centre: home again at 1 unit per second.
  PutTorsoAt(500, 250);
  // The last case left the layer at 0.1, and three steps of 1/60 take it to 0.05. Ten more frames
  // would cover 0.167, so it arrives and stops at zero without overshooting.
  Frames(3);
  EXPECT_NEAR(Layer().x, 0.1f - 3 / 60.0f, 1e-5f);
  Frames(10);
  EXPECT_EQ(Layer(), rt::Vector3::zero);

  // Without a main camera it stays.
  PutTorsoAt(1000, 250);
  // Without the tag the camera is no longer found as the main one. The torso is at the right edge,
  // which would otherwise draw the layer towards -0.2.
  cam->gameObject()->SetTag("Untagged");
  Frames(10);
  EXPECT_EQ(Layer(), rt::Vector3::zero);
}

class ParallaxWithFighterTest : public chartest::FightTest {};

TEST_F(ParallaxWithFighterTest, TheLayerFindsTheLocalTorsoAndRestsWhileTheCharacterIsDead) {
  rt::Screen::SetResolution(1000, 500);
  auto* camGo = rt::GameObject::Create("Main Camera");
  camGo->SetTag("MainCamera");
  auto* cam = camGo->AddComponent<rt::Camera>();
  cam->SetOrthographic(true);
  cam->SetOrthographicSize(5);
  camGo->transform()->SetPosition({-20, 1, 4});
  camGo->transform()->SetRotation(rt::Quaternion::LookRotation({1, 0, 0}, {0, 1, 0}));
  PlayerRootScript* me = Fighter(0, 0, 1, true);
  ASSERT_EQ(PlayerRootScript::self(), me);
  // The target torso is left unset here, so the layer has to look it up from the local character
  // in its first frame.
  auto* layer = rt::GameObject::Create("Foreground")->AddComponent<ForeBackGroundMovement>();
  Frames(1);
  ASSERT_TRUE(layer->targetTorso);
  EXPECT_EQ(layer->targetTorso->transform()->root(), me->transform()->root());
  // The fighter stands off the camera's centre: the layer takes one step away from its side.
  const rt::Vector3 p = cam->WorldToScreenPoint(layer->targetTorso->transform()->position());
  const float x = layer->transform()->localPosition().x;
  EXPECT_NEAR(std::abs(x), 1 / 60.0f, 1e-5f);
  // The layer moves to the side opposite the torso: a torso right of the centre at 500 gives a
  // negative x.
  EXPECT_EQ(x<0, p.x> 500);
  // The layer was held to one step by the speed limit, so a living character would let it move on.
  // Death freezes it in place; it does not drift home to zero.
  me->info->isNotAlive = true;
  const rt::Vector3 at = layer->transform()->localPosition();
  Frames(20);
  EXPECT_EQ(layer->transform()->localPosition(), at);
}

}  // namespace
