// What a contact does in a fight: the damage table of a landed punch, the swing window and rate,
// one reaction per swing, and a real swing on the physics scene offline, as networked host and as
// a client that is not host.
#include <algorithm>

#include "characters/body/player_root_script.h"
#include "characters/body/do_punch_processor.h"
#include "characters/combat/player_info.h"
#include "tests/characters/fight_fixture.h"
#include "runtime/render/particle_system.h"

namespace chartest {
namespace {

class ContactDamage : public FightTest {};

struct PunchCase {
  const char* what;
  int attackerColour, victimColour;
  float speed, sinceForce;
  float hpAfter;
};

TEST_F(ContactDamage, OneLandedPunchOnTheHost) {
  const PunchCase cases[] = {
      {"colour 1 vs 1", 1, 1, 10, 0.05f, 90},
      {"punches raised (colour 6)", 6, 1, 10, 0.05f, 85},
      {"defence raised (colour 7): trunc(10 / 1.5)", 1, 7, 10, 0.05f, 94},
      {"both raised", 6, 7, 10, 0.05f, 90},
      {"relative speed 5.0 is too slow", 1, 1, 5.0f, 0.05f, 100},
      {"0.21 s after the force turned on", 1, 1, 10, 0.21f, 100},
  };
  for (const PunchCase& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerRootScript* attacker = Fighter(1, -3, c.attackerColour, true);
    PlayerRootScript* victim = Fighter(2, 3, c.victimColour);
    Settle();
    Swinging(attacker, c.sinceForce);
    Touch(RightHand(attacker), PartCollider(victim, Part::T), c.speed);
    EXPECT_EQ(Hp(victim), c.hpAfter);
    EXPECT_EQ(victim->lastTakeDamager(), c.hpAfter < 100 ? attacker : nullptr);
    rt::Object::DestroyImmediate(attacker->gameObject());
    rt::Object::DestroyImmediate(victim->gameObject());
  }
}

TEST_F(ContactDamage, ASwingReactsOncePerCharacterAndTheNextSwingStrikesAgain) {
  PlayerRootScript* attacker = Fighter(1, -3, 1, true);
  PlayerRootScript* victim = Fighter(2, 3);
  Settle();
  Swinging(attacker);
  Touch(RightHand(attacker), PartCollider(victim, Part::T));
  ASSERT_EQ(Hp(victim), 90);
  const float landed = attacker->lastPunchForceTS;
  // Past the rate, another limb of the same swing on another part: nothing at all.
  Frames(15);
  Swinging(attacker);
  auto* knee = attacker->GetRigidbody(Part::KL)->GetComponent<PlayerStampingHit>();
  Touch(knee, PartCollider(victim, Part::H));
  EXPECT_EQ(Hp(victim), 90);
  EXPECT_EQ(attacker->lastPunchForceTS, landed);
  // The next swing strikes again.
  RightHand(attacker)->Stamping();
  Swinging(attacker);
  Touch(RightHand(attacker), PartCollider(victim, Part::T));
  EXPECT_EQ(Hp(victim), 80);
}

TEST_F(ContactDamage, TwoLimbsOfOneAttackerWithinTheRateLandOnce) {
  PlayerRootScript* attacker = Fighter(1, -3, 1, true);
  PlayerRootScript* victim = Fighter(2, 3);
  Settle();
  Swinging(attacker);
  Touch(RightHand(attacker), PartCollider(victim, Part::T));
  Frames(6);  // 0.1 s: a new swing, but inside the 0.2 s rate
  RightHand(attacker)->Stamping();
  Swinging(attacker);
  auto* left = attacker->GetRigidbody(Part::HL)->GetComponent<PlayerStampingHit>();
  Touch(left, PartCollider(victim, Part::T));
  EXPECT_EQ(Hp(victim), 90);
}

TEST_F(ContactDamage, AVictimWhoseOwnSwingRunsClashesInstead) {
  PlayerRootScript* attacker = Fighter(1, -3, 1, true);
  PlayerRootScript* victim = Fighter(2, 3);
  Settle();
  Swinging(attacker, 0.1f);
  Swinging(victim, 0.04f);
  const rt::Vector3 before = attacker->GetRigidbody(Part::T)->velocity();
  Touch(RightHand(attacker), PartCollider(victim, Part::T));
  EXPECT_EQ(Hp(victim), 100);
  Frames(1);
  // The attacker's torso recoils against its aim (+z): 1,000 N s, shared with the chain it leads.
  const float alone = 1000 / attacker->GetRigidbody(Part::T)->mass();
  EXPECT_LT(attacker->GetRigidbody(Part::T)->velocity().z, before.z - 0.4f * alone);
}

TEST_F(ContactDamage, TeamMatesTakeNoDamage) {
  PlayerRootScript* attacker = Fighter(1, -3, 1, true);
  PlayerRootScript* mate = Fighter(2, 3);
  for (PlayerRootScript* p : {attacker, mate}) {
    p->teamHolder = p->gameObject()->AddComponent<TeamKeeper>();
    p->teamHolder->id = 1;
  }
  Settle();
  Swinging(attacker);
  const float torsoZ = mate->GetRigidbody(Part::T)->velocity().z;
  Touch(RightHand(attacker), PartCollider(mate, Part::T));
  EXPECT_EQ(Hp(mate), 100);
  Frames(1);
  // The host still pushes the touched torso along the attacker's aim: 500 N s.
  EXPECT_GT(mate->GetRigidbody(Part::T)->velocity().z, torsoZ + 0.4f * 500 / mate->GetRigidbody(Part::T)->mass());
}

// Bots aim at the other torso and the aim rides on the torso, so the aim can point partly into
// depth; the knock-back still stays in the side-on plane, at full strength.
TEST_F(ContactDamage, AnAimIntoDepthPushesOnlyInThePlaneOfPlay) {
  // The victim torso's change of velocity one frame after a landed punch along `aim`.
  float torsoMass = 0;
  auto push = [this, &torsoMass](rt::Vector3 aim) {
    PlayerRootScript* attacker = Fighter(1, -3, 1, true);
    PlayerRootScript* victim = Fighter(2, 3);
    Settle();
    attacker->aimTargetTransform->SetRotation(rt::Quaternion::LookRotation(aim, rt::Vector3::up));
    Swinging(attacker);
    rt::Rigidbody* torso = victim->GetRigidbody(Part::T);
    torsoMass = torso->mass();
    const rt::Vector3 before = torso->velocity();
    Touch(RightHand(attacker), PartCollider(victim, Part::T));
    EXPECT_EQ(Hp(victim), 90);
    Frames(1);
    EXPECT_NEAR(victim->GetRigidbody(Part::Hip)->position().x, 0, 1e-4f);
    const rt::Vector3 change = torso->velocity() - before;
    rt::Object::DestroyImmediate(attacker->gameObject());
    rt::Object::DestroyImmediate(victim->gameObject());
    return change;
  };
  const rt::Vector3 straight = push({0, 0, 1});
  const rt::Vector3 slanted = push({0.6f, 0, 0.8f});
  // The touched torso takes 500 N s and the victim's torso 1,000 N s more.
  const float alone = 1500 / torsoMass;
  EXPECT_GT(straight.z, 0.4f * alone);
  EXPECT_NEAR(slanted.x, straight.x, 0.05f * alone);  // 0.55 of it when pushed along the aim
  // Full strength within the plane, not the 0.8 left after dropping the depth.
  EXPECT_NEAR(slanted.z, straight.z, 0.05f * straight.z);
}

// Two fighters one unit apart, the one behind swings at the other's back.
class SwingOnScene : public FightTest {
 protected:
  void Place() {
    attacker = Fighter(1, -0.5f, 1, true);
    victim = Fighter(2, 0.5f);
    Settle();
  }
  // Attack() once; true when the victim's hit points dropped within 0.3 s.
  bool SwingLands() {
    PlayerAggress* a = attacker->aggress.get();
    a->timeLeft = 1;
    a->timeStampingHitLeft = 1;
    a->Attack();
    for (int f = 0; f < 18; ++f) {
      Frames(1);
      if (Hp(victim) < 100) return true;
    }
    return false;
  }
  int HitParticles() const {
    int n = 0;
    for (auto& rb : victim->allRigidbodies)
      if (auto* unit = rb->GetComponent<RigidbodiesBodyUnit>(); unit && unit->animat)
        n += unit->animat->particleCount();
    return n;
  }
  PlayerRootScript* attacker = nullptr;
  PlayerRootScript* victim = nullptr;
};

TEST_F(SwingOnScene, OfflineTheHostAppliesItAndSendsNothing) {
  auto session = Offline();
  Place();
  ASSERT_FALSE(BattleServer::IsNetwork());
  EXPECT_TRUE(SwingLands());
  EXPECT_EQ(Hp(victim), 90);
  EXPECT_GT(HitParticles(), 0);
  EXPECT_TRUE(session->sent.empty());
}

TEST_F(SwingOnScene, TheNetworkedHostAppliesItAndBroadcastsTheResult) {
  auto session = Network(true);
  Place();
  EXPECT_TRUE(SwingLands());
  auto damage = OfType(*session, MsgType::PLAYER_TAKE_DAMAGE);
  ASSERT_EQ(damage.size(), 1u);
  EXPECT_EQ(damage[0], DamageMessage(2, 1, 90, 10));
  // The knock-back goes to the others as impulses on named body parts.
  EXPECT_FALSE(OfType(*session, MsgType::PLAYER_ADD_FORCE).empty());
}

TEST_F(SwingOnScene, AClientThatIsNotHostShowsTheHitAndWaitsForTheHost) {
  auto session = Network(false);
  Place();
  EXPECT_FALSE(SwingLands());
  EXPECT_EQ(Hp(victim), 100);
  EXPECT_GT(HitParticles(), 0);
  EXPECT_TRUE(OfType(*session, MsgType::PLAYER_TAKE_DAMAGE).empty());
  EXPECT_TRUE(OfType(*session, MsgType::PLAYER_ADD_FORCE).empty());
  session->Receive(DamageMessage(2, 1, 90, 10));
  EXPECT_EQ(Hp(victim), 100);  // applied by the room client's next frame
  Frames(1);
  EXPECT_EQ(Hp(victim), 90);
  // The host's message names the attacker: it becomes the last damager here too.
  EXPECT_EQ(victim->lastTakeDamager(), attacker);
}

}  // namespace
}  // namespace chartest
