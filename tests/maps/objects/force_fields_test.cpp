// Force fields, boosters and rigs: the gravity well's bands, the booster's angle bands, the joint
// chain, the synced copier and the torque and push components.
#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>

#include "characters/body/character_builder.h"
#include "characters/body/player_root_script.h"
#include "game/core/game_mgr.h"
#include "maps/objects/add_cube_to_scene.h"
#include "maps/objects/add_torque.h"
#include "maps/objects/apply_rigidbody_force.h"
#include "maps/objects/attach_configurable_joint.h"
#include "maps/objects/gravitation.h"
#include "maps/objects/translate_plane.h"
#include "runtime/engine/transform.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/joint.h"
#include "runtime/physics/physics.h"
#include "runtime/physics/rigidbody.h"
#include "tests/maps/level_object_fixture.h"

namespace {

using rt::Vector3;

// One fixed step per frame.
constexpr double kStep = 0.02;

class ForceFieldsTest : public leveltest::LevelObjectTest {
 protected:
  // A free, weightless ball on layer 11.
  static rt::Rigidbody* Ball(Vector3 at, int layer = 11) {
    auto* go = rt::GameObject::Create("Ball");
    go->SetLayer(layer);
    go->transform()->SetPosition(at);
    auto* body = go->AddComponent<rt::Rigidbody>();
    body->SetUseGravity(false);
    go->AddComponent<rt::SphereCollider>()->SetRadius(0.1f);
    return body;
  }
  static Gravitation* Well(std::vector<Gravitation::RangeAndForce> bands) {
    auto* go = rt::GameObject::Create("Well");
    auto* g = go->AddComponent<Gravitation>();
    g->mRangeAndForces = std::move(bands);
    return g;
  }
  // Steps until some ball moves; false when none does within `limit` steps.
  bool StepUntilPulled(const std::vector<rt::Rigidbody*>& balls, int limit = 100) {
    for (int i = 0; i < limit; ++i) {
      Frames(1, kStep);
      for (rt::Rigidbody* b : balls)
        if (b->velocity() != Vector3::zero) return true;
    }
    return false;
  }
};

TEST_F(ForceFieldsTest, AGravityWellPullsByTheInnermostBandStrictlyInsideItsRange) {
  Gravitation* well = Well({{6, 2}, {3, 8}});
  struct Case {
    float distance;
    float pull;  // 0: none
  };
  const Case cases[] = {{2, 8}, {2.99f, 8}, {3, 2}, {5, 2}, {6, 0}, {7, 0}};
  std::vector<rt::Rigidbody*> balls;
  // Around the well in the play plane, along the axes so that the distances are exact.
  const Vector3 dirs[] = {{0, 0, 1}, {0, 1, 0}, {0, 0, -1}, {0, -1, 0}};
  for (size_t i = 0; i < std::size(cases); ++i) balls.push_back(Ball(dirs[i % 4] * cases[i].distance));
  ASSERT_TRUE(StepUntilPulled(balls));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].distance);
    const Vector3 toward = -balls[i]->position().normalized();
    const Vector3 v = balls[i]->velocity();
    EXPECT_NEAR(v.magnitude(), cases[i].pull, 1e-4f);
    if (cases[i].pull > 0) {
      EXPECT_NEAR(Vector3::Dot(v.normalized(), toward), 1, 1e-4f);
    }
  }
  EXPECT_EQ(well->currentUnitHashSet.size(), 5u) << "the ball at 7 is beyond the search radius";
  // The default well: one band (3, 5).
  Gravitation* plain = rt::GameObject::Create("Default")->AddComponent<Gravitation>();
  ASSERT_EQ(plain->mRangeAndForces.size(), 1u);
  ASSERT_NE(plain->BandAt(2.99f * 2.99f), nullptr);
  EXPECT_EQ(plain->BandAt(2.99f * 2.99f)->force, 5);
  EXPECT_EQ(plain->BandAt(9), nullptr);
}

TEST_F(ForceFieldsTest, AGravityWellPullsInThePlaneOnlyAndKeepsItsLastFindsWhenASearchFindsNothing) {
  Gravitation* well = Well({{4, 1}});
  // Off the play plane in depth: the pull ignores the depth offset.
  rt::Rigidbody* ball = Ball({0.5f, 0, 2});
  ASSERT_TRUE(StepUntilPulled({ball}));
  EXPECT_FLOAT_EQ(ball->velocity().x, 0);
  EXPECT_NEAR(ball->velocity().z, -1, 1e-5f);
  // The well stops finding anything: the ball of the last search is still pulled, about six times
  // a second.
  well->searchUnitLayerMask = 0;
  ball->SetVelocity(Vector3::zero);
  ball->transform()->SetPosition({0, 0, 2});
  Frames(50, kStep);
  const float pulls = -ball->velocity().z;
  EXPECT_GE(pulls, 5);
  EXPECT_LE(pulls, 6.5f);
  // Once it is out of every band it is left alone.
  ball->SetVelocity(Vector3::zero);
  ball->transform()->SetPosition({0, 0, 20});
  Frames(50, kStep);
  EXPECT_EQ(ball->velocity(), Vector3::zero);
}

TEST_F(ForceFieldsTest, ABoosterPlanePushesByTheAngleOfTheContactNormal) {
  auto* go = rt::GameObject::Create("Booster");
  // Tilted 30 degrees in the play plane, so that its up has a depth-axis part.
  go->transform()->SetRotation(rt::Quaternion::Euler(30, 0, 0));
  auto* plane = go->AddComponent<TranslatePlane>();
  plane->force = 4;
  plane->dir = -1;
  const Vector3 up = go->transform()->up(), right = go->transform()->right();
  ASSERT_GT(up.z, 0.1f);
  // The normal at `deg` from up, turned in the play plane one way (+) or the other.
  const Vector3 side = Vector3::Cross(right, up).normalized();
  auto normal = [&](float deg, float turn) {
    const float r = deg * 3.14159265f / 180;
    return up * std::cos(r) + side * (turn * std::sin(r));
  };
  struct Case {
    float deg, turn;
    char axis;  // 'r' right, 'u' up, '0' none
    float sign;
  };
  // Up leans toward +z: a side normal turned one way points along +z (same side: against up),
  // turned the other way along -z (with up).
  const Case cases[] = {
      {180, 1, 'r', -1},   {170.5f, 1, 'r', -1}, {169.5f, 1, '0', 0}, {135, 1, '0', 0},    {100.5f, 1, '0', 0},
      {99.5f, 1, 'u', -1}, {95, 1, 'u', -1},     {85, -1, 'u', 1},    {80.5f, -1, 'u', 1}, {79.5f, 1, '0', 0},
      {45, -1, '0', 0},    {10.5f, 1, '0', 0},   {9.5f, 1, 'r', 1},   {0, 1, 'r', 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.deg << " degrees, turn " << c.turn);
    const Vector3 n = normal(c.deg, c.turn);
    const Vector3 push = plane->PushFor(n);
    if (c.axis == '0') {
      EXPECT_EQ(push, Vector3::zero);
    } else {
      // sign x force x dir along the axis.
      const Vector3 axis = c.axis == 'r' ? right : up;
      EXPECT_NEAR(Vector3::Distance(push, axis * (c.sign * 4 * -1)), 0, 1e-4f);
    }
  }
}

TEST_F(ForceFieldsTest, BoxesRestingOnBoostersAreCarriedAlongThem) {
  // Both boosters turned so that their forward runs along depth and their right along -z.
  auto booster = [](auto kind, float z) {
    auto* go = rt::GameObject::Create("Booster");
    go->transform()->SetPosition({0, 0, z});
    go->transform()->SetRotation(rt::Quaternion::Euler(0, 90, 0));
    go->AddComponent<rt::BoxCollider>()->SetSize({40, 1, 4});
    auto* b = go->AddComponent<typename decltype(kind)::type>();
    b->force = 10;
    return b;
  };
  auto box = [](float z) {
    auto* go = rt::GameObject::Create("Box");
    go->transform()->SetPosition({0, 1.0f, z});
    auto* body = go->AddComponent<rt::Rigidbody>();
    body->SetConstraints(rt::RigidbodyConstraints::FreezePositionX | rt::RigidbodyConstraints::FreezeRotation);
    go->AddComponent<rt::BoxCollider>();
    return body;
  };
  booster(std::type_identity<TranslatePlane>{}, -60);
  rt::Rigidbody* onPlane = box(-60);
  TranslateMesh* mesh = booster(std::type_identity<TranslateMesh>{}, 60);
  rt::Rigidbody* onMesh = box(60);
  Frames(50, kStep);
  // Pushes of 10, x3 for anything but a character, against a friction of about 6: the plane's
  // along -right (on its top), the mesh's against the right of its contact frame (the mesh's
  // forward with the contact normal as up).
  EXPECT_GT(onPlane->velocity().z, 10);
  EXPECT_GT(onPlane->position().z, -60 + 3);
  EXPECT_LT(onMesh->velocity().z, -10);
  rt::Ref<rt::GameObject> ghost = mesh->ghost.get();
  ASSERT_TRUE(ghost);
  EXPECT_EQ(ghost->name(), "GhostForNormalVerticle");
  rt::Object::Destroy(mesh);
  Frames(1, kStep);
  EXPECT_FALSE(ghost) << "the ghost goes with the booster";
}

TEST_F(ForceFieldsTest, AFighterIsPushedAsAWholeAndPulledByItsTorso) {
  ASSERT_TRUE(CharacterBuilder::ApplyPhysicsSettings());
  CharacterBuilder::BuildGround();
  auto fighter = [](float z, int layer) {
    CharacterBuilder::Spawn s;
    s.hipPosition = {0, 0.98f, z};
    s.layer = layer;
    s.luuid = layer;
    return CharacterBuilder::CreateCharacter(s);
  };
  // A well beside one fighter: its torso is the body pulled.
  PlayerRootScript* pulled = fighter(-20, 21);
  ASSERT_NE(pulled, nullptr);
  auto* well = Well({{3, 4}});
  well->transform()->SetPosition(pulled->rigTorso->position() + Vector3(0, 0, 2));
  const float start = pulled->rigTorso->position().z;
  Frames(40, kStep);  // a search at 0.5 s, pulls of 4 after it
  // The character is one unit, found by its root (the ground beneath is another, without a body).
  EXPECT_TRUE(well->currentUnitHashSet.count(pulled->gameObject()->GetInstanceID()));
  for (const auto& [id, body] : well->allUnitRigidbodyDictionary)
    EXPECT_TRUE(!body || body.get() == pulled->rigTorso.get()) << "its parts are not units of their own";
  EXPECT_GT(pulled->rigTorso->position().z - start, 0.3f);

  // A booster under another fighter pushes every body of it along +z.
  auto* go = rt::GameObject::Create("Booster");
  go->transform()->SetPosition({0, -0.45f, 20});
  go->transform()->SetRotation(rt::Quaternion::Euler(0, 90, 0));
  go->AddComponent<rt::BoxCollider>()->SetSize({8, 1, 4});
  go->AddComponent<TranslatePlane>()->force = 40;
  PlayerRootScript* carried = fighter(20, 22);
  ASSERT_NE(carried, nullptr);
  const float from = carried->rigTorso->position().z;
  Frames(40, kStep);
  EXPECT_GT(carried->rigTorso->position().z - from, 2);
  EXPECT_GT(carried->GetRigidbody(PlayerRigidbodiesRoot::H)->velocity().z, 0);
}

TEST_F(ForceFieldsTest, ARigLinksEachBodyToThePreviousOneFromItsStartIndex) {
  struct Case {
    int startIndex, length;
    std::vector<int> linked;  // bodies with a joint (each to the one before)
  };
  const Case cases[] = {
      {1, -1, {1, 2, 3}},
      {2, -1, {2, 3}},
      {1, 3, {1, 2}},
      {1, 9, {1, 2, 3}},
  };
  float z = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.startIndex << ", " << c.length);
    auto* root = rt::GameObject::Create("Rig");
    root->SetActive(false);
    root->transform()->SetPosition({0, 5, z += 10});
    std::vector<rt::Rigidbody*> bodies{root->AddComponent<rt::Rigidbody>()};
    bodies[0]->SetIsKinematic(true);
    for (int i = 1; i < 4; ++i) {
      auto* link = rt::GameObject::Create("Link");
      link->transform()->SetParent(root->transform(), false);
      link->transform()->SetLocalPosition({0, -float(i), 0});
      bodies.push_back(link->AddComponent<rt::Rigidbody>());
    }
    auto* rig = root->AddComponent<AttachConfigurableJoint>();
    rig->startIndex = c.startIndex;
    rig->length = c.length;
    rig->motion = rt::ConfigurableJointMotion::Locked;
    root->SetActive(true);
    Frames(1, kStep);
    std::vector<int> linked;
    for (int i = 0; i < 4; ++i) {
      auto* joint = bodies[size_t(i)]->GetComponent<rt::ConfigurableJoint>();
      if (!joint) continue;
      linked.push_back(i);
      EXPECT_EQ(joint->connectedBody(), bodies[size_t(i - 1)]);
      EXPECT_EQ(joint->angularZMotion(), rt::ConfigurableJointMotion::Locked);
      EXPECT_TRUE(std::isinf(joint->breakForce()));
    }
    EXPECT_EQ(linked, c.linked);
    EXPECT_EQ(rig->mConfigurableJoints.size(), c.linked.size());
  }
}

TEST_F(ForceFieldsTest, AFullRigHoldsItsChainAndOnlyTheHostBuildsIt) {
  auto build = [] {
    auto* root = rt::GameObject::Create("Rig");
    root->SetActive(false);
    root->AddComponent<rt::Rigidbody>()->SetIsKinematic(true);
    std::vector<rt::Rigidbody*> links;
    for (int i = 1; i < 4; ++i) {
      auto* link = rt::GameObject::Create("Link");
      link->transform()->SetParent(root->transform(), false);
      link->transform()->SetLocalPosition({0, -float(i), 0});
      links.push_back(link->AddComponent<rt::Rigidbody>());
    }
    root->AddComponent<AttachConfigurableJoint>();
    root->SetActive(true);
    return links;
  };
  std::vector<rt::Rigidbody*> links = build();
  Frames(120, kStep);
  // Locked joints keep the chain hanging where it was built.
  EXPECT_NEAR(links[0]->position().y, -1, 0.1f);
  EXPECT_NEAR(links[2]->position().y, -3, 0.1f);
  EXPECT_NE(links[2]->GetComponent<rt::ConfigurableJoint>(), nullptr);

  // The nudge: the first child up by 0.1 for the frame of the start, back on the next.
  auto* nudger = rt::GameObject::Create("Nudger");
  nudger->SetActive(false);
  auto* marker = rt::GameObject::Create("Marker");
  marker->transform()->SetParent(nudger->transform(), false);
  marker->transform()->SetLocalPosition({0, 2, 0});
  nudger->AddComponent<AttachConfigurableJoint>()->isAutomatic = true;
  nudger->SetActive(true);
  Frames(1, kStep);
  EXPECT_NEAR(marker->transform()->position().y, 2.1f, 1e-5f);
  Frames(1, kStep);
  EXPECT_NEAR(marker->transform()->position().y, 2, 1e-5f);

  Restart();
  Online(false);
  links = build();
  Frames(1, kStep);
  for (rt::Rigidbody* b : links) EXPECT_EQ(b->GetComponent<rt::ConfigurableJoint>(), nullptr);
}

class CopierTest : public ForceFieldsTest {
 protected:
  // The copier with two inactive templates under it, registered as synced level object 6.
  AddCubeToScene* Copier() {
    auto* go = rt::GameObject::Create("Copier");
    go->SetActive(false);
    auto* c = go->AddComponent<AddCubeToScene>();
    for (int i = 0; i < 2; ++i) {
      auto* tpl = rt::GameObject::Create("Cube");
      tpl->transform()->SetParent(go->transform(), false);
      tpl->transform()->SetPosition({0, 3, float(2 * i)});
      tpl->transform()->SetLocalScale({1, 2, float(1 + i)});
      tpl->transform()->SetRotation(rt::Quaternion::Euler(float(20 * i), 0, 0));
      tpl->SetActive(false);
      c->GameObjects.push_back(tpl);
    }
    go->SetActive(true);
    c->id = 6;
    c->IsActive = true;
    room->AddSyncMapObject(c);
    return c;
  }
  static std::vector<rt::GameObject*> Copies(AddCubeToScene* c) {
    std::vector<rt::GameObject*> out;
    for (int i = 0; i < c->transform()->childCount(); ++i)
      if (rt::GameObject* go = c->transform()->GetChild(i)->gameObject(); go->activeSelf()) out.push_back(go);
    return out;
  }
};

TEST_F(CopierTest, EveryTenSecondsOfStartedPlayEveryClientAddsOneSetOfCopiesAtTheHostsCommand) {
  Battle();
  Online(true);
  AddCubeToScene* copier = Copier();
  // Before the start of play its clock is held.
  const leveltest::Recording idle = RecordFrames(60 * 12);
  EXPECT_TRUE(leveltest::MapCommands(idle).empty());
  GameMgr::ins()->GameHasStartForMap(true);
  const leveltest::Recording sent = RecordFrames(60 * 25);
  const auto commands = leveltest::MapCommands(sent);
  ASSERT_EQ(commands.size(), 2u);
  for (const auto& c : commands) EXPECT_EQ(c, (leveltest::MapCommand{6, 1}));
  std::vector<rt::GameObject*> copies = Copies(copier);
  ASSERT_EQ(copies.size(), 4u);
  for (size_t i = 0; i < copies.size(); ++i) {
    const rt::Transform* tpl = copier->GameObjects[i % 2]->transform();
    EXPECT_EQ(copies[i]->transform()->position(), tpl->position());
    EXPECT_EQ(copies[i]->transform()->localScale(), tpl->localScale());
    EXPECT_NEAR(rt::Quaternion::Angle(copies[i]->transform()->rotation(), tpl->rotation()), 0, 0.01f);
  }
  // Any other command only restarts the clock.
  copier->CurrentTime = 5;
  copier->SyncMapCustomCmd(7);
  EXPECT_EQ(copier->CurrentTime, 0);
  EXPECT_EQ(Copies(copier).size(), 4u);

  Restart();
  Online(false);
  copier = Copier();
  GameMgr::ins()->GameHasStartForMap(true);
  ReplayFrames(sent);
  EXPECT_EQ(Copies(copier).size(), 4u);
  EXPECT_TRUE(leveltest::MapCommands({session->sent}).empty()) << "a client never commands";
}

TEST_F(ForceFieldsTest, TorqueAndPushComponentsActAtTheirOwnRates) {
  auto body = [](const char* name, Vector3 at = Vector3::zero) {
    auto* go = rt::GameObject::Create(name);
    go->transform()->SetPosition(at);
    auto* b = go->AddComponent<rt::Rigidbody>();
    b->SetUseGravity(false);
    b->SetAngularDrag(0);
    b->SetMaxAngularVelocity(1e6f);
    return b;
  };
  // Once more than 0.19 s passed (every 12th frame of 1/60 s), a velocity change along +z.
  rt::Rigidbody* pushed = body("Pushed");
  auto* push = pushed->gameObject()->AddComponent<ApplyRigidbodyForce>();
  push->force = 0.01f;
  push->AddForceInterval = 0.19f;
  // Every physics step, a torque as a velocity change about -x.
  rt::Rigidbody* spun = body("Spun", {0, 0, 10});
  auto* always = spun->gameObject()->AddComponent<AddTorqueAlways>();
  always->force = 0.001f;
  always->mode = rt::ForceMode::VelocityChange;
  // The same interval for a torque about -x.
  rt::Rigidbody* turned = body("Turned", {0, 0, -10});
  auto* torque = turned->gameObject()->AddComponent<AddTorque>();
  torque->force = 0.002f;
  torque->mode = rt::ForceMode::VelocityChange;
  torque->AddForceInterval = 0.19f;
  Frames(60);  // 1 s: 50 physics steps
  EXPECT_NEAR(spun->angularVelocity().x, -50 * 0.001f * 100, 1e-3f);
  // Pushes in frames 12, 24, 36, 48 and 60, the last one stepped in the frame after.
  Frames(2);
  EXPECT_NEAR(pushed->velocity().z, 5 * 0.01f * 100, 1e-4f);
  EXPECT_NEAR(turned->angularVelocity().x, -5 * 0.002f * 100, 1e-4f);

  // One-shot launches at start: which bodies each one reaches.
  auto* top = body("Top", {0, 0, 20});
  auto* mid = body("Mid", {0, 0, 20});
  auto* low = body("Low", {0, 0, 20});
  mid->transform()->SetParent(top->transform(), true);
  low->transform()->SetParent(mid->transform(), true);
  // The full search lists the launcher's own body three times (own, parents, children).
  auto reached = [&](auto* launcher, float ownSpeed) {
    Frames(2);
    std::vector<bool> out{top->velocity() != Vector3::zero, mid->velocity() != Vector3::zero,
                          low->velocity() != Vector3::zero};
    EXPECT_NEAR(mid->velocity().magnitude(), ownSpeed, 1e-3f) << "the launcher's own body";
    for (rt::Rigidbody* b : {top, mid, low}) b->SetVelocity(Vector3::zero);
    rt::Object::DestroyImmediate(launcher);
    return out;
  };
  EXPECT_EQ(reached(mid->gameObject()->AddComponent<ApplyRigidbodyForceDownword>(), 40),
            (std::vector<bool>{false, true, true}));
  EXPECT_EQ(reached(mid->gameObject()->AddComponent<ApplyRigidbodyForceUpward>(), 40),
            (std::vector<bool>{true, true, false}));
  EXPECT_EQ(reached(mid->gameObject()->AddComponent<ApplyRigidbodyForceFully>(), 120),
            (std::vector<bool>{true, true, true}));
}

TEST_F(ForceFieldsTest, AHostOnlyTurnerWaitsThreeSecondsAndClientsNeverTurnIt) {
  auto turner = [](bool needHost) {
    auto* go = rt::GameObject::Create("Turner");
    go->transform()->SetRotation(rt::Quaternion::Euler(0, 0, 30));
    auto* r = go->AddComponent<AddTransformRotation>();
    r->speed = 10;
    r->NeedHost = needHost;
    return r;
  };
  AddTransformRotation* free = turner(false);
  AddTransformRotation* hosted = turner(true);
  Frames(60);  // 50 steps of 0.02 s
  EXPECT_NEAR(free->ro, 30 + 10, 1e-3f);
  EXPECT_NEAR(rt::Quaternion::Angle(free->transform()->rotation(), rt::Quaternion::Euler(0, 270, free->ro)), 0, 0.01f);
  EXPECT_FALSE(hosted->canMove);
  EXPECT_NEAR(hosted->ro, 30, 1e-4f);
  Frames(60 * 3);
  EXPECT_TRUE(hosted->canMove);
  EXPECT_NEAR(hosted->ro, 30 + 10, 0.25f) << "turning from 3 s on";

  Restart();
  Online(false);
  AddTransformRotation* client = turner(true);
  Frames(60 * 5);
  EXPECT_FALSE(client->canMove);
  EXPECT_NEAR(client->ro, 30, 1e-4f);
}

}  // namespace
