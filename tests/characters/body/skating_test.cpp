// Skating surfaces: when a character is taken over and released, what the slide pushes, one
// surface at a time, slopes, flying characters, damping surfaces and the push-to-factor rule.
#include <cmath>

#include "characters/body/player_root_script.h"
#include "characters/body/player_physics_misc.h"
#include "characters/body/skating.h"
#include "characters/body/skating_widget.h"
#include "tests/characters/characters_fixture.h"
#include "runtime/physics/collider.h"

namespace chartest {
namespace {

// The tests call the trigger and collision handlers directly with a chosen body part, so the frame
// of an entry or exit is exact and does not depend on real overlaps.
class SkatingTest : public CharacterTest {
 protected:
  Skating* Surface(float slope = 0) {
    auto* go = rt::GameObject::Create("Ice");
    auto* s = go->AddComponent<Skating>();
    s->slopeRadian = slope;
    return s;
  }
  static rt::Collider* Body(PlayerRootScript* p, int part) {
    return p->GetRigidbody(part)->GetComponent<rt::Collider>();
  }
  // This rate tells who moves the character: 3000 while it walks by itself, 0 while a surface has
  // taken it over.
  static float Rate(PlayerRootScript* p) { return p->physics->move->rateForAdded; }
  static SkatingWidget* Widget(PlayerRootScript* p) { return p->mSkatingWidget.get(); }
};

TEST_F(SkatingTest, ReleasedInTheEleventhFrameAfterTheLastBodyLeft) {
  PlayerRootScript* p = Create(false);
  Skating* ice = Surface();
  // Three parts of one character share a single record with a count of three, so the character is
  // not released while any of them is still inside.
  for (int part : {Part::LL, Part::LR, Part::KL}) ice->OnTriggerEnter(Body(p, part));
  ASSERT_EQ(ice->mSkatingDataDic.size(), 1u);
  EXPECT_EQ(ice->mSkatingDataDic.begin()->second->triggerReferenceCount, 3);
  Frames(1);
  EXPECT_EQ(Rate(p), 0) << "walking no longer pushes";
  EXPECT_EQ(Widget(p)->currentTakeEffectComponentInstanceID, ice->GetInstanceID());

  for (int part : {Part::LL, Part::LR, Part::KL}) ice->OnTriggerExit(Body(p, part));
  // Leaving does not release at once. The record lasts ten more frames, which bridges short hops
  // between contacts, and the eleventh frame removes it and restores the walking rate.
  Frames(10);
  EXPECT_EQ(ice->mSkatingDataDic.size(), 1u) << "still skating 10 frames after leaving";
  EXPECT_EQ(Rate(p), 0);
  Frames(1);
  EXPECT_TRUE(ice->mSkatingDataDic.empty());
  EXPECT_EQ(Rate(p), 3000);
  EXPECT_EQ(Widget(p)->currentTakeEffectComponentInstanceID, SkatingWidget::kNoSurface);
}

TEST_F(SkatingTest, ReenteringWithinTenFramesKeepsTheRecordAndTheFactor) {
  PlayerRootScript* p = Create(false);
  Skating* ice = Surface();
  ice->OnTriggerEnter(Body(p, Part::LL));
  Frames(1);
  auto record = ice->mSkatingDataDic.begin()->second;
  Widget(p)->displacementFactor = 0.4f;
  ice->OnTriggerExit(Body(p, Part::LL));
  Frames(5);
  ice->OnTriggerEnter(Body(p, Part::LL));
  // Twenty frames go well past the ten-frame delay, so the countdown started by the exit must have
  // been cancelled by the new entry. The record is the same one, and the factor was not reset.
  Frames(20);
  ASSERT_EQ(ice->mSkatingDataDic.size(), 1u);
  EXPECT_EQ(ice->mSkatingDataDic.begin()->second, record);
  EXPECT_FLOAT_EQ(Widget(p)->displacementFactor, 0.4f);
}

TEST_F(SkatingTest, TheSlideCarriesTheCharacterAlongZ) {
  struct Case {
    const char* what;
    float slope, factor;
    float startFactor;  // the factor once the surface acts
    int direction;      // how the hip moves along z against an idle twin
  };
  const Case cases[] = {
      {"a resting character on a flat surface stays at rest", 0, 0, 0, 0},
      {"a resting character on a slope starts sliding", 0.2f, 0, 0.5f, 1},
      {"a sliding character on a flat surface goes on", 0, -0.3f, -0.3f, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerRootScript* p = Create(false, {0, 0.98f, 0}, 20, 1);
    // The twin stands on no surface. Subtracting its movement removes the sway that any standing
    // body has, so what remains comes from the slide.
    PlayerRootScript* twin = Create(false, {0, 0.98f, 10}, 21, 2);
    Frames(30);
    Skating* ice = Surface(c.slope);
    ice->OnTriggerEnter(Body(p, Part::LL));
    Widget(p)->displacementFactor = c.factor;
    const float z0 = Pos(p, Part::Hip).z, twin0 = Pos(twin, Part::Hip).z;
    Frames(1);
    // A slope gives a resting character a first factor of 0.5. A factor that is already there,
    // like -0.3, is kept on the flat, and its sign sets the direction along z.
    EXPECT_FLOAT_EQ(Widget(p)->displacementFactor, c.startFactor);
    EXPECT_EQ(Rate(p), 0);
    Frames(30);
    const float moved = (Pos(p, Part::Hip).z - z0) - (Pos(twin, Part::Hip).z - twin0);
    if (c.direction == 0)
      EXPECT_NEAR(moved, 0, 0.05f);  // a standing body sways a few centimetres
    else
      EXPECT_GT(moved * float(c.direction), 0.1f) << moved;
    // The next case uses the same layers, accounts and positions again, so everything from this
    // one has to be gone first.
    rt::Object::DestroyImmediate(ice->gameObject());
    rt::Object::DestroyImmediate(p->gameObject());
    rt::Object::DestroyImmediate(twin->gameObject());
  }
}

TEST_F(SkatingTest, TheFirstSurfaceActsAloneAndFlyersAreNeverTaken) {
  PlayerRootScript* p = Create(false);
  Skating* first = Surface();
  Skating* second = Surface();
  first->OnTriggerEnter(Body(p, Part::LL));
  Frames(1);
  // The second surface is entered while the first still acts. It must wait and not replace it.
  second->OnTriggerEnter(Body(p, Part::LR));
  Frames(1);
  EXPECT_EQ(Widget(p)->currentTakeEffectComponentInstanceID, first->GetInstanceID());
  first->OnTriggerExit(Body(p, Part::LL));
  // Twelve frames cover the eleven until release, plus one in which the waiting surface can take
  // over.
  Frames(12);
  EXPECT_EQ(Widget(p)->currentTakeEffectComponentInstanceID, second->GetInstanceID()) << "the second takes over";

  // The character is still inside the second surface here. Being able to fly must end the slide
  // within one frame, clear the factor and give the walking rate back.
  p->flyAble = true;
  Widget(p)->displacementFactor = 0.7f;
  Frames(1);
  EXPECT_EQ(Widget(p)->displacementFactor, 0);
  EXPECT_EQ(Rate(p), 3000);
}

TEST_F(SkatingTest, OnlyBodyCollidersOfPlayerLayersCount) {
  PlayerRootScript* p = Create(false);
  Skating* ice = Surface();
  PlayerInfo* info = nullptr;
  EXPECT_TRUE(Skating::JudgeTriggerCommonPart(Body(p, Part::LL), info));
  EXPECT_EQ(info, p->info.get());
  // The body part is unchanged and only its layer moves, so the refusal can come from nothing
  // else. The same part on its player layer was accepted just above.
  for (int layer : {27, 28, 29, 19}) {
    Body(p, Part::LL)->gameObject()->SetLayer(layer);
    EXPECT_FALSE(Skating::JudgeTriggerCommonPart(Body(p, Part::LL), info)) << layer;
  }
  // The layer is right here, but the collider belongs to no character, so there is no info to hand
  // back and it is refused.
  auto* stray = rt::GameObject::Create("Stray");
  stray->SetLayer(20);
  EXPECT_FALSE(Skating::JudgeTriggerCommonPart(stray->AddComponent<rt::BoxCollider>(), info));
  ice->OnTriggerExit(Body(p, Part::LR));  // an exit without an entry only logs
  EXPECT_TRUE(ice->mSkatingDataDic.empty());
}

TEST_F(SkatingTest, DampingBringsTheFactorToRestWithoutReversingIt) {
  PlayerRootScript* p = Create(false);
  auto* pad = rt::GameObject::Create("Pad")->AddComponent<SkatingAttenuation>();
  const rt::Collision touch(Body(p, Part::LL), rt::Vector3::zero, {});
  Frames(1);  // frame time 1/60 s from here on
  for (float start : {0.3f, -0.3f}) {
    Widget(p)->displacementFactor = start;
    // The factor loses 0.5 a second, so 0.3 needs 0.6 s, or 36 steps at 1/60 s. Rounding matters
    // because the division may come out just under 36. After 35 steps one step's worth is left,
    // 0.5 / 60.
    const int steps = int(std::lround(0.6 / rt::Time::deltaTime()));
    for (int i = 0; i < steps - 1; ++i) pad->OnCollisionStay(touch);
    EXPECT_NEAR(Widget(p)->displacementFactor, start > 0 ? 0.5f / 60 : -0.5f / 60, 1e-4f);
    // The next step reaches zero and the others must leave it there. Subtracting blindly would
    // carry the factor past zero and make the character slide back.
    for (int i = 0; i < 5; ++i) pad->OnCollisionStay(touch);
    EXPECT_EQ(Widget(p)->displacementFactor, 0);
  }
}

TEST_F(SkatingTest, PushesChangeTheFactorPerSecondWithinOne) {
  PlayerRootScript* p = Create(false);
  SkatingWidget* w = Widget(p);
  Frames(1);
  // A push is divided by 24 and multiplied by the frame time: 360 / 24 / 60 = 0.25.
  w->SetDisplacementFactor(24 * 60 * 0.25f);  // a quarter per frame
  EXPECT_FLOAT_EQ(w->displacementFactor, 0.25f);
  // Ten more pushes would add up to 2.75, but the factor is held at 1. The strong push back would
  // reach -4 and stops at -1.
  for (int i = 0; i < 10; ++i) w->SetDisplacementFactor(24 * 60 * 0.25f);
  EXPECT_FLOAT_EQ(w->displacementFactor, 1);
  w->SetDisplacementFactor(-24 * 60 * 5.0f);
  EXPECT_FLOAT_EQ(w->displacementFactor, -1);
  // A reset clears the factor and also forgets the acting surface, so another one can take the
  // character.
  w->Reset();
  EXPECT_EQ(w->displacementFactor, 0);
  EXPECT_EQ(w->currentTakeEffectComponentInstanceID, SkatingWidget::kNoSurface);
}

}  // namespace
}  // namespace chartest
