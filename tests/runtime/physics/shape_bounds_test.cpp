// The bound update's boxes must be Bullet's to the bit: they decide when tree volumes are rebuilt
// and so which pairs are found, in which order.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "runtime/physics/shape_bounds.h"

namespace physicstest {
namespace {

using rt::physics_detail::ObjectBounds;
using rt::physics_detail::ShapeBounds;

// Compares the raw bytes of the whole vector, w included: 0 and -0 count as different, and a NaN
// equals only a NaN of the same bits.
bool SameBits(const btVector3& a, const btVector3& b) {
  return std::memcmp(a.m_floats, b.m_floats, sizeof(a.m_floats)) == 0;
}

// std::to_string gives six decimals, so boxes that differ only in their last bits can print alike
// in a failure message.
std::string Show(const btVector3& v) {
  return std::to_string(v.x()) + " " + std::to_string(v.y()) + " " + std::to_string(v.z()) + " " +
         std::to_string(v.w());
}

struct Shapes {
  std::vector<std::unique_ptr<btCollisionShape>> all;
  // The compound keeps bare pointers to its children and doesn't own them, so both live here as
  // members for as long as the shapes are used.
  btBoxShape child{btVector3(0.2f, 0.3f, 0.1f)};
  btSphereShape childSphere{0.25f};
  Shapes() {
    all.push_back(std::make_unique<btCapsuleShape>(0.15f, 0.6f));
    all.push_back(std::make_unique<btCapsuleShapeX>(0.1f, 0.9f));
    all.push_back(std::make_unique<btCapsuleShapeZ>(0.3f, 0.2f));
    all.push_back(std::make_unique<btSphereShape>(0.35f));
    all.push_back(std::make_unique<btBoxShape>(btVector3(0.5f, 0.05f, 1.5f)));
    auto box = std::make_unique<btBoxShape>(btVector3(0.2f, 0.4f, 0.3f));
    // Bullet keeps the box's outer size when the margin changes and shrinks the core instead: half
    // extents 0.2, 0.4, 0.3 become 0.195, 0.395, 0.295 plus 0.005.
    box->setMargin(0.005f);
    all.push_back(std::move(box));
    auto compound = std::make_unique<btCompoundShape>(false);
    // The turned child and the offsets put the middle of the compound's box away from its origin,
    // so the pose's rotation moves the box's centre too.
    compound->addChildShape(btTransform(btQuaternion(0.3f, 0.1f, 0.2f), btVector3(0.4f, 0, 0)), &child);
    compound->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(-0.2f, 0.3f, 0)), &childSphere);
    all.push_back(std::move(compound));
    // Packed triples, hence the explicit stride of three scalars below; the default is that of a
    // btVector3, which has four. The last point lies outside the plane through the three axis
    // points (1.8 against 0.8 for x + y + z), so it is a corner of the hull.
    const btScalar points[] = {0, 0, 0, 0.8f, 0, 0, 0, 0.8f, 0, 0, 0, 0.8f, 0.6f, 0.6f, 0.6f};
    all.push_back(std::make_unique<btConvexHullShape>(points, 5, int(3 * sizeof(btScalar))));
  }
};

btTransform RandomPose(std::mt19937& rng, float reach) {
  std::uniform_real_distribution<float> u(-1, 1);
  // w falls between 0.5 and 2.5, so the length is never near zero and normalising is well defined.
  btQuaternion q(u(rng), u(rng), u(rng), u(rng) + 1.5f);
  q.normalize();
  return btTransform(q, btVector3(reach * u(rng), reach * u(rng), reach * u(rng)));
}

TEST(ShapeBoundsTest, EveryShapeBoxesToTheBitsOfItsOwnGetAabb) {
  Shapes shapes;
  std::mt19937 rng(5);
  for (const auto& shape : shapes.all) {
    SCOPED_TRACE(shape->getName());
    for (int i = 0; i < 500; ++i) {
      // Even rounds go far out, odd ones stay near. Around 4000 neighbouring floats are about
      // 0.00024 apart, so a sum taken in another order readily shows in the last bits.
      const btTransform t = RandomPose(rng, i % 2 ? 3.f : 4000.f);
      btVector3 wantMin, wantMax, gotMin(7, 7, 7), gotMax(7, 7, 7);
      shape->getAabb(t, wantMin, wantMax);
      ShapeBounds(shape.get(), t, gotMin, gotMax);
      ASSERT_TRUE(SameBits(wantMin, gotMin) && SameBits(wantMax, gotMax))
          << "pose " << i << ": min " << Show(gotMin) << " vs " << Show(wantMin) << ", max " << Show(gotMax) << " vs "
          << Show(wantMax);
    }
  }
}

// Against Bullet's own update of one object, read back from its broad-phase proxy: static
// objects, resting and moving bodies (predicted pose the same bits as the pose, or ahead of it),
// kinematic ones, with and without continuous collision.
TEST(ShapeBoundsTest, ObjectBoxesAreThoseBulletsUpdateGivesTheBroadPhase) {
  Shapes shapes;
  // The world holds pointers to the three objects declared before it, so it must be destroyed
  // first, as this order ensures.
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btCollisionWorld world(&dispatcher, &broadphase, &config);
  std::mt19937 rng(11);
  enum Kind { Static, Resting, Moving, Kinematic };
  for (bool continuous : {true, false}) {
    world.getDispatchInfo().m_useContinuous = continuous;
    for (Kind kind : {Static, Resting, Moving, Kinematic})
      for (const auto& shape : shapes.all) {
        SCOPED_TRACE(std::string(shape->getName()) + " kind " + std::to_string(kind) +
                     (continuous ? " continuous" : ""));
        std::unique_ptr<btCollisionObject> co;
        if (kind == Static) {
          co = std::make_unique<btCollisionObject>();
          co->setCollisionShape(shape.get());
        } else {
          // Zero mass makes Bullet flag the body static as well; the kinematic flag is added to
          // that one.
          auto rb = std::make_unique<btRigidBody>(kind == Kinematic ? 0.f : 1.f, nullptr, shape.get());
          if (kind == Kinematic)
            rb->setCollisionFlags(rb->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
          co = std::move(rb);
        }
        // Adding the object creates the proxy that is read back below.
        world.addCollisionObject(co.get());
        for (int i = 0; i < 50; ++i) {
          const btTransform t = RandomPose(rng, 5.f);
          co->setWorldTransform(t);
          // For static and kinematic objects the unrelated predicted pose must leave the box
          // alone; for a moving body it widens the box, but only with continuous collision on.
          co->setInterpolationWorldTransform(kind == Resting ? t : RandomPose(rng, 5.f));
          btVector3 mn, mx;
          // Asked before Bullet's update, while the proxy still holds the box of an earlier pose.
          ASSERT_TRUE(ObjectBounds(co.get(), continuous, mn, mx));
          world.updateSingleAabb(co.get());
          // The proxy keeps the exact box, whereas the tree's leaf volumes may be enlarged by a
          // margin.
          const btBroadphaseProxy* proxy = co->getBroadphaseHandle();
          ASSERT_TRUE(SameBits(proxy->m_aabbMin, mn) && SameBits(proxy->m_aabbMax, mx))
              << "pose " << i << ": min " << Show(mn) << " vs " << Show(proxy->m_aabbMin) << ", max " << Show(mx)
              << " vs " << Show(proxy->m_aabbMax);
        }
        // The object is destroyed at the end of this round and the world holds only a pointer to
        // it.
        world.removeCollisionObject(co.get());
      }
  }
  // A body flung absurdly far is left to Bullet's update, which disables it.
  btRigidBody body(1.f, nullptr, shapes.all[0].get());
  world.addCollisionObject(&body);
  // The pose stays at the origin, so the box over both poses is about 3e6 long: 9e12 squared, past
  // the 1e12 at which Bullet's update gives up on a body.
  body.setInterpolationWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(3e6f, 0, 0)));
  world.getDispatchInfo().m_useContinuous = true;
  btVector3 mn, mx;
  EXPECT_FALSE(ObjectBounds(&body, true, mn, mx));
  world.removeCollisionObject(&body);
}

}  // namespace
}  // namespace physicstest
