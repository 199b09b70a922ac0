/*
 * Builds moving platforms, steps frames and checks where they are, which leg they are on and which
 * commands the host sends. In the two replay tests a host run is recorded, the world is restarted
 * as a client, the same objects are built under the same ids, and the recording is played into
 * them. Online must come before the objects are built, because it provides the room they register
 * with. The other tests call commands, touches and triggers directly, or let a platform run on its
 * own clock.
 */
#include <gmock/gmock.h>

#include "characters/body/player_root_script.h"
#include "maps/objects/map_object_move.h"
#include "maps/objects/move_along_path.h"
#include "maps/objects/move_cmd_with_position.h"
#include "runtime/engine/transform.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/physics.h"
#include "runtime/physics/rigidbody.h"
#include "tests/maps/level_object_fixture.h"

namespace {

using leveltest::MapCommand;
using leveltest::MapCommands;
using ::testing::ElementsAre;

// Takes y and z only, since the waypoints lie in the plane x = 0. The waypoint has no parent, so a
// platform travelling towards it does not carry it along.
rt::Transform* Waypoint(float y, float z) {
  auto* go = rt::GameObject::Create("waypoint");
  go->transform()->SetPosition({0, y, z});
  return go->transform();
}

// Both helpers register with the room only if there is one. Tests without a room send commands by
// calling OnSyncMapCustomCmd or let the platform depart by itself.
class CommandedMoversTest : public leveltest::LevelObjectTest {
 protected:
  // A pushed platform on three waypoints 4 apart; a damped body without gravity, so each leg settles.
  MoveCmdWithPosition* Pushed(int id, bool loop = true) {
    auto* go = rt::GameObject::Create("pushed");
    // Inactive while it is being set up, so the mover comes alive with its waypoints, times and id
    // already filled in.
    go->SetActive(false);
    auto* body = go->AddComponent<rt::Rigidbody>();
    body->SetUseGravity(false);
    body->SetDrag(4);
    go->AddComponent<rt::BoxCollider>();
    auto* p = go->AddComponent<MoveCmdWithPosition>();
    p->positions = {Waypoint(0, 0), Waypoint(0, 4), Waypoint(4, 4)};
    p->times = {2, 2, 2};
    p->forceMultiplier = {30, 30, 30};
    p->loop = loop;
    p->id = id;
    // Starts on the last waypoint because leg 0 departs from there. That leg runs diagonally from
    // (0, 4, 4) to (0, 0, 0), about 5.7 long.
    go->transform()->SetPosition({0, 4, 4});
    go->SetActive(true);
    if (room) room->AddSyncMapObject(p);
    return p;
  }
  // Has no rigidbody: the platform is interpolated between two waypoints. It starts on waypoint 1,
  // where leg 0 departs, and speed is the share of a leg covered per physics step.
  MoveCmdWithPosNoForce* Slid(int id, float speed, float length = 2) {
    auto* go = rt::GameObject::Create("slid");
    go->SetActive(false);
    auto* p = go->AddComponent<MoveCmdWithPosNoForce>();
    p->positions = {Waypoint(0, 0), Waypoint(0, length)};
    p->times = {1, 1};
    p->speed = speed;
    p->id = id;
    go->transform()->SetPosition({0, 0, length});
    go->SetActive(true);
    if (room) room->AddSyncMapObject(p);
    return p;
  }
};

// One frame's state, copied out as plain values because the host's objects are gone after Restart,
// when the guest is compared with them.
struct Sample {
  int pushedIndex, slidIndex;
  rt::Vector3 pushed, slid;
};

TEST_F(CommandedMoversTest, AReplayedClientFollowsTheHostsWaypointsAndALateJoinerStartsAtTheDeparture) {
  // Used for both runs, so ids 6 and 7 mean the same platforms on host and guest. The returned
  // sampler copies the two pointers, which are locals here, but refers to the caller's vector,
  // which must outlive it.
  auto scene = [&](std::vector<Sample>& samples) {
    MoveCmdWithPosition* pushed = Pushed(6);
    MoveCmdWithPosNoForce* slid = Slid(7, 0.02f);
    return [=, &samples](size_t) {
      samples.push_back(
          {pushed->currentIndex, slid->currentIndex, pushed->transform()->position(), slid->transform()->position()});
    };
  };
  Online(true);
  std::vector<Sample> host;
  auto sampleHost = scene(host);
  // 960 frames are 16 s. The first 5 s pass before departure, which leaves 11 s for legs of about
  // 2 s, so the floor of 4 pushed legs below has room to spare.
  const leveltest::Recording sent = RecordFrames(60 * 16, sampleHost);
  const std::vector<MapCommand> commands = MapCommands(sent);
  // Both start 5 s in with command 0; the pushed one then takes a leg about every 2 s.
  ASSERT_GE(commands.size(), 6u);
  EXPECT_EQ(commands[0], (MapCommand{6, 0}));
  EXPECT_EQ(commands[1], (MapCommand{7, 0}));
  int pushedLegs = 0;
  for (const MapCommand& c : commands) pushedLegs += c.id == 6;
  EXPECT_GE(pushedLegs, 4);

  Restart();
  Online(false);
  std::vector<Sample> guest;
  auto sampleGuest = scene(guest);
  ReplayFrames(sent, sampleGuest);
  ASSERT_EQ(guest.size(), host.size());
  // The guest applies each command one frame after the host: it is on the host's waypoint of the
  // frame before, and near the host's place.
  for (size_t f = 1; f < host.size(); ++f) {
    // The loop starts at 1 because each guest frame is paired with the host frame before it.
    EXPECT_EQ(guest[f].pushedIndex, host[f - 1].pushedIndex) << f;
    EXPECT_EQ(guest[f].slidIndex, host[f - 1].slidIndex) << f;
  }
  // The pushed body gets the wider tolerance because it is moved by forces and a small drift is
  // not corrected. The slid one covers 0.02 x 2 = 0.04 per step, so a frame of lag costs little.
  EXPECT_LT(rt::Vector3::Distance(guest.back().pushed, host.back().pushed), 0.6f);
  EXPECT_LT(rt::Vector3::Distance(guest.back().slid, host.back().slid), 0.1f);

  // A client joining 10 s in: its first command places both platforms at that leg's departure.
  Restart();
  Online(false);
  MoveCmdWithPosition* late = Pushed(6);
  MoveCmdWithPosNoForce* lateSlid = Slid(7, 0.02f);
  // Puts both copies far from every waypoint, so only a snap by the first command can bring them
  // to a departure.
  late->transform()->SetPosition({0, 9, 9});
  lateSlid->transform()->SetPosition({0, 9, 9});
  const size_t join = 600;
  bool checked = false;
  ReplayFrames(
      sent,
      [&](size_t f) {
        // Index -1 means no command has arrived yet. The check runs once, in the first frame with
        // a leg, before the platform has moved far from its departure.
        if (checked || late->currentIndex < 0) return;
        checked = true;
        ASSERT_GT(f, join);
        // Leg i departs from waypoint i - 1, wrapping round; adding 2 avoids a negative remainder.
        // Leg 0 gives (0 + 2) % 3 = 2, and leg 1 gives 0.
        const int from = (late->currentIndex + 2) % 3;
        EXPECT_LT(rt::Vector3::Distance(late->transform()->position(), late->positions[from]->position()), 0.2f);
      },
      join);
  // Guards against a replay in which no command ever reached the late platform, which would skip
  // the checks inside the callback without failing.
  EXPECT_TRUE(checked);
  EXPECT_EQ(late->currentIndex, host.back().pushedIndex);
  EXPECT_EQ(lateSlid->currentIndex, host.back().slidIndex);
}

TEST_F(CommandedMoversTest, ACommandSnapsOnlyACopyThatDriftedFromTheDeparture) {
  struct Case {
    float drift;
    bool snapped;
  };
  // The cases bracket a snap distance of about 0.3: a copy 0.29 away keeps its place, one 0.31
  // away is put on the departure waypoint.
  for (Case c : {Case{0.0f, false}, Case{0.29f, false}, Case{0.31f, true}, Case{2.0f, true}}) {
    MoveCmdWithPosition* p = Pushed(6);
    p->OnSyncMapCustomCmd(1);  // departure waypoint 0 at (0, 0, 0)
    p->transform()->SetPosition({0, c.drift, 0});
    p->OnSyncMapCustomCmd(1);
    EXPECT_EQ(p->transform()->position().y, c.snapped ? 0 : c.drift) << c.drift;
    EXPECT_EQ(p->currentIndex, 1);
    EXPECT_EQ(p->time, 0);
    // Command 0 leaves from the last waypoint; a leg the platform does not have is refused.
    p->OnSyncMapCustomCmd(0);
    EXPECT_EQ(p->transform()->position(), rt::Vector3(0, 4, 4));
    // Valid legs are 0 to 2, so 3 is one past the end and -1 one before the start. Both must leave
    // the index at 0.
    p->OnSyncMapCustomCmd(3);
    p->OnSyncMapCustomCmd(-1);
    EXPECT_EQ(p->currentIndex, 0);
    rt::Object::DestroyImmediate(p->gameObject());
  }
}

TEST_F(CommandedMoversTest, APlatformThatDoesNotLoopStopsForGoodAtItsLastWaypoint) {
  MoveCmdWithPosition* p = Pushed(6, false);
  std::vector<int> legs;
  for (int i = 0; i < 60 * 30; ++i) {
    Frames(1);
    // Records an index only when it changes, so 1800 frames shrink to the order of legs. A return
    // to leg 0 after leg 2 would show as a fifth entry.
    if (legs.empty() || legs.back() != p->currentIndex) legs.push_back(p->currentIndex);
  }
  EXPECT_THAT(legs, ElementsAre(-1, 0, 1, 2));
  EXPECT_LT(rt::Vector3::Distance(p->transform()->position(), p->positions[2]->position()),
            MoveCmdWithPosition::kArrived);
}

TEST_F(CommandedMoversTest, AnInterpolatedLegTakesOneOverSpeedPhysicsSteps) {
  struct Case {
    float speed;
    int steps;
  };
  // The expected count is 1 / speed: 1 / 0.02 = 50, 1 / 0.25 = 4, and speed 1 arrives in a single
  // step.
  for (Case c : {Case{0.02f, 50}, Case{0.25f, 4}, Case{1, 1}}) {
    MoveCmdWithPosNoForce* p = Slid(7, c.speed, 10);
    p->startTime = 0;
    // The slowest case travels for 50 x 0.02 = 1 s, so legs of 2 s leave time to see it wait.
    p->times = {2, 2};
    rt::Transform* t = p->transform();
    Frames(1, 0.02);  // command 0: the leg from waypoint 1 (0, 0, 10) to waypoint 0 (0, 0, 0)
    ASSERT_EQ(p->currentIndex, 0);
    int steps = 0;
    // One frame of 0.02 s is one physics step, so counting frames counts steps. The cap of 200
    // ends the loop if the platform never arrives.
    while (t->position().z >= MoveCmdWithPosNoForce::kArrived && steps < 200) {
      Frames(1, 0.02);
      ++steps;
    }
    EXPECT_EQ(steps, c.steps) << c.speed;
    // It waits at the waypoint until the leg's 2 s are over, then starts the next leg.
    Frames(90 - steps, 0.02);
    EXPECT_EQ(p->currentIndex, 0) << c.speed;
    // The first 91 frames reach 1.82 s, still inside the 2 s leg; 20 more reach 2.22 s, past its
    // end.
    Frames(20, 0.02);
    EXPECT_EQ(p->currentIndex, 1) << c.speed;
    rt::Object::DestroyImmediate(p->gameObject());
  }
}

TEST_F(CommandedMoversTest, TouchLaunchedBodiesSendOneCommandAndMoveAfterTheirDelay) {
  Online(true);
  auto* character = rt::GameObject::Create("character");
  character->AddComponent<PlayerRootScript>();
  auto* hand = rt::GameObject::Create("hand");
  // The touching collider sits on a child, so the character has to be found through the hand's
  // parent.
  hand->transform()->SetParent(character->transform());
  auto* handCollider = hand->AddComponent<rt::BoxCollider>();
  auto* crate = rt::GameObject::Create("crate")->AddComponent<rt::BoxCollider>();
  const rt::Collision byCharacter(handCollider, rt::Vector3::zero, {});
  const rt::Collision byCrate(crate, rt::Vector3::zero, {});

  auto* launchedGo = rt::GameObject::Create("launched");
  auto* launchedBody = launchedGo->AddComponent<rt::Rigidbody>();
  launchedBody->SetIsKinematic(true);
  launchedBody->SetUseGravity(false);
  auto* launched = launchedGo->AddComponent<MoveAlongPathWithForceCmd>();
  launched->id = 8;
  // Command 1 picks entry 1 of both lists: a delay of 1 s and an upward force of 5.
  launched->times = {0, 1};
  launched->force = {{0, 0, 0}, {0, 5, 0}};
  auto* floorGo = rt::GameObject::Create("floor");
  auto* floorBody = floorGo->AddComponent<rt::Rigidbody>();
  auto* floor = floorGo->AddComponent<TemplateSyncableMapObject>();
  floor->id = 9;
  // No frame has run yet: adding the component is enough to hold the body still and switch off its
  // gravity.
  EXPECT_TRUE(floorBody->isKinematic());
  EXPECT_FALSE(floorBody->useGravity());

  for (SyncableMapObject* o : {static_cast<SyncableMapObject*>(launched), static_cast<SyncableMapObject*>(floor)}) {
    o->OnCollisionEnter(byCrate);
    o->OnCollisionEnter(byCharacter);
    // A repeated touch by the character sends nothing more, so each object ends up with a single
    // command.
    o->OnCollisionEnter(byCharacter);
  }
  EXPECT_THAT(MapCommands({session->sent}), ElementsAre(MapCommand{8, 1}, MapCommand{9, 1}));
  EXPECT_TRUE(launched->hasHit);
  EXPECT_TRUE(floor->hasHit);

  Frames(54);  // 0.9 s
  EXPECT_TRUE(launchedBody->isKinematic());
  // 54 + 12 frames make 1.1 s, past the launched body's 1 s delay. The floor is still held then
  // and has been released by 2.1 s.
  Frames(12);
  EXPECT_FALSE(launchedBody->isKinematic());
  EXPECT_GT(launchedBody->velocity().y, 4.0f);
  EXPECT_TRUE(floorBody->isKinematic());
  Frames(60);
  EXPECT_FALSE(floorBody->isKinematic());
  EXPECT_TRUE(floorBody->useGravity());

  // Only the host's touch counts; commands outside the lists are ignored.
  server->KickHost();
  auto* other = rt::GameObject::Create("other")->AddComponent<TemplateSyncableMapObject>();
  other->OnCollisionEnter(byCharacter);
  other->OnSyncMapCustomCmd(2);
  // Cleared so that accepting command 2 would show; the lists have two entries, so 1 is the last
  // valid index.
  launched->hasHit = false;
  launched->OnSyncMapCustomCmd(2);
  EXPECT_FALSE(other->hasHit);
  EXPECT_FALSE(launched->hasHit);
  EXPECT_EQ(session->sent.size(), 2u);
}

TEST_F(CommandedMoversTest, ATimetablePushMovesOnlyTheHostsBody) {
  for (bool host : {true, false}) {
    Online(host);
    auto* go = rt::GameObject::Create("pushed");
    auto* body = go->AddComponent<rt::Rigidbody>();
    body->SetUseGravity(false);
    auto* p = go->AddComponent<MoveAlongPathWithForceLerp>();
    p->times = {0.5f, 1.0f};
    p->force = {{0, 0, 1}, {0, 1, 0}};
    p->forceMultiplier = 50;  // 1 unit/s per push over one 0.02 s step
    p->IsActive = true;
    Frames(30);
    EXPECT_EQ(p->index, 1);
    // 90 frames are 1.5 s, so both pushes, at 0.5 s and 1 s, are over. They add up on the host: 1
    // unit/s in z from the first and 1 in y from the second.
    Frames(60);
    EXPECT_EQ(p->index, 2);
    if (host) {
      EXPECT_NEAR(body->velocity().z, 1, 1e-3);
      EXPECT_NEAR(body->velocity().y, 1, 1e-3);
    } else {
      EXPECT_TRUE(body->isKinematic());
      EXPECT_EQ(go->transform()->position(), rt::Vector3::zero);
    }
    Restart();
  }
}

TEST_F(CommandedMoversTest, ATimetablePushedCopyFollowsTheHostsTransformBatch) {
  auto scene = [&] {
    auto* go = rt::GameObject::Create("pushed");
    go->SetActive(false);
    auto* body = go->AddComponent<rt::Rigidbody>();
    body->SetUseGravity(false);
    auto* p = go->AddComponent<MoveAlongPathWithForceLerp>();
    p->times = {0.2f, 1.0f};
    p->force = {{0, 0, 1}, {0, 1, 0}};
    p->forceMultiplier = 100;  // 2 units/s per push
    p->id = 6;
    go->SetActive(true);
    p->IsActive = true;
    room->AddSyncMapObject(p);
    return p;
  };
  Online(true);
  MoveAlongPathWithForceLerp* host = scene();
  const leveltest::Recording sent = RecordFrames(120);
  const rt::Vector3 end = host->transform()->position();
  // At 2 units/s from 0.2 s on, z comes to about 3.6 after 2 s, and y, pushed from 1 s on, to
  // about 2. The bounds leave a margin.
  ASSERT_GT(end.z, 2.5f);
  ASSERT_GT(end.y, 1.0f);

  Restart();
  Online(false);
  MoveAlongPathWithForceLerp* guest = scene();
  ReplayFrames(sent);
  // The client's body never moved by itself; it rides the host's batches (one every 0.1 s).
  EXPECT_TRUE(guest->GetComponent<rt::Rigidbody>()->isKinematic());
  // With both pushes the body moves at about 2.8 units/s, so up to 0.28 can lie between two
  // batches 0.1 s apart.
  EXPECT_LT(rt::Vector3::Distance(guest->transform()->position(), end), 0.35f);
}

TEST_F(CommandedMoversTest, AConstantMoverRunsInItsWindowOnItsClock) {
  struct Case {
    bool transformMode;
    bool local;
  };
  // The first flag chooses between moving the transform at speed and pushing the body with force;
  // the second chooses between the object's own up and the world direction +z.
  for (Case c : {Case{true, false}, Case{true, true}, Case{false, false}}) {
    auto* go = rt::GameObject::Create("mover");
    go->SetActive(false);
    auto* body = go->AddComponent<rt::Rigidbody>();
    body->SetUseGravity(false);
    auto* m = go->AddComponent<MapObjectMove>();
    m->isLogicOrPhysics = c.transformMode;
    m->isLocalOrWorld = c.local;
    m->worldDirectionVector3 = {0, 0, 1};
    m->eLocalMoveDirectionType = MoveDirectionType::Up;  // local up of an unturned object: +y
    m->startTime = 1;
    m->duration = 3;
    m->speed = 2;
    m->force = 1;  // velocity change per step: 50 units/s per second
    if (c.transformMode) body->SetIsKinematic(true);
    go->SetActive(true);
    Frames(60);
    EXPECT_EQ(go->transform()->position(), rt::Vector3::zero);
    Frames(60);
    // 2 s have passed, 1 s of them inside the window: 2 x 1 = 2 units by transform, or 50 steps x
    // 1 = 50 units/s by force.
    const rt::Vector3 p = go->transform()->position();
    if (c.transformMode) {
      const float along = c.local ? p.y : p.z;
      EXPECT_NEAR(along, 2, 0.05f);
    } else {
      EXPECT_NEAR(body->velocity().z, 50, 1.01f);
    }
    EXPECT_EQ(m->mSyncMapObjectType, int32_t(SyncMapObjectType::Lerp_Linear));
    Frames(120);  // past the end, on the physics clock
    const rt::Vector3 end = go->transform()->position();
    const rt::Vector3 v = body->velocity();
    // The window closed at 1 + 3 = 4 s. Without gravity, a pushed body then keeps its velocity,
    // and a moved transform keeps its place.
    Frames(30);
    if (c.transformMode)
      EXPECT_EQ(go->transform()->position(), end);
    else
      EXPECT_EQ(body->velocity(), v);
    Restart();
  }
}

TEST_F(CommandedMoversTest, AStoodOnPlatformDecidesThreeTenthsOfASecondAfterTheFirstTouch) {
  Online(true);
  auto* go = rt::GameObject::Create("lift");
  go->SetActive(false);
  auto* lift = go->AddComponent<MapObjectMoveWaypointByTrigger>();
  lift->id = 11;
  lift->waypointTransforms = {Waypoint(0, 0), Waypoint(3, 0)};
  lift->speeds = {1, 1.5f};
  go->SetActive(true);
  lift->IsActive = true;
  room->AddSyncMapObject(lift);

  auto* rigidbodies = rt::GameObject::Create("Rigidbodies");
  auto part = [&](int layer, rt::GameObject* parent) {
    auto* p = rt::GameObject::Create("part");
    p->SetLayer(layer);
    p->transform()->SetParent(parent->transform());
    return p->AddComponent<rt::BoxCollider>();
  };
  rt::Collider* leg = part(22, rigidbodies);
  rt::Collider* foot = part(23, rigidbodies);
  rt::Collider* crate = part(13, rigidbodies);
  // On a counted layer but under a parent with another name, so it must not count; the crate has
  // the right parent but the wrong layer.
  rt::Collider* stray = part(22, rt::GameObject::Create("Other"));

  // On and off within 0.3 s: the count is back at 0 and the host sends 0, once.
  lift->OnTriggerEnter(leg);
  lift->OnTriggerEnter(crate);
  lift->OnTriggerEnter(stray);
  Frames(6);
  lift->OnTriggerExit(leg);
  Frames(30);
  // Only the leg was counted in and out. Had the crate or the stray part counted too, the count
  // would not be back at 0.
  EXPECT_EQ(lift->triggerCount, 0);
  EXPECT_THAT(MapCommands({session->sent}), ElementsAre(MapCommand{11, 0}));
  EXPECT_EQ(go->transform()->position(), rt::Vector3::zero);

  // Standing on it: command 1 moves it 3 up at 1.5/s, then it sits exactly on the waypoint.
  lift->OnTriggerEnter(leg);
  lift->OnTriggerEnter(foot);
  // 17 frames are 0.283 s, just short of the 0.3 s wait, and 2 more make 0.317 s.
  Frames(17);
  EXPECT_EQ(MapCommands({session->sent}).size(), 1u);
  Frames(2);
  EXPECT_THAT(MapCommands({session->sent}), ElementsAre(MapCommand{11, 0}, MapCommand{11, 1}));
  Frames(60);
  EXPECT_NEAR(go->transform()->position().y, 1.5f, 0.05f);
  // The lift needs 3 / 1.5 = 2 s, or 120 frames; 130 have passed by now.
  Frames(70);
  EXPECT_EQ(go->transform()->position(), rt::Vector3(0, 3, 0));
  EXPECT_FALSE(lift->isCanMove);

  // A client's triggers count nothing.
  server->KickHost();
  lift->OnTriggerExit(leg);
  // Still 2, the leg and the foot from before, as the exit was not counted and no new wait began.
  EXPECT_EQ(lift->triggerCount, 2);
  EXPECT_FALSE(lift->isJudgeTrigger);
}

}  // namespace
