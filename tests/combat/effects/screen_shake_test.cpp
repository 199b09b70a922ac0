// The screen shaker and the small effect components guns use: the pooled self-removal timers and
// the position follower.
#include "app/pools/game_object_recycleable.h"
#include "combat/effects/battle_effects.h"
#include "combat/effects/destroy_after_time.h"
#include "combat/effects/follow_position.h"
#include "combat/effects/screen_shocker.h"
#include "foundation/config/dev_config.h"
#include "foundation/pools/game_object_pool.h"
#include "runtime/engine/transform.h"
#include "runtime/math/math.h"
#include "runtime/physics/rigidbody.h"
#include "tests/runtime/engine/engine_fixture.h"

namespace {

using rt::Vector3;

class ScreenShake : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    auto* go = rt::GameObject::Create("Shaker");
    body = go->AddComponent<rt::Rigidbody>();
    body->SetUseGravity(false);
    body->SetDrag(0);
    shaker = go->AddComponent<ScreenShocker>();
  }
  // One physics step.
  void Step() { Frames(2); }
  Vector3 V() const { return body->velocity(); }

  rt::Rigidbody* body = nullptr;
  ScreenShocker* shaker = nullptr;
};

struct ShakeCase {
  const char* what;
  CpuUseageType cpu;
  Vector3 dir;
  Vector3 velocity;  // of the shaker after one step
};

TEST_F(ScreenShake, AShakeIsAVelocityChangeInTheYZPlane) {
  ASSERT_EQ(ScreenShocker::ins(), shaker);
  EXPECT_EQ(body->maxAngularVelocity(), 10000);
  const ShakeCase cases[] = {
      {"five times the direction", CpuUseageType::Normal, {0, 0.2f, -0.1f}, {0, 1, -0.5f}},
      {"the lowest CPU tier shakes nothing", CpuUseageType::Tie, {0, 0.2f, -0.1f}, {0, 0, 0}},
      {"along x only: nothing", CpuUseageType::Normal, {1, 0, 0}, {0, 0, 0}},
      {"x folded in, the full length kept", CpuUseageType::Normal, {0.3f, 0, 0.4f}, {0, 0, 2.5f}},
  };
  for (const ShakeCase& c : cases) {
    SCOPED_TRACE(c.what);
    DevConfig::CpuUseageType = c.cpu;
    body->SetVelocity(Vector3::zero);
    shaker->PostShock(c.dir);
    Step();
    EXPECT_NEAR(V().x, c.velocity.x, 1e-5f);
    EXPECT_NEAR(V().y, c.velocity.y, 1e-5f);
    EXPECT_NEAR(V().z, c.velocity.z, 1e-5f);
  }
}

TEST_F(ScreenShake, AShakerAlreadyMovingTakesAWeakerShake) {
  shaker->PostShock({0, 0, 1});
  Step();
  ASSERT_NEAR(V().z, 5, 1e-4f);
  // Moving at 5: the next shake is divided by 10 x 5.
  shaker->PostShock({0, 0, 1});
  Step();
  EXPECT_NEAR(V().z, 5 + 5.0f / 50, 1e-4f);
  // Moving slower than 0.1, the shake is whole.
  body->SetVelocity({0, 0.05f, 0});
  Step();
  shaker->PostShock({0, 1, 0});
  Step();
  EXPECT_NEAR(V().y, 0.05f + 5, 1e-4f);
}

TEST_F(ScreenShake, SlowMotionCalmsTheShaker) {
  body->SetVelocity({0, 1, 0});
  rt::Time::SetTimeScale(0.5f);
  // At half speed one step takes four frames of 1/60 s.
  Frames(4);
  EXPECT_NEAR(V().y, 0.95f, 1e-4f);
  rt::Time::SetTimeScale(1);
  Step();
  EXPECT_NEAR(V().y, 0.95f, 1e-4f);
}

TEST_F(ScreenShake, TheShakerTurnsBackTowardLookingAlongX) {
  // Half a degree off: the restoring torque (a spring of 100000 per degree and second) cannot
  // overshoot in two steps from there.
  for (float side : {0.0087f, -0.0087f}) {
    SCOPED_TRACE(side);
    body->SetAngularVelocity(Vector3::zero);
    body->SetRotation(rt::Quaternion::LookRotation({1, 0, side}, Vector3::up));
    Step();
    // Looking past +x toward +z it spins about +y, past it toward -z about -y.
    const float spin = body->angularVelocity().y;
    EXPECT_GT(spin * (side > 0 ? 1 : -1), 0.1f);
    // A turn about +y moves the forward from +z toward +x: back toward +x either way.
    const Vector3 next =
        rt::Quaternion::Euler(0, spin * rt::Math::Rad2Deg * 0.001f, 0) * Vector3(1, 0, side).normalized();
    EXPECT_LT(Vector3::Angle(next, Vector3::right), Vector3::Angle({1, 0, side}, Vector3::right));
  }
}

// ---------------------------------------------------------------- self-removal timers

class EffectTimers : public enginetest::EngineTest {
 protected:
  // A poolable template carrying the timer T.
  template <class T>
  rt::GameObject* Template() {
    auto* go = rt::GameObject::Create("Effect");
    go->AddComponent<GameObjectRecycleableRoot>();
    go->AddComponent<T>();
    go->SetActive(false);
    return go;
  }
};

TEST_F(EffectTimers, DestroyAfterTimeDestroysItsObjectWhenTheTimeRunsOut) {
  rt::Ref<rt::GameObject> go = rt::GameObject::Create("Shell");
  DestroyAfterTime::Set(go.get(), 0.5f);
  Frames(29);
  EXPECT_TRUE(go);
  Frames(2);
  EXPECT_FALSE(go);
}

TEST_F(EffectTimers, TheFirstPooledTimerRestartsItsLifeAtEveryHandOut) {
  rt::GameObject* proto = Template<DestroyAfterTimeRecycleable>();
  proto->GetComponent<DestroyAfterTimeRecycleable>()->leftTime = 0.5f;
  rt::GameObject* a = Base::GameObjectPool::Alloc(proto);
  ASSERT_TRUE(a);
  a->SetActive(true);
  auto* timer = a->GetComponent<DestroyAfterTimeRecycleable>();
  EXPECT_FLOAT_EQ(timer->_time, 0.5f) << "the configured life, taken at creation";
  EXPECT_TRUE(timer->run);
  Frames(31);
  EXPECT_FALSE(a->activeSelf()) << "back in the pool";
  EXPECT_FALSE(timer->run);
  rt::GameObject* again = Base::GameObjectPool::Alloc(proto);
  EXPECT_EQ(again, a) << "the same instance";
  again->SetActive(true);
  EXPECT_FLOAT_EQ(timer->leftTime, 0.5f);
  Frames(20);
  EXPECT_TRUE(again->activeSelf());
}

TEST_F(EffectTimers, TheSecondPooledTimerNeedsItsTimeSetAtEveryHandOut) {
  rt::GameObject* proto = Template<DestroyAfterTimeRecycleable2>();
  rt::GameObject* a = Base::GameObjectPool::Alloc(proto);
  a->SetActive(true);
  DestroyAfterTimeRecycleable2::Set(a, 1);
  Frames(59);
  EXPECT_TRUE(a->activeSelf());
  Frames(2);
  EXPECT_FALSE(a->activeSelf());
  // Handed out again without a new time: back to the pool on its first frame.
  rt::GameObject* again = Base::GameObjectPool::Alloc(proto);
  ASSERT_EQ(again, a);
  again->SetActive(true);
  Frames(1);
  EXPECT_FALSE(again->activeSelf());
}

TEST_F(EffectTimers, ASecondTimerAddedAfterTheHandOutStartsRunning) {
  rt::GameObject* go = rt::GameObject::Create("Flash");
  auto* timer = DestroyAfterTimeRecycleable2::Set(go, 0.25f);
  EXPECT_TRUE(timer->run);
  EXPECT_EQ(DestroyAfterTimeRecycleable2::Set(go, 0.5f), timer) << "taken when present";
  rt::Ref<rt::GameObject> ref = go;
  Frames(31);
  EXPECT_FALSE(ref) << "not from the pool: destroyed";
}

TEST_F(EffectTimers, APooledBattleEffectGoesBackToThePoolAndServesTheNextHit) {
  // A plain scene object, as the character's hit flashes are: no recycle root.
  rt::GameObject* proto = rt::GameObject::Create("PunchHit");
  rt::GameObject* a = BattleEffects::FromPool(proto, 0.5f);
  ASSERT_TRUE(a);
  rt::Ref<rt::GameObject> kept = a;
  EXPECT_TRUE(a->activeSelf());
  Frames(31);
  ASSERT_TRUE(kept) << "given back, not destroyed";
  EXPECT_FALSE(a->activeSelf());
  rt::GameObject* b = BattleEffects::FromPool(proto, 0.5f);
  EXPECT_EQ(b, a) << "the next hit takes the same copy";
  EXPECT_TRUE(b->activeSelf());
  Frames(29);
  EXPECT_TRUE(b->activeSelf());
  Frames(2);
  EXPECT_FALSE(b->activeSelf()) << "its timer ran again";
  EXPECT_TRUE(kept);
}

// ---------------------------------------------------------------- position follower

TEST_F(EffectTimers, AFollowerRidesOnItsTargetAfterEveryFrameUnlessCodeSetsARange) {
  auto* target = rt::GameObject::Create("Muzzle");
  auto* parent = rt::GameObject::Create("Parent");
  parent->transform()->SetPosition({0, 10, 10});
  auto* go = rt::GameObject::Create("Flash", parent->transform());
  auto* follow = go->AddComponent<FollowPosition>();
  follow->transformFollowed = target->transform();
  target->transform()->SetPosition({0, 1, 2});
  Frames(1);
  EXPECT_EQ(go->transform()->position(), Vector3(0, 1, 2));
  follow->notUseWorld = true;
  Frames(1);
  EXPECT_EQ(go->transform()->localPosition(), Vector3(0, 1, 2));
  // A range set by code: it clamps its own world place instead (x bounds z, y bounds y).
  follow->notUseWorld = false;
  follow->range = {0, 12};
  follow->rangeLimit = {5, 20};
  target->transform()->SetPosition({0, 100, 100});
  Frames(1);
  EXPECT_EQ(go->transform()->position(), Vector3(0, 12, 5));
}

TEST_F(EffectTimers, AFollowersRangeFromItsTemplateIsDropped) {
  auto* proto = rt::GameObject::Create("Flash");
  proto->SetActive(false);
  auto* f = proto->AddComponent<FollowPosition>();
  f->range = {3, 3};
  f->rangeLimit = {4, 4};
  auto* copy = rt::Object::Instantiate(proto);
  copy->SetActive(true);
  auto* cf = copy->GetComponent<FollowPosition>();
  EXPECT_EQ(cf->range, rt::Vector2::zero);
  EXPECT_EQ(cf->rangeLimit, rt::Vector2::zero);
}

}  // namespace
