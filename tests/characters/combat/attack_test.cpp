// Unarmed attacks on the physics scene: the swing timing rules and what the limbs do.
#include <vector>

#include "characters/body/player_root_script.h"
#include "characters/body/do_punch_processor.h"
#include "characters/combat/player_aggress.h"
#include "characters/controls/fire_joy_stick.h"
#include "tests/characters/characters_fixture.h"

namespace chartest {
namespace {

// Adds the fire control and the entity runner to the base scene. The tests write the attack timers
// by hand, so each one isolates a single timing rule.
class Attack : public CharacterTest {
 protected:
  void SetUp() override {
    CharacterTest::SetUp();
    fire = scene->AddComponent<FireJoyStick>();
    AddRunner();
  }
  // Runs 40 frames, about 0.67 s, after spawning, so a test doesn't measure the body while it is
  // still settling from its spawn pose.
  PlayerRootScript* Fighter(bool local, rt::Vector3 hip = {0, 0.98f, 0}, int layer = 20, int64_t luuid = 1001) {
    PlayerRootScript* p = Create(local, hip, layer, luuid);
    Frames(40);
    return p;
  }
  // The swing started by the last attack: the rigid body its processor drives.
  static rt::Rigidbody* Swung(PlayerAggress* a) {
    // back() needs an entry, so no swing gives null, which callers can assert on.
    if (a->_dopunch.empty()) return nullptr;
    return a->_dopunch.back()->rig.get();
  }
  // Speed of a body along a direction, after `steps` physics steps.
  float SpeedAlong(rt::Rigidbody* rb, rt::Vector3 dir, int frames) {
    // The frames run first, so a caller comparing speeds must read the starting velocity before
    // calling this.
    Frames(frames);
    return rt::Vector3::Dot(rb->velocity(), dir.normalized());
  }
  FireJoyStick* fire = nullptr;
};

// A punch flips justTarget, so the test samples it after every frame and records the time of each
// change as one swing.
TEST_F(Attack, HeldControlPunchesAtMostEveryPunchCooldown) {
  PlayerRootScript* p = Fighter(true);
  PlayerAggress* a = p->aggress.get();
  ASSERT_FLOAT_EQ(a->stampHitTimeAdded, 0.35f) << "PunchCd of the shipped general table";
  std::vector<float> at;
  fire->mDown = true;
  fire->mDragTime = 0;
  bool lastTarget = a->justTarget;
  for (int f = 0; f < 180; ++f) {
    Frames(1);
    if (a->justTarget != lastTarget) {
      at.push_back(rt::Time::time());
      lastTarget = a->justTarget;
    }
  }
  fire->mDown = false;
  ASSERT_GE(at.size(), 4u);
  for (size_t k = 1; k < at.size(); ++k) EXPECT_GE(at[k] - at[k - 1], 0.35f - 1e-4f);
  // 180 frames are 3 s: 3 / 0.35 is 8.57, cut to 8, plus the swing that can start at once, gives
  // at most 9.
  EXPECT_LE(at.size(), size_t(3 / 0.35f) + 1);
}

TEST_F(Attack, LocalNeedsThreeTenthsRemoteReplayOneTenth) {
  PlayerRootScript* local = Fighter(true, {0, 0.98f, -3}, 20, 1001);
  PlayerRootScript* remote = Fighter(false, {0, 0.98f, 3}, 21, 2002);
  struct Case {
    PlayerRootScript* who;
    float sinceLast;
    bool swings;
  };
  // The refused case comes first for each character, so the expected status of 0 isn't disturbed
  // by an earlier swing of its own.
  for (Case c :
       {Case{local, 0.29f, false}, Case{local, 0.31f, true}, Case{remote, 0.09f, false}, Case{remote, 0.11f, true}}) {
    SCOPED_TRACE(testing::Message() << (c.who == local ? "local " : "remote ") << c.sinceLast);
    PlayerAggress* a = c.who->aggress.get();
    a->timeLeft = c.sinceLast;
    // A positive value leaves the punch cooldown open, so only the time since the last attack
    // decides.
    a->timeStampingHitLeft = 1;
    size_t before = a->_dopunch.size();
    a->Attack();
    EXPECT_EQ(a->_dopunch.size() > before, c.swings);
    EXPECT_EQ(a->GetAggressStatus(), c.swings ? 1 : 0);
    if (c.swings) {
      // A swing sets the timer back to minus the cooldown, here -0.35; a refused attack is not
      // checked for this.
      EXPECT_FLOAT_EQ(a->timeStampingHitLeft, -a->stampHitTimeAdded);
    }
    Frames(30);
  }
  // The punch cooldown holds for a replay too.
  PlayerAggress* r = remote->aggress.get();
  // 0.5 s is well past the remote limit of a tenth, so only the cooldown, still just below zero,
  // can refuse this attack.
  r->timeLeft = 0.5f;
  r->timeStampingHitLeft = -0.01f;
  size_t before = r->_dopunch.size();
  r->Attack();
  EXPECT_EQ(r->_dopunch.size(), before);
}

TEST_F(Attack, HandsAlternateAndTheFistFliesAlongTheAim) {
  PlayerRootScript* p = Fighter(true);
  PlayerAggress* a = p->aggress.get();
  // Copied once before the first swing, so all three are measured along the same direction even if
  // the body turns.
  const rt::Vector3 aim = a->miaTargetTransform->forward();
  std::vector<rt::Rigidbody*> order;
  for (int k = 0; k < 3; ++k) {
    // Both timers are opened by hand, so the hand order is tested apart from the timing rules.
    a->timeLeft = 1;
    a->timeStampingHitLeft = 1;
    a->Attack();
    rt::Rigidbody* fist = Swung(a);
    ASSERT_TRUE(fist);
    order.push_back(fist);
    float before = rt::Vector3::Dot(fist->velocity(), aim);
    float after = SpeedAlong(fist, aim, 3);
    EXPECT_GT(after, before + 3) << "swing " << k;
    // Each swing from a fighter standing again after the last one's push.
    Frames(60);
  }
  EXPECT_EQ(order[0], a->bodyRHand.get()) << "the right hand first";
  EXPECT_EQ(order[1], a->bodyLPalm.get());
  EXPECT_EQ(order[2], a->bodyRHand.get());
}

TEST_F(Attack, AirborneLongerThanAQuarterSecondKicksWithTheKnee) {
  PlayerRootScript* p = Fighter(true);
  PlayerAggress* a = p->aggress.get();
  // Aim up and ahead: the kick lifts the knee.
  p->aimTargetTransform->SetRotation(rt::Quaternion::LookRotation({0, 1, 1}, rt::Vector3::up));
  Frames(1);
  struct Case {
    float airborne;
    bool kicks;
  };
  // The two values bracket the switch: 0.23 s in the air still punches and flips justTarget, 0.25
  // s kicks and leaves it alone.
  for (Case c : {Case{0.23f, false}, Case{0.25f, true}}) {
    SCOPED_TRACE(c.airborne);
    const bool hand = a->justTarget;
    a->timeLeft = 1;
    a->timeStampingHitLeft = 1;
    // Puts the last jump well in the past; a recent one also causes a kick and would hide the
    // effect of the airborne time.
    p->info->timeIntervalForLastJump = 5;
    p->info->timeForPlayerTouchTerrained = c.airborne;
    a->Attack();
    rt::Rigidbody* limb = Swung(a);
    ASSERT_TRUE(limb);
    EXPECT_EQ(limb == a->bodyLFoot.get(), c.kicks);
    EXPECT_EQ(a->justTarget == hand, c.kicks) << "a kick leaves the hand order";
    if (c.kicks) {
      float lift0 = limb->velocity().y;
      Frames(3);
      EXPECT_GT(limb->velocity().y, lift0 + 2) << "the knee rises";
    }
    Frames(40);
  }
  // Shortly after a jump it kicks too.
  a->timeLeft = 1;
  a->timeStampingHitLeft = 1;
  // No airborne time here, so the kick can only come from the jump 0.3 s ago.
  p->info->timeForPlayerTouchTerrained = 0;
  p->info->timeIntervalForLastJump = 0.3f;
  a->Attack();
  EXPECT_EQ(Swung(a), a->bodyLFoot.get());
}

}  // namespace
}  // namespace chartest
