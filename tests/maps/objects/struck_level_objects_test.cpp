// Bullets meeting level objects: the shipped crate counts their blows, a damage taker passes them
// to the object's health, and a counted object breaking is pushed along the bullet's flight.
#include <gtest/gtest.h>

#include "app/resources/map_loader.h"
#include "combat/weapons/ballistic_collision_checker.h"
#include "combat/weapons/ballistic_simulater.h"
#include "maps/level/map_level_templates.h"
#include "maps/objects/common_health_handler.h"
#include "maps/objects/damage_taker.h"
#include "maps/objects/map_object_destructible.h"
#include "maps/objects/map_object_of_destructible.h"
#include "maps/objects/map_object_of_destructible_of_set_property_base.h"
#include "runtime/engine/template.h"
#include "runtime/engine/transform.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/rigidbody.h"
#include "tests/combat/weapons_fixture.h"

namespace {

using rt::Vector3;

class StruckLevelObjects : public weapontest::WeaponsTest {
 protected:
  // A bullet of 10 damage from (0, 2, 0) along +z, flown until it is spent.
  void Shoot() {
    auto* go = rt::GameObject::Create("Bullet");
    auto* sim = go->AddComponent<BallisticSimulater>();
    // At 90 units/s the 30 frames of flight cover up to 45 units, while the targets stand only 6
    // away.
    sim->_params.speed = 90;
    go->AddComponent<BallisticCollisionCheckerExtra>()->damage = 10;
    sim->Init(nullptr, {0, 2, 0}, {0, 0, 1});
    Frames(30);
  }
  static rt::GameObject* Placed(rt::GameObject* go, Vector3 at) {
    go->transform()->SetPosition(at);
    return go;
  }
};

TEST_F(StruckLevelObjects, BulletsBreakTheShippedCrateOnTheirThirdBlow) {
  // The component table is loaded before the template is asked for.
  ASSERT_TRUE(MapLevelTemplates::LoadComponentTable());
  rt::Prefab* tpl = MapLoader::ins()->LoadMapObjectById(1020);
  ASSERT_NE(tpl, nullptr);
  rt::GameObject* go = Placed(rt::Object::Instantiate(tpl), {0, 2, 6});
  auto* crate = go->GetComponent<MapObjectDestructible>();
  ASSERT_NE(crate, nullptr);
  int broken = 0;
  // The handler counts calls rather than setting a flag, so a crate that reported its breaking
  // twice would fail the test. It holds `broken` by reference.
  crate->AddDestroyEvent([&](MapObjectDestructible*) { ++broken; });
  Frames(2);
  Shoot();
  Shoot();
  // Each blow takes 1 from the count whatever the bullet's damage of 10: two blows leave 1 of 3,
  // and the third brings it to 0.
  EXPECT_EQ(crate->value, 1);
  EXPECT_EQ(broken, 0);
  Shoot();
  EXPECT_EQ(broken, 1);
  EXPECT_EQ(crate->value, 0);
}

TEST_F(StruckLevelObjects, ABulletOnADamageTakerTakesItsDamageFromTheObjectsHealth) {
  auto* go = rt::GameObject::Create("target");
  // Inactive until the collider, the health and the taker are all in place, so that they start
  // together.
  go->SetActive(false);
  go->transform()->SetPosition({0, 2, 6});
  go->AddComponent<rt::BoxCollider>()->SetSize({2, 1, 1});
  auto* health = go->AddComponent<CommonHealthHandler>();
  go->AddComponent<SyncableMapObject>();
  go->AddComponent<DamageTaker>();
  go->SetActive(true);
  Frames(2);
  Shoot();
  // The health starts at 6000. A drop of exactly 10 also shows that one bullet counts only once,
  // although the flight is run for 30 frames.
  EXPECT_EQ(health->hp, 6000 - 10);
  Shoot();
  EXPECT_EQ(health->hp, 6000 - 20);
}

TEST_F(StruckLevelObjects, ACountedObjectBrokenByABulletIsPushedAlongItsFlight) {
  auto* go = rt::GameObject::Create("panel");
  go->SetActive(false);
  go->transform()->SetPosition({0, 2, 6});
  go->AddComponent<rt::BoxCollider>()->SetSize({2, 1, 1});
  auto* body = go->AddComponent<rt::Rigidbody>();
  // Without gravity the bullet's push is all that moves the panel, so its velocity can be compared
  // with the impulse.
  body->SetUseGravity(false);
  body->SetMass(10);
  auto* panel = go->AddComponent<MapObjectOfDestructible>();
  // A limit of 10 HP equals the damage of one bullet, so a single shot breaks the panel.
  panel->mCalculateDatas = {{MapObjectOfDestructible::CalculateWay::HP, 10}};
  go->AddComponent<MapObjectOfDestructibleOfAddForce>();
  go->SetActive(true);
  Frames(2);
  Shoot();
  ASSERT_TRUE(panel->hasBeenDestroyed);
  EXPECT_EQ(panel->damage, 10);
  EXPECT_NEAR(panel->forwardVector3.z, 1, 1e-3f);
  // (0, 50 x 0 x 10, 50 x 1 x 10) as an impulse on a body of 10.
  EXPECT_NEAR(body->velocity().z, 500.0f / 10, 1.0f);
  // The upward part is scaled by the flight's y, which is 0 for a level shot.
  EXPECT_NEAR(body->velocity().y, 0, 1.0f);
}

}  // namespace
