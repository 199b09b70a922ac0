/*
 * Runs the vanishing, crumbling, moving and switching pieces of the levels through their commands
 * and clocks, on a host and on a guest. Make builds a piece, fills in its fields and puts it in
 * play; a test then either hands it a command directly or lets Frames and Seconds run its clock.
 * What a host decides is read back from the messages the recording session collected, and what a
 * client does with a command is read from the piece itself. Tests that read messages call Network
 * before they build the pieces, so that the session is there when the first clock runs out.
 */
#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <vector>

#include "characters/body/player_root_script.h"
#include "maps/level/map_ray_line.h"
#include "maps/objects/level_scripted_objects.h"
#include "maps/objects/ray_map_object.h"
#include "runtime/engine/transform.h"
#include "runtime/math/random.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/render/renderer.h"
#include "tests/characters/fight_fixture.h"
#include "tests/maps/level_object_fixture.h"

namespace {

using chartest::Part;

class LevelScripted : public chartest::FightTest {
 protected:
  void SetUp() override {
    FightTest::SetUp();
    // The fixed seed makes the random draws repeat from run to run, so the counts checked against
    // wide bands below do not vary.
    rt::Random::InitState(11);
  }
  template <class T>
  T* Make(const char* name, std::function<void(T*)> setup = nullptr) {
    auto* go = rt::GameObject::Create(name);
    // The object stays inactive until setup has run, so values set there are in place before
    // activation. The lift, for one, turns its two end points into world positions early on and
    // needs them by then.
    go->SetActive(false);
    T* t = go->AddComponent<T>();
    if (setup) setup(t);
    go->SetActive(true);
    t->IsActive = true;  // play has started
    return t;
  }
  // Map commands this client sent, in order.
  std::vector<int64_t> Commands(const RecordingBattleSession& s) const {
    std::vector<int64_t> out;
    for (const Bytes& b : s.sent)
      if (leveltest::IsMapCommand(b)) out.push_back(leveltest::ReadMapCommand(b).cmd);
    return out;
  }
  // Frames of real (and game) time at 0.1 s, for the routines counting seconds.
  static void Seconds(float s) { rt::Engine::Run(int(s * 10 + 0.5f), 0.1); }
  // A box of a receiver, stopped at z = 25 with its start at z = 0.
  L7_13_Box* Box() {
    return Make<L7_13_Box>("box", [](L7_13_Box* b) {
      b->transform()->SetPosition({0, 0, 25});
      b->initPos = {0, 0, 0};
    });
  }
};

TEST_F(LevelScripted, EachLevelObjectAppliesItsCommandsOnEveryClientAndIgnoresOthers) {
  // One command given to one freshly made piece. make runs once per pass, so the host and the
  // guest each get their own copy, and expect receives the object that make returned.
  struct Case {
    std::string name;
    std::function<SyncableMapObject*()> make;
    int cmd;
    std::function<void(SyncableMapObject*)> expect;
  };
  // These three are shared between a case's make and its expect through reference captures. Each
  // make that uses them overwrites them, so they describe the latest case only.
  std::vector<L7_13_Box*> boxes;
  rt::GameObject* emitterObject = nullptr;
  rt::LineRenderer* beam = nullptr;
  const std::vector<Case> cases = {
      {"blocks hide", [&] { return Make<L1_14_Blocks>("b"); }, 1,
       [](SyncableMapObject* o) {
         EXPECT_EQ(o->transform()->position(), (rt::Vector3{1000, 1000, 1000}));
         EXPECT_TRUE(static_cast<L1_14_Blocks*>(o)->islaunch);
       }},
      {"blocks other", [&] { return Make<L1_14_Blocks>("b"); }, 2,
       [](SyncableMapObject* o) {
         EXPECT_EQ(o->transform()->position(), rt::Vector3::zero);
         EXPECT_FALSE(static_cast<L1_14_Blocks*>(o)->islaunch);
       }},
      {"crumble", [&] { return Make<L1_5_Blocks>("c", [](L1_5_Blocks* c) { c->running_time = 9; }); }, 1,
       [](SyncableMapObject* o) {
         auto* c = static_cast<L1_5_Blocks*>(o);
         EXPECT_TRUE(c->hasHit);
         EXPECT_TRUE(c->running);
         // The time was preset to 9, so reading 0 shows that the command restarts the clock and
         // does not merely start it.
         EXPECT_EQ(c->running_time, 0);
       }},
      {"crumble other", [&] { return Make<L1_5_Blocks>("c"); }, 2,
       [](SyncableMapObject* o) { EXPECT_FALSE(static_cast<L1_5_Blocks*>(o)->running); }},
      {"receiver box 1",
       [&] {
         boxes = {Box(), Box(), Box()};
         return Make<L7_13_Reciver>("r", [&](L7_13_Reciver* r) {
           for (auto* b : boxes) r->boxs.emplace_back(b->gameObject());
         });
       },
       1,
       [&](SyncableMapObject*) {
         // No frame runs between the command and this check, so the box is found exactly at its
         // start although it is already free to move.
         EXPECT_EQ(boxes[1]->transform()->position().z, 0);
         EXPECT_TRUE(boxes[1]->canMove);
         EXPECT_FALSE(boxes[0]->canMove);
         EXPECT_FALSE(boxes[2]->canMove);
       }},
      {"receiver outside its boxes",
       [&] {
         boxes = {Box(), Box(), Box()};
         return Make<L7_13_Reciver>("r", [&](L7_13_Reciver* r) {
           for (auto* b : boxes) r->boxs.emplace_back(b->gameObject());
         });
       },
       3,
       [&](SyncableMapObject* o) {
         // Command 3 is one past the last index of three boxes and -1 is one before the first;
         // both must leave all the boxes stopped.
         o->SyncMapCustomCmd(-1);
         for (auto* b : boxes) EXPECT_FALSE(b->canMove);
       }},
      {"receiver moving box",
       [&] {
         boxes = {Box()};
         boxes[0]->canMove = true;
         // A moving box stops once it has travelled its threshold. With 100 the box at 25 is still
         // under way when the command arrives.
         boxes[0]->threshold = 100;
         return Make<L7_13_Reciver>("r", [&](L7_13_Reciver* r) { r->boxs.emplace_back(boxes[0]->gameObject()); });
       },
       0, [&](SyncableMapObject*) { EXPECT_GT(boxes[0]->transform()->position().z, 24.9f); }},  // not sent back
      {"lift down", [&] { return Make<L7_16_Blocks>("l", [](L7_16_Blocks* l) { l->isUp = true; }); }, 1,
       [](SyncableMapObject* o) { EXPECT_FALSE(static_cast<L7_16_Blocks*>(o)->isUp); }},
      {"lift up", [&] { return Make<L7_16_Blocks>("l"); }, 2,
       [](SyncableMapObject* o) { EXPECT_TRUE(static_cast<L7_16_Blocks*>(o)->isUp); }},
      {"ray block off",
       [&] {
         auto* block = Make<L7_1_Block>("blk", [&](L7_1_Block* b) {
           emitterObject = rt::GameObject::Create("ray");
           emitterObject->transform()->SetParent(b->transform(), false);
           emitterObject->AddComponent<RayMapObjectStandalone>();
         });
         // A clock at 4 s is short of the 5 s switch, so the one frame before the command does not
         // flip the block, and the 0 read afterwards must come from the command.
         block->CurrentTime = 4;
         return block;
       },
       1,
       [&](SyncableMapObject* o) {
         EXPECT_FALSE(static_cast<L7_1_Block*>(o)->visible);
         EXPECT_EQ(o->CurrentTime, 0);
         EXPECT_FALSE(emitterObject->activeSelf());
         // The host itself sends 1 for off and 2 for on, but 7 also brings the block and its ray
         // back.
         o->SyncMapCustomCmd(7);
         EXPECT_TRUE(static_cast<L7_1_Block*>(o)->visible);
         EXPECT_TRUE(emitterObject->activeSelf());
       }},
      {"ray switch",
       [&] {
         return Make<L7_1_Ray>("rs", [&](L7_1_Ray* r) {
           emitterObject = rt::GameObject::Create("ray");
           emitterObject->AddComponent<RayMapObject>();
           auto* line = rt::GameObject::Create("line");
           beam = line->AddComponent<rt::LineRenderer>();
           r->rayMap.emplace_back(emitterObject);
           r->rayLine.emplace_back(line);
         });
       },
       3,
       [&](SyncableMapObject* o) {
         EXPECT_FALSE(emitterObject->GetComponent<RayMapObject>()->enabled());
         EXPECT_FALSE(beam->enabled());
         // The host sends a running count as the command, so the number alone has to tell the
         // state: 3 switches the rays and lines off, 4 switches them on.
         o->SyncMapCustomCmd(4);
         EXPECT_TRUE(emitterObject->GetComponent<RayMapObject>()->enabled());
         EXPECT_TRUE(beam->enabled());
       }},
  };
  for (bool host : {true, false}) {
    // Switching to a guest happens once, before the second pass builds its pieces. The
    // expectations are the same for both passes, because applying a command does not depend on who
    // decided it.
    if (!host) Network(false);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name + (host ? " host" : " guest"));
      SyncableMapObject* o = c.make();
      Frames(1);
      o->SyncMapCustomCmd(c.cmd);
      c.expect(o);
    }
  }
}

TEST_F(LevelScripted, OnAGuestNoneOfThemIssuesAnythingAndAMissedCommandLeavesItsCopyAsItWas) {
  auto session = Network(false);
  auto* blocks = Make<L1_14_Blocks>("b");
  auto* lift = Make<L7_16_Blocks>("l");
  auto* rayBlock = Make<L7_1_Block>("blk");
  Make<L7_1_Ray>("rs");
  auto* receiver = Make<L7_13_Reciver>("r", [this](L7_13_Reciver* r) { r->boxs.emplace_back(Box()->gameObject()); });
  auto* crumble = Make<L1_5_Blocks>("c");
  rt::Collision touch(PartCollider(Fighter(2, 0), Part::T), {}, {});
  crumble->OnCollisionEnter(touch);
  // 20 s is longer than every clock involved: 1 s for the vanishing blocks, 3 s for the lift and 5
  // s for the ray block, the ray switch and the receiver. Silence therefore means the guest
  // decided nothing, not that nothing was due.
  Seconds(20);
  EXPECT_TRUE(Commands(*session).empty());
  EXPECT_EQ(blocks->transform()->position(), rt::Vector3::zero);
  EXPECT_FALSE(blocks->islaunch);
  EXPECT_FALSE(lift->isUp);
  EXPECT_LT(lift->CurrentTime, 3.01f);  // every client restarts its own lift timer
  EXPECT_TRUE(rayBlock->visible);
  EXPECT_FALSE(crumble->running);
  EXPECT_FALSE(receiver->boxs[0]->GetComponent<L7_13_Box>()->canMove);
}

TEST_F(LevelScripted, OnTheHostHalfTheVanishingBlocksGoOnceAndACrumblingBlockFallsTwoSecondsAfterItsFirstTouch) {
  auto session = Network(true);
  std::vector<L1_14_Blocks*> blocks;
  for (int i = 0; i < 200; ++i) blocks.push_back(Make<L1_14_Blocks>("b"));
  // 55 frames are about 0.92 s and the next 10 reach 1.08 s, so the two checks lie on either side
  // of the 1 s mark.
  Frames(55);
  EXPECT_TRUE(Commands(*session).empty());  // not before 1 s
  Frames(10);
  int gone = 0;
  for (auto* b : blocks) {
    // The flag is set on the blocks that stay as well, so it marks that the draw was made and not
    // that the block went.
    EXPECT_TRUE(b->islaunch);
    gone += b->transform()->position() == rt::Vector3{1000, 1000, 1000};
  }
  // Half of 200 is 100, with a standard deviation of about 7, so the band from 70 to 130 leaves
  // more than four deviations on each side.
  EXPECT_GT(gone, 70);
  EXPECT_LT(gone, 130);
  // A block that stays sends nothing. The same count two seconds later shows that no block draws a
  // second time.
  EXPECT_EQ(Commands(*session).size(), size_t(gone));
  Frames(120);
  EXPECT_EQ(Commands(*session).size(), size_t(gone));
  for (auto* b : blocks) rt::Object::DestroyImmediate(b->gameObject());

  session->sent.clear();
  auto* crumble = Make<L1_5_Blocks>("c", [](L1_5_Blocks* c) { c->gameObject()->AddComponent<rt::Rigidbody>(); });
  auto* body = crumble->GetComponent<rt::Rigidbody>();
  EXPECT_TRUE(body->isKinematic());
  EXPECT_FALSE(body->useGravity());
  auto* crate = rt::GameObject::Create("crate")->AddComponent<rt::BoxCollider>();
  crumble->OnCollisionEnter(rt::Collision(crate, {}, {}));
  EXPECT_FALSE(crumble->running);  // no character
  PlayerRootScript* p = Fighter(2, 0);
  crumble->OnCollisionEnter(rt::Collision(PartCollider(p, Part::T), {}, {}));
  crumble->OnCollisionEnter(rt::Collision(PartCollider(p, Part::HL), {}, {}));
  // The crate sent nothing, and the second touch by another part of the same fighter does not
  // repeat the command.
  EXPECT_THAT(Commands(*session), ::testing::ElementsAre(1));
  // 115 frames are about 1.92 s and 125 about 2.08 s, which brackets the fall at 2 s.
  Frames(115);
  EXPECT_TRUE(body->isKinematic());
  Frames(10);
  EXPECT_FALSE(body->isKinematic());
  EXPECT_TRUE(body->useGravity());
}

TEST_F(LevelScripted, TimedSwitchesOnTheHostFollowTheirClocks) {
  auto session = Network(true);
  // The lift toggles every 3 s of active time.
  auto* lift = Make<L7_16_Blocks>("l", [](L7_16_Blocks* l) {
    l->transform()->SetPosition({0, 5, 0});
    l->upPos = {0, 2, 0};
    l->downPos = {0, -2, 0};
    l->upSpeed = l->downSpeed = 60;
  });
  Frames(1);
  // The end points are given relative to the lift and become world positions: 5 + 2 = 7 and 5 - 2
  // = 3.
  EXPECT_EQ(lift->upPos, (rt::Vector3{0, 7, 0}));
  EXPECT_EQ(lift->downPos, (rt::Vector3{0, 3, 0}));
  Frames(30);
  EXPECT_NEAR(lift->transform()->position().y, 7, 0.01);  // not up: it rises to its upper point
  // This brings the total to 191 frames, or 3.18 s, just past the first toggle. The later wait
  // ends at 381 frames, or 6.35 s, just past the second.
  Frames(160);
  EXPECT_TRUE(lift->isUp);
  Frames(30);
  EXPECT_NEAR(lift->transform()->position().y, 3, 0.01);
  Frames(160);
  EXPECT_FALSE(lift->isUp);
  EXPECT_THAT(Commands(*session), ::testing::ElementsAre(2, 1));
  // Removed so that its toggles cannot mix with the commands of the next piece, which are compared
  // as an exact list.
  rt::Object::DestroyImmediate(lift->gameObject());

  // The ray block: on 5 s, off 1.5 s.
  session->sent.clear();
  auto* block = Make<L7_1_Block>("blk");
  Frames(299);
  EXPECT_TRUE(block->visible);
  Frames(3);
  EXPECT_FALSE(block->visible);
  // The block went off between frames 300 and 302. This reaches frame 390, and 1.5 s is 90 frames,
  // so the return has to fall within the three frames that follow.
  Frames(88);
  EXPECT_FALSE(block->visible);
  Frames(3);
  EXPECT_TRUE(block->visible);
  EXPECT_THAT(Commands(*session), ::testing::ElementsAre(1, 2));
  rt::Object::DestroyImmediate(block->gameObject());

  // The ray switch counts every 5 s of real time, also with the game paused.
  session->sent.clear();
  Make<L7_1_Ray>("rs");
  rt::Time::SetTimeScale(0);
  Seconds(4.9f);
  EXPECT_TRUE(Commands(*session).empty());
  // 15.1 s have now passed in all, which covers the switches at 5, 10 and 15 s.
  Seconds(10.2f);
  EXPECT_THAT(Commands(*session), ::testing::ElementsAre(1, 2, 3));
}

TEST_F(LevelScripted, AReceiverWithThreeBoxesRestartsOneOnAboutThreeDrawsInTen) {
  auto session = Network(true);
  std::vector<L7_13_Box*> boxes = {Box(), Box(), Box()};
  auto* receiver = Make<L7_13_Reciver>("r", [&](L7_13_Reciver* r) {
    for (auto* b : boxes) r->boxs.emplace_back(b->gameObject());
  });
  int restarts = 0;
  Seconds(0.5f);  // each window of 5 s below then holds one draw
  // The first window runs from 0.5 s to 5.5 s and holds the draw at 5 s. Keeping draws away from
  // the window edges stops rounding from putting two or none into one window.
  for (int draw = 0; draw < 200; ++draw) {
    Seconds(5);
    for (auto* b : boxes)
      if (b->canMove) {
        ++restarts;
        // Back at its start, and stopped again for the next draw.
        EXPECT_LT(b->transform()->position().z, 5.1f);
        // A box left moving would be counted again in the next window, and a later draw would not
        // put it back at its start.
        b->canMove = false;
        b->transform()->SetPosition({0, 0, 25});
      }
  }
  const auto cmds = Commands(*session);
  // Each draw is sent, including those from 3 to 9 that match no box, so there are as many
  // commands as draws.
  ASSERT_EQ(cmds.size(), 200u);
  for (int64_t c : cmds) {
    EXPECT_GE(c, 0);
    EXPECT_LE(c, 9);
  }
  EXPECT_EQ(restarts, std::count_if(cmds.begin(), cmds.end(), [](int64_t c) { return c < 3; }));
  // Three in ten of 200 is 60, with a standard deviation of about 6.5, so the bounds lie some
  // three deviations away.
  EXPECT_GT(restarts, 40);
  EXPECT_LT(restarts, 80);
  (void)receiver;
}

TEST_F(LevelScripted, MovingPiecesRollSlideAndArePushedOnlyAsTheirClocksAllow) {
  auto* wheel = Make<L1_14_Cricle>("w", [](L1_14_Cricle* w) { w->direction = L1_14_Cricle::MoveDirection::ToRight; });
  auto* cart = Make<L1_6_Cricle>("c", [](L1_6_Cricle* c) { c->moveSpeed = 3; });
  auto* box = Make<L7_13_Box>("box", [](L7_13_Box* b) {
    b->canMove = true;
    b->threshold = 2;
  });
  auto* rect = Make<L7_11_Rect>("rect", [](L7_11_Rect* r) {
    auto* body = r->gameObject()->AddComponent<rt::Rigidbody>();
    // Without gravity and drag the velocity comes from the slab's own pushes alone, which lets the
    // later checks compare the push down with the push up.
    body->SetUseGravity(false);
    body->SetDrag(0);
  });
  auto* body = rect->GetComponent<rt::Rigidbody>();
  Frames(120);
  EXPECT_NEAR(wheel->transform()->position().z, 0, 1e-4);
  EXPECT_NEAR(cart->transform()->position().z, 0, 1e-4);
  Frames(60);
  // The wheel and the cart stood still for the first 2 s, so this is one second of travel: 100 for
  // the wheel and, at moveSpeed 3, 3 the other way for the cart.
  EXPECT_NEAR(wheel->transform()->position().z, 100, 2);
  EXPECT_NEAR(wheel->transform()->localEulerAngles().z, 360 - 10, 0.2);  // 10 degrees a second, turned by -1
  EXPECT_NEAR(cart->transform()->position().z, -3, 0.06);
  EXPECT_EQ(cart->transform()->localEulerAngles().z, 0);
  // The box clears its own flag once it is 2 from its start, and the small tolerance allows for
  // the last frame's overshoot.
  EXPECT_FALSE(box->canMove);
  EXPECT_NEAR(box->transform()->position().z, 2, 0.02);
  EXPECT_EQ(wheel->mSyncMapObjectType, 4);
  EXPECT_EQ(cart->mSyncMapObjectType, 6);
  // The slab waits 5 s of real time, rests 5 s, then is pushed down 5 s and up 5 s.
  Frames(420);  // 10 s in all: 5 s of its cycle at rest
  EXPECT_NEAR(body->velocity().y, 0, 1e-3);
  Frames(300);
  const float down = body->velocity().y;
  EXPECT_LT(down, -50);
  Frames(300);
  // Pushed up as long as it was pushed down: about still again.
  EXPECT_GT(body->velocity().y, down + 50);
  EXPECT_NEAR(body->velocity().y, 0, 5);
  // Frame 1200 is 20 s: the 5 s wait plus one cycle of 15 s. Three frames later the restarted
  // clock reads about 0.05.
  Frames(3);
  EXPECT_LT(rect->time, 0.1f);  // the cycle restarts after 15 s
}

}  // namespace
