// The punch processor, advanced directly one physics step at a time.
#include <memory>
#include <vector>

#include "characters/body/player_root_script.h"
#include "characters/body/do_punch_processor.h"
#include "characters/combat/player_aggress.h"
#include "characters/combat/rigidbodies_body_unit.h"
#include "tests/characters/characters_fixture.h"
#include "combat/effects/screen_shocker.h"
#include "runtime/audio/audio.h"

namespace chartest {
namespace {

// The tests call Advance() themselves, so one call stands for one physics step and calls can be
// counted exactly.
class Punch : public CharacterTest {
 protected:
  void SetUp() override {
    // The base set-up has to run first, because creating a character depends on it.
    CharacterTest::SetUp();
    p = Create(true);
    Frames(1);
    aggress = p->aggress.get();
    aggress->stampingHitStrength = 100;
    aggress->audioSource = p->gameObject()->AddComponent<rt::AudioSource>();
    aggress->stampClips.emplace_back(rt::AudioClip::Create("stamp", 441, 1, 44100));
    hand = p->rigidbodyRightHand.get();
    hand->gameObject()->AddComponent<PlayerStampingHit>();
    Frames(1);
    // This entry is a probe. A punch that lands empties the set and one that never lands leaves
    // it, so its size tells the two apart.
    aggress->hasUsedTargetPlayersSet.insert(42);
  }
  // Equal keys at both ends with flat tangents give the same value over the whole punch.
  static rt::AnimationCurve Flat(float v) {
    rt::AnimationCurve c;
    c.AddKey(rt::Keyframe(0, v, 0, 0));
    c.AddKey(rt::Keyframe(1, v, 0, 0));
    return c;
  }
  PlayerRootScript* p = nullptr;
  PlayerAggress* aggress = nullptr;
  rt::Rigidbody* hand = nullptr;
};

TEST_F(Punch, TwoTenthsAtAFiftiethRunsTenPushingSteps) {
  ASSERT_FLOAT_EQ(rt::Time::fixedDeltaTime(), 0.02f);
  auto* shakerGo = rt::GameObject::Create("Shaker");
  auto* shakerBody = shakerGo->AddComponent<rt::Rigidbody>();
  // Without gravity and drag the body's speed is the plain sum of the shakes it received.
  shakerBody->SetUseGravity(false);
  shakerBody->SetDrag(0);
  shakerGo->AddComponent<ScreenShocker>();
  auto proc = DoPunchProcessor::Alloc();
  proc->DoPunch(aggress, hand, 1, 0.2f, Flat(1), true);
  int pushing = 0;
  for (int call = 0; call < 20; ++call) {
    proc->Advance();
    if (!proc->IsRunning) break;
    ++pushing;
  }
  // 0.2 s at 0.02 s a step is ten pushes. The eleventh call finds the time used up and stops, but
  // is still counted, hence 11 in countt.
  EXPECT_EQ(pushing, 10);
  EXPECT_EQ(proc->countt, 11);
  EXPECT_TRUE(proc->hasSetPunch);
  EXPECT_TRUE(aggress->stampUp);
  EXPECT_TRUE(aggress->hasUsedTargetPlayersSet.empty()) << "Stamping() empties the struck sets";
  EXPECT_TRUE(aggress->audioSource->isPlaying());
  DoPunchProcessor::Recycle(proc);
  // Each pushing step shakes the screen along the aim: ten shakes of 5 x 100 x 0.00001 x 0.0166
  // (posted before the shaker moved, so none is weakened).
  Frames(2);
  // The sum is 0.00083 and a single shake is about 0.000083, well above the tolerance, so one
  // shake too many or too few fails.
  EXPECT_NEAR(shakerBody->velocity().magnitude(), 10 * 5 * 100 * 0.00001f * 0.0166f, 1e-5f);
}

TEST_F(Punch, ACurveAtZeroNeverLands) {
  auto proc = DoPunchProcessor::Alloc();
  proc->DoPunch(aggress, hand, 1, 0.2f, Flat(0), true);
  // The first step is taken whatever IsRunning says, and later ones only while it is set. The cap
  // of 20 ends the loop if the punch never stops.
  for (int call = 0; call < 20 && (call == 0 || proc->IsRunning); ++call) proc->Advance();
  EXPECT_FALSE(proc->IsRunning);
  EXPECT_FALSE(proc->hasSetPunch);
  EXPECT_FALSE(aggress->stampUp);
  EXPECT_EQ(aggress->hasUsedTargetPlayersSet.size(), 1u);
  EXPECT_FALSE(aggress->audioSource->isPlaying());
  DoPunchProcessor::Recycle(proc);
}

TEST_F(Punch, LandsAtTheFirstStepWhereTheCurveTurnsPositive) {
  // The curve is zero up to 0.25 and climbs to 1 at 0.35. Call n samples progress (n - 1) x 0.1:
  // the third call sees 0.2 and still gets zero, the fourth sees 0.3 and gets about 0.5.
  rt::AnimationCurve c;
  c.AddKey(rt::Keyframe(0, 0, 0, 0));
  c.AddKey(rt::Keyframe(0.25f, 0, 0, 0));
  c.AddKey(rt::Keyframe(0.35f, 1, 0, 0));
  c.AddKey(rt::Keyframe(1, 1, 0, 0));
  auto proc = DoPunchProcessor::Alloc();
  proc->DoPunch(aggress, hand, 1, 0.2f, c, true);
  int landedAt = -1;
  for (int call = 1; call <= 12; ++call) {
    proc->Advance();
    // Only the first landing is noted, because the flag stays set in the calls that follow.
    if (proc->hasSetPunch && landedAt < 0) landedAt = call;
  }
  // Progress 0.3 (the first sample above 0.25) is seen at the fourth call.
  EXPECT_EQ(landedAt, 4);
  DoPunchProcessor::Recycle(proc);
}

TEST_F(Punch, StopsAtTheNextStepOnceTheWeaponIsGone) {
  auto* weapon = rt::GameObject::Create("Weapon");
  auto* rb = weapon->AddComponent<rt::Rigidbody>();
  auto proc = DoPunchProcessor::Alloc();
  proc->DoPunch(aggress, rb, 1, 0.2f, Flat(1), true);
  proc->Advance();
  EXPECT_TRUE(proc->IsRunning);
  // The weapon disappears between two steps, so the processor has to notice it by itself at the
  // next one.
  rt::Object::DestroyImmediate(weapon);
  int before = proc->countt;
  proc->Advance();
  EXPECT_FALSE(proc->IsRunning);
  // The check for the weapon comes before the counting, so the stopped step is not counted.
  EXPECT_EQ(proc->countt, before);
  DoPunchProcessor::Recycle(proc);
}

TEST_F(Punch, PoolHooksClearTheLastPunch) {
  auto proc = DoPunchProcessor::Alloc();
  proc->DoPunch(aggress, hand, 1, 0.2f, Flat(1), true);
  proc->Advance();
  // The raw address is kept only to recognise the object later. It is compared, never used to
  // reach the object.
  DoPunchProcessor* raw = proc.get();
  DoPunchProcessor::Recycle(proc);
  proc.reset();
  // The pool hands out the oldest given-back object first (fighters leave a few there at start):
  // the others are taken until this one comes back.
  std::vector<std::shared_ptr<DoPunchProcessor>> others;
  auto again = DoPunchProcessor::Alloc();
  // The limit of 64 ends the search if the object never comes back, and the assertion below then
  // reports it.
  while (again.get() != raw && others.size() < 64) {
    others.push_back(std::move(again));
    again = DoPunchProcessor::Alloc();
  }
  ASSERT_EQ(again.get(), raw);
  // A processor handed out again must not carry over the time, the landed flag or the fighter of
  // its last punch, or the next punch would begin half done.
  EXPECT_EQ(again->countt, 0);
  EXPECT_FLOAT_EQ(again->timeLimit, 0);
  EXPECT_FALSE(again->hasSetPunch);
  EXPECT_FALSE(again->aggress);
  DoPunchProcessor::Recycle(again);
  // The objects taken during the search go back, so the pool is not drained for tests that run
  // later.
  for (const auto& other : others) DoPunchProcessor::Recycle(other);
}

}  // namespace
}  // namespace chartest
