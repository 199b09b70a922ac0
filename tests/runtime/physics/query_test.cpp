#include <array>

#include "runtime/math/random.h"

#include "tests/runtime/physics/physics_fixture.h"

namespace physicstest {
using namespace rt;

namespace {
std::string Str(const Vector3& v) {
  return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

// Three unit boxes on the z axis at z = 2, 4, 6, on layers 0, 8 and 0; the middle one is a trigger
// when asked.
std::array<GameObject*, 3> Row(bool middleTrigger) {
  std::array<GameObject*, 3> r{};
  for (int i = 0; i < 3; ++i)
    r[size_t(i)] = PhysicsTest::Box("B" + std::to_string(i), {0, 0, 2.f + 2 * i}, {1, 1, 1}, false);
  r[1]->SetLayer(8);
  r[1]->GetComponent<Collider>()->SetIsTrigger(middleTrigger);
  return r;
}
}  // namespace

TEST_F(PhysicsTest, RaycastHonoursMaskAndTriggerRule) {
  auto row = Row(true);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, Vector3::forward, hit));
  EXPECT_EQ(hit.collider->gameObject(), row[0]);
  EXPECT_NEAR(hit.distance, 1.5f, 1e-4f);
  EXPECT_NEAR(hit.point.z, 1.5f, 1e-4f);
  EXPECT_NEAR(hit.normal.z, -1, 1e-4f);
  EXPECT_EQ(hit.rigidbody, nullptr);
  EXPECT_EQ(hit.transform, row[0]->transform());

  // From between the first and second: the default rule hits the trigger, Ignore skips it.
  ASSERT_TRUE(Physics::Raycast({0, 0, 3}, Vector3::forward, hit));
  EXPECT_EQ(hit.collider->gameObject(), row[1]);
  ASSERT_TRUE(Physics::Raycast({0, 0, 3}, Vector3::forward, hit, Physics::kInfinity, Physics::DefaultRaycastLayers,
                               QueryTriggerInteraction::Ignore));
  EXPECT_EQ(hit.collider->gameObject(), row[2]);
  // A mask without layer 8 skips the middle one whatever the rule.
  ASSERT_TRUE(Physics::Raycast({0, 0, 3}, Vector3::forward, hit, Physics::kInfinity, ~(1 << 8),
                               QueryTriggerInteraction::Collide));
  EXPECT_EQ(hit.collider->gameObject(), row[2]);
  // Layer 2 is left out by default.
  row[0]->SetLayer(2);
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, Vector3::forward, hit));
  EXPECT_EQ(hit.collider->gameObject(), row[1]);
  // Distance limit.
  EXPECT_FALSE(Physics::Raycast({0, 0, 3}, Vector3::forward, 0.4f));
}

TEST_F(PhysicsTest, RaycastAllReturnsEveryColliderNearestFirst) {
  auto row = Row(false);
  auto hits = Physics::RaycastAll({0, 0, 0}, Vector3::forward, 100, Physics::AllLayers);
  ASSERT_EQ(hits.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(hits[size_t(i)].collider->gameObject(), row[size_t(i)]);
    EXPECT_NEAR(hits[size_t(i)].distance, 1.5f + 2 * i, 1e-4f);
  }
}

TEST_F(PhysicsTest, RaycastNonAllocWritesOnlyFirstEntries) {
  Row(false);
  std::array<RaycastHit, 5> buf{};
  buf[2].distance = 77;
  buf[4].distance = 99;
  int n = Physics::RaycastNonAlloc(Ray({0, 0, 0}, Vector3::forward), std::span(buf).first(2), 100, Physics::AllLayers);
  EXPECT_EQ(n, 2);
  EXPECT_NEAR(buf[1].distance, 3.5f, 1e-4f);
  EXPECT_EQ(buf[2].distance, 77);
  n = Physics::RaycastNonAlloc(Ray({0, 0, 0}, Vector3::forward), buf, 100, Physics::AllLayers);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(buf[4].distance, 99);
}

TEST_F(PhysicsTest, RayFromInsideMissesWhileCastsFromInsideReportDistanceZero) {
  auto row = Row(false);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 2}, Vector3::forward, hit));
  EXPECT_EQ(hit.collider->gameObject(), row[1]);

  auto hits = Physics::SphereCastAll({0, 0, 2}, 0.2f, Vector3::forward, 100, Physics::AllLayers);
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].collider->gameObject(), row[0]);
  EXPECT_EQ(hits[0].distance, 0.f);
  EXPECT_EQ(hits[0].point, Vector3::zero);
  EXPECT_NEAR(hits[1].distance, 4 - 0.5f - 0.2f - 2, 2e-3f);

  // A zero-thickness box sweeps at its true size.
  ASSERT_TRUE(Physics::BoxCast({0, 0, 0}, {0.3f, 0.3f, 0}, Vector3::forward, hit));
  EXPECT_EQ(hit.collider->gameObject(), row[0]);
  EXPECT_NEAR(hit.distance, 1.5f, 2e-3f);
  // It passes just beside a box a margin would make it touch.
  EXPECT_FALSE(Physics::BoxCast({0.802f, 0, 0}, {0.3f, 0.3f, 0}, Vector3::forward, hit));
}

TEST_F(PhysicsTest, OverlapsAndClosestPoint) {
  auto row = Row(true);
  auto found = Physics::OverlapSphere({0, 0, 3}, 1.2f);
  ASSERT_EQ(found.size(), 2u);  // the first and the trigger
  EXPECT_EQ(found[0]->gameObject(), row[0]);
  EXPECT_EQ(found[1]->gameObject(), row[1]);
  found = Physics::OverlapSphere({0, 0, 3}, 1.2f, Physics::AllLayers, QueryTriggerInteraction::Ignore);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_TRUE(Physics::CheckBox({0, 0, 6}, {0.1f, 0.1f, 0.1f}));
  EXPECT_FALSE(Physics::CheckBox({0, 0, 5}, {0.1f, 0.1f, 0.4f}));
  auto boxes = Physics::OverlapBox({0, 0, 5}, {0.1f, 0.1f, 0.55f});
  ASSERT_EQ(boxes.size(), 2u);

  Collider* c = row[0]->GetComponent<Collider>();
  EXPECT_EQ(Physics::ClosestPoint({0, 3, 2}, c, {0, 0, 2}, Quaternion::identity), Vector3(0, 0.5f, 2));
  EXPECT_EQ(Physics::ClosestPoint({0.1f, 0, 2}, c, {0, 0, 2}, Quaternion::identity), Vector3(0.1f, 0, 2));
  // Turned 90 degrees about y at another place.
  auto* cap = GameObject::Create("Cap");
  auto* cc = cap->AddComponent<CapsuleCollider>();
  cc->SetHeight(3);
  cc->SetRadius(0.5f);
  cc->SetDirection(2);
  Vector3 p = Physics::ClosestPoint({5, 0, 10}, cc, {0, 0, 10}, Quaternion::Euler(0, 90, 0));
  EXPECT_NEAR(p.x, 1.5f, 1e-4f);
  EXPECT_NEAR(p.z, 10, 1e-4f);
}

TEST_F(PhysicsTest, DebugShapesListEveryColliderWithWorldPose) {
  auto* a = Box("A", {1, 2, 3}, {1, 2, 3}, true);
  a->GetComponent<BoxCollider>()->SetCenter({0, 1, 0});
  a->transform()->SetRotation(Quaternion::Euler(0, 90, 0));
  auto* s = GameObject::Create("S");
  s->AddComponent<SphereCollider>()->SetRadius(2);
  std::vector<PhysicsDebugShape> shapes;
  Physics::GetDebugShapes(shapes);
  ASSERT_EQ(shapes.size(), 2u);
  EXPECT_EQ(shapes[0].kind, PhysicsDebugShape::Kind::Box);
  EXPECT_EQ(shapes[0].position, Vector3(1, 3, 3));
  EXPECT_EQ(shapes[0].size, Vector3(1, 2, 3));
  EXPECT_EQ(shapes[1].kind, PhysicsDebugShape::Kind::Sphere);
  EXPECT_EQ(shapes[1].size.x, 2.f);
}

TEST_F(PhysicsTest, CheckBoundsHonoursMaskTriggerRuleAndReach) {
  auto row = Row(true);
  row[2]->SetLayer(2);
  struct Case {
    Vector3 center, size;
    int mask;
    QueryTriggerInteraction q;
    bool expected;
  };
  const Case cases[] = {
      {{0, 0, 2}, {0.1f, 0.1f, 0.1f}, Physics::DefaultRaycastLayers, QueryTriggerInteraction::UseGlobal, true},
      {{0, 0, 1.45f},
       {0.2f, 0.2f, 0.2f},
       Physics::DefaultRaycastLayers,
       QueryTriggerInteraction::UseGlobal,
       true},  // meets a face
      {{0, 0, 1.3f},
       {0.1f, 0.1f, 0.1f},
       Physics::DefaultRaycastLayers,
       QueryTriggerInteraction::UseGlobal,
       false},                                                                              // short of it
      {{0, 2, 2}, {1, 1, 1}, Physics::AllLayers, QueryTriggerInteraction::Collide, false},  // above the row
      {{0, 0, 10}, {1, 1, 1}, Physics::AllLayers, QueryTriggerInteraction::Collide, false},
      {{0, 0, 4},
       {0.1f, 0.1f, 0.1f},
       Physics::DefaultRaycastLayers,
       QueryTriggerInteraction::UseGlobal,
       true},  // the trigger
      {{0, 0, 4}, {0.1f, 0.1f, 0.1f}, Physics::DefaultRaycastLayers, QueryTriggerInteraction::Ignore, false},
      {{0, 0, 4}, {0.1f, 0.1f, 0.1f}, ~(1 << 8), QueryTriggerInteraction::Collide, false},
      {{0, 0, 6},
       {0.1f, 0.1f, 0.1f},
       Physics::DefaultRaycastLayers,
       QueryTriggerInteraction::UseGlobal,
       false},  // layer 2
      {{0, 0, 6}, {0.1f, 0.1f, 0.1f}, Physics::AllLayers, QueryTriggerInteraction::UseGlobal, true},
      {{0, 0, 4}, {1, 1, 9}, 1 << 2, QueryTriggerInteraction::Ignore, true},  // reaches the last one
  };
  for (const Case& c : cases)
    EXPECT_EQ(Physics::CheckBounds(Bounds(c.center, c.size), c.mask, c.q), c.expected)
        << Str(c.center) << " size " << Str(c.size) << " mask " << c.mask << " rule " << int(c.q);
}

// Short rays, whose box is looked at before the tree walk: flat boxes along an axis, rays just
// reaching or just short of a face, the mask and the trigger rule still decide.
TEST_F(PhysicsTest, ShortRaysHitWhatTheyReachAndNothingShortOfIt) {
  auto row = Row(true);
  struct Case {
    const char* name;
    Vector3 from, dir;
    float len;
    int mask;
    QueryTriggerInteraction q;
    int expected;  // index in the row, -1 for no hit
    float distance;
  };
  const auto C = QueryTriggerInteraction::Collide, I = QueryTriggerInteraction::Ignore;
  const int all = Physics::AllLayers, no8 = Physics::AllLayers & ~(1 << 8);
  const Case cases[] = {
      {"along z into the first face", {0, 0, 0}, Vector3::forward, 1.6f, all, C, 0, 1.5f},
      {"just reaching the face", {0, 0, 0}, Vector3::forward, 1.5005f, all, C, 0, 1.5f},
      {"just short of the face", {0, 0, 0}, Vector3::forward, 1.45f, all, C, -1, 0},
      {"along x through the first box", {-1, 0.45f, 2}, Vector3::right, 3, all, C, 0, 0.5f},
      {"down onto the trigger", {0, 3, 4}, Vector3::down, 2.7f, all, C, 1, 2.5f},
      {"down past the ignored trigger", {0, 3, 4}, Vector3::down, 2.7f, all, I, -1, 0},
      {"the masked middle skipped", {0, 0, 3}, Vector3::forward, 3, no8, C, 2, 2.5f},
      {"backwards into the last box", {0, 0, 8}, Vector3::back, 1.6f, all, C, 2, 1.5f},
      {"above everything", {0, 0.6f, 0}, Vector3::forward, 7, all, C, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RaycastHit hit;
    const bool found = Physics::Raycast(c.from, c.dir, hit, c.len, c.mask, c.q);
    ASSERT_EQ(found, c.expected >= 0);
    if (!found) continue;
    EXPECT_EQ(hit.collider->gameObject(), row[size_t(c.expected)]);
    EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
    // The same ray made long (no box look) agrees.
    RaycastHit far;
    ASSERT_TRUE(Physics::Raycast(c.from, c.dir, far, 1000, c.mask, c.q));
    EXPECT_EQ(far.collider, hit.collider);
    EXPECT_FLOAT_EQ(far.distance, hit.distance);
  }
}

// Whenever the bounds of a query's whole reach meet no collider, the query finds nothing: random
// rays and sphere casts around a row of boxes and a turned capsule, both answers seen many times.
TEST_F(PhysicsTest, QueriesFindNothingWhereCheckBoundsSaysNothingIsNear) {
  Row(true);
  auto* cap = GameObject::Create("Cap");
  cap->transform()->SetPosition({0, 1.5f, 5});
  cap->transform()->SetRotation(Quaternion::Euler(40, 0, 30));
  auto* cc = cap->AddComponent<CapsuleCollider>();
  cc->SetHeight(2);
  cc->SetRadius(0.3f);
  Random::InitState(7);
  int skipped = 0, hitAfterCheck = 0;
  for (int i = 0; i < 600; ++i) {
    const Vector3 from(Random::Range(-1.5f, 1.5f), Random::Range(-1.5f, 3.f), Random::Range(0.f, 8.f));
    const Vector3 dir = Random::onUnitSphere();
    const float len = Random::Range(0.05f, 2.5f), radius = Random::Range(0.f, 0.5f);
    const QueryTriggerInteraction q = i % 2 ? QueryTriggerInteraction::Ignore : QueryTriggerInteraction::Collide;
    const Vector3 half(std::fabs(dir.x) * len + radius, std::fabs(dir.y) * len + radius,
                       std::fabs(dir.z) * len + radius);
    const bool near = Physics::CheckBounds(Bounds(from, 2 * half), Physics::AllLayers, q);
    const size_t found = Physics::RaycastAll(from, dir, len, Physics::AllLayers, q).size() +
                         Physics::RaycastAll(from, -dir, len, Physics::AllLayers, q).size() +
                         Physics::SphereCastAll(from, radius, dir, len, Physics::AllLayers, q).size() +
                         Physics::OverlapSphere(from, radius, Physics::AllLayers, q).size();
    if (!near) {
      EXPECT_EQ(found, 0u) << "from " << Str(from) << " dir " << Str(dir) << " len " << len << " radius " << radius;
      ++skipped;
    } else if (found > 0) {
      ++hitAfterCheck;
    }
  }
  EXPECT_GT(skipped, 100);
  EXPECT_GT(hitAfterCheck, 100);
}

// A body's parts are tested one by one: a cast starting inside one part still meets the next.
TEST_F(PhysicsTest, CastsFromInsideOnePartOfABodyStillHitItsOtherParts) {
  auto* body = GameObject::Create("Body");
  body->AddComponent<Rigidbody>()->SetIsKinematic(true);
  std::array<Collider*, 3> parts{};
  for (int i = 0; i < 3; ++i) {
    auto* part = GameObject::Create("Part" + std::to_string(i));
    part->transform()->SetParent(body->transform());
    part->transform()->SetPosition({0, 0, 2.f + 3 * i});
    parts[size_t(i)] = part->AddComponent<BoxCollider>();
  }
  parts[2]->gameObject()->SetLayer(8);
  const Vector3 from(0, 0, 2);
  auto spheres = Physics::SphereCastAll(from, 0.2f, Vector3::forward, 100, Physics::AllLayers);
  ASSERT_EQ(spheres.size(), 3u);
  EXPECT_EQ(spheres[0].collider, parts[0]);
  EXPECT_EQ(spheres[0].distance, 0.f);
  EXPECT_EQ(spheres[1].collider, parts[1]);
  EXPECT_NEAR(spheres[1].distance, 5 - 0.5f - 0.2f - 2, 2e-3f);
  EXPECT_EQ(spheres[2].collider, parts[2]);
  // Without the far part's layer: the part the cast starts in, then the middle one.
  auto boxes = Physics::BoxCastAll(from, {0.2f, 0.2f, 0.2f}, Vector3::forward, Quaternion::identity, 100, ~(1 << 8));
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].collider, parts[0]);
  EXPECT_EQ(boxes[0].distance, 0.f);
  EXPECT_EQ(boxes[1].collider, parts[1]);
  EXPECT_NEAR(boxes[1].distance, 5 - 0.5f - 0.2f - 2, 2e-3f);
  // Started inside both parts that pass the mask: nothing of the body lies ahead.
  auto inside =
      Physics::BoxCastAll({0, 0, 3.5f}, {0.2f, 0.2f, 1.2f}, Vector3::forward, Quaternion::identity, 100, ~(1 << 8));
  ASSERT_EQ(inside.size(), 2u);
  EXPECT_EQ(inside[0].distance, 0.f);
  EXPECT_EQ(inside[1].distance, 0.f);
}

// A sphere cast whose end just reaches a face still hits it, and one stopping short does not.
TEST_F(PhysicsTest, SphereCastEndingAtAFaceHits) {
  auto row = Row(false);
  RaycastHit hit;
  for (float radius : {0.f, 0.1f, 0.4f}) {
    ASSERT_TRUE(Physics::SphereCast({0, 0, 0}, radius, Vector3::forward, hit, 1.5f - radius + 2e-3f)) << radius;
    EXPECT_EQ(hit.collider->gameObject(), row[0]);
    EXPECT_FALSE(Physics::SphereCast({0, 0, 0}, radius, Vector3::forward, hit, 1.5f - radius - 0.05f)) << radius;
  }
}

// A ray straight down onto a floor far longer than the ray meets it at its true distance, wherever
// it starts over the floor: on a 400 m floor, iterated convex ray casts gave up without a hit for
// some of these starts (a bot's ground check 7 m ahead then saw a cliff on flat ground).
TEST_F(PhysicsTest, RaysOntoAFloorFarLongerThanTheRayAlwaysMeetIt) {
  GameObject* floor = Box("Floor", {0, -0.5f, 0}, {20, 1, 400}, false);
  GameObject* ball = GameObject::Create("Ball");
  ball->transform()->SetPosition({0, 2, 150});
  ball->AddComponent<SphereCollider>()->SetRadius(60);
  struct Case {
    Vector3 from;
    Vector3 dir;
    float len;
    GameObject* expected;
    float distance;
  };
  const Case cases[] = {
      {{0, 0.54f, 2.5f}, Vector3::down, 20, floor, 0.54f},
      {{0, 0.54f, 6.5f}, Vector3::down, 20, floor, 0.54f},
      {{0, 0.665f, -6.962f}, Vector3::down, 20, floor, 0.665f},
      {{3, 0.05f, -190}, Vector3::down, 20, floor, 0.05f},
      {{-9, 19, 60}, Vector3::down, 20, floor, 19},
      {{0, 5, -120}, Vector3::down, 1000, floor, 5},
      {{0, 0.3f, -199}, Vector3::forward, 20, nullptr, 0},
      {{0, 0.5f, 0}, Vector3::forward, 100, ball, 150 - 59.98125f},
      {{0, 2, 0}, Vector3::forward, 20, nullptr, 0},
      {{25, -0.2f, 40}, Vector3::left, 20, floor, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Str(c.from) + " along " + Str(c.dir));
    std::array<RaycastHit, 4> hits{};
    const int n = Physics::RaycastNonAlloc(c.from, c.dir, hits, c.len, Physics::AllLayers);
    ASSERT_EQ(n > 0, c.expected != nullptr);
    if (!c.expected) continue;
    EXPECT_EQ(hits[0].collider->gameObject(), c.expected);
    EXPECT_NEAR(hits[0].distance, c.distance, 1e-3f);
    EXPECT_NEAR(Vector3::Dot(hits[0].normal, c.dir), -1, 0.01f);
    // The collider's own ray test agrees.
    RaycastHit own;
    ASSERT_TRUE(c.expected->GetComponent<Collider>()->Raycast(Ray(c.from, c.dir), own, c.len));
    EXPECT_NEAR(own.distance, c.distance, 1e-3f);
  }
}

}  // namespace physicstest
