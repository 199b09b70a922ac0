// Spawned objects leave the level at the arena's walls: the watcher takes the walls by where they
// stand, checks an object by its bodies (by its root when it has none) against each wall's inner
// face widened by its margins, and unregisters the object's synced parts before removing it. And
// the custom-property records of editor pieces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/game_mgr.h"
#include "maps/level/auto_destroy_map_object_spawn.h"
#include "maps/level/customer_property.h"
#include "maps/level/map_level_templates.h"
#include "net/battle/multi_player_mgr.h"
#include "net/battle/syncable_map_object.h"
#include "net/battle/syncable_object.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/physics/rigidbody.h"
#include "tests/runtime/engine/engine_fixture.h"

namespace {

class LevelCleanupTest : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(MapLevelTemplates::LoadComponentTable());
    ASSERT_NE(MapLevelTemplates::CreateBattle(), nullptr);
    ASSERT_NE(GameMgr::ins(), nullptr);
    EdgeBoxGaming& box = GameMgr::ins()->edgebox_gaming;
    ASSERT_TRUE(box.GetEdgebox_leftTransform() && box.GetEdgebox_rightTransform() && box.GetEdgebox_upTransform() &&
                box.GetEdgebox_downTransform());
  }
  EdgeBoxGaming& Box() { return GameMgr::ins()->edgebox_gaming; }
  // The inner faces of the four walls: left z, right z, down y, up y.
  std::vector<float> Faces() {
    auto* l = Box().GetEdgebox_leftTransform();
    auto* r = Box().GetEdgebox_rightTransform();
    auto* d = Box().GetEdgebox_downTransform();
    auto* u = Box().GetEdgebox_upTransform();
    return {l->position().z - l->localScale().z / 2, r->position().z + r->localScale().z / 2,
            d->position().y + d->localScale().y / 2, u->position().y - u->localScale().y / 2};
  }
  // A spawned object at the arena's centre, with a kinematic body on a child when asked.
  AutoDestroyMapObjectSpawn* Spawn(bool withBody, std::vector<float> margins = {0, 0, 0, 0}) {
    auto* go = rt::GameObject::Create("spawned");
    go->transform()->SetPosition(Centre());
    if (withBody) {
      auto* part = rt::GameObject::Create("part", go->transform());
      part->transform()->SetLocalPosition({0, 0, 0});
      part->AddComponent<rt::Rigidbody>()->SetIsKinematic(true);
    }
    auto* w = go->AddComponent<AutoDestroyMapObjectSpawn>();
    w->Initialize(0.5f, margins, {}, {});
    return w;
  }
  rt::Vector3 Centre() {
    const auto f = Faces();
    return {0, (f[2] + f[3]) / 2, (f[0] + f[1]) / 2};
  }
};

TEST_F(LevelCleanupTest, WallsAreTakenByWhereTheyStandWhateverTheBoxCallsThem) {
  auto* first = Spawn(false);
  // The same walls named the other way round: left for right, up for down.
  std::swap(Box().edgebox_left, Box().edgebox_right);
  std::swap(Box().edgebox_up, Box().edgebox_down);
  auto* second = Spawn(false);
  EXPECT_EQ(first->leftBoundaryTransform.get(), second->leftBoundaryTransform.get());
  EXPECT_EQ(first->rightBoundaryTransform.get(), second->rightBoundaryTransform.get());
  EXPECT_EQ(first->downBoundaryTransform.get(), second->downBoundaryTransform.get());
  EXPECT_EQ(first->upBoundaryTransform.get(), second->upBoundaryTransform.get());
  EXPECT_GT(second->leftBoundaryTransform->position().z, second->rightBoundaryTransform->position().z);
  EXPECT_LT(second->downBoundaryTransform->position().y, second->upBoundaryTransform->position().y);
}

TEST_F(LevelCleanupTest, AnObjectGoesWhenItReachesAWallsInnerFaceWidenedByItsMarginAndNotBefore) {
  struct Case {
    const char* wall;
    int axis;    // 0: z, 1: y
    float sign;  // toward the wall
    int face;
  };
  const std::vector<Case> walls = {{"left", 0, 1, 0}, {"right", 0, -1, 1}, {"down", 1, -1, 2}, {"up", 1, 1, 3}};
  for (bool withBody : {true, false}) {
    for (const Case& c : walls) {
      for (float margin : {0.0f, 1.5f}) {
        SCOPED_TRACE(std::string(c.wall) + (withBody ? " body" : " root") + " margin " + std::to_string(margin));
        std::vector<float> margins(4, 0.0f);
        margins[size_t(c.face)] = margin;
        AutoDestroyMapObjectSpawn* w = Spawn(withBody, margins);
        rt::Transform* checked = withBody ? w->transform()->GetChild(0) : w->transform();
        rt::Ref<rt::GameObject> object(w->gameObject());
        auto place = [&](float gap) {
          rt::Vector3 p = checked->position();
          const float at = Faces()[size_t(c.face)] - c.sign * (margin + gap);
          (c.axis == 0 ? p.z : p.y) = at;
          checked->SetPosition(p);
        };
        place(0.05f);
        Frames(40);
        EXPECT_TRUE(object) << "short of the face";
        EXPECT_FALSE(w->isArrivedBoundary);
        place(-0.05f);
        Frames(40);
        EXPECT_FALSE(object) << "past the face";
      }
    }
  }
}

TEST_F(LevelCleanupTest, AnObjectWithBodiesIsCheckedByThemNotByItsRootAndLeavesTheRoomsRegistries) {
  MultiPlayerMgr* room = MultiPlayerMgr::ins();
  ASSERT_NE(room, nullptr);
  auto* go = rt::GameObject::Create("spawned");
  go->transform()->SetPosition(Centre());
  auto* body = rt::GameObject::Create("body", go->transform());
  body->AddComponent<rt::Rigidbody>()->SetIsKinematic(true);
  auto* synced = body->AddComponent<SyncableObject>();
  auto* mapObject = go->AddComponent<SyncableMapObject>();
  room->AddSyncObject(synced, false);
  room->AddSyncMapObject(mapObject);
  auto* w = go->AddComponent<AutoDestroyMapObjectSpawn>();
  w->Initialize(0.5f, {0, 0}, {synced}, {mapObject});
  EXPECT_EQ(w->determineBoundaryValues, (std::array<float, 4>{0, 0, 0, 0})) << "missing margins count 0";
  rt::Ref<rt::GameObject> object(go);

  // The root far past the left wall, its body inside: it stays.
  const rt::Vector3 inside = body->transform()->position();
  go->transform()->SetPosition({0, inside.y, Faces()[0] + 5});
  body->transform()->SetPosition(inside);
  Frames(60);
  ASSERT_TRUE(object);
  EXPECT_TRUE(room->HasSyncObject(synced));
  // The body under the floor's face: it goes, unregistered first.
  body->transform()->SetPosition({0, Faces()[2] - 0.1f, inside.z});
  Frames(60);
  EXPECT_FALSE(object);
  EXPECT_FALSE(room->HasSyncObject(synced));
  EXPECT_FALSE(room->HasSyncMapObject(mapObject));
}

TEST_F(LevelCleanupTest, CustomPropertiesReadTheirRecordAndShowItsFieldsToThePropertyPanel) {
  auto* go = rt::GameObject::Create("piece");
  auto* p40 = go->AddComponent<Prefab40Property>();
  CustomerPropertyBase* base = p40;
  base->OnDeseriazlie(R"({"visilbe":true,"radius":2.5,"width":3,"height":4,"heightxx":5,"heightyy":6})");
  EXPECT_TRUE(p40->serialization.visilbe);
  EXPECT_EQ(p40->serialization.radius, 2.5f);
  EXPECT_EQ(p40->serialization.width, 3);
  EXPECT_EQ(p40->serialization.heightyy, 6);
  {
    ErrorCounter errors;
    base->OnDeseriazlie(R"({"radius":"wide"})");
    EXPECT_EQ(errors.errors, 1);
    EXPECT_EQ(p40->serialization.radius, 2.5f) << "a refused text changes nothing";
  }
  auto* p37 = go->AddComponent<Prefab37Property>();
  p37->OnDeseriazlie(R"({"left":{"x":1,"y":2,"z":3},"right":{"x":-1,"y":0,"z":5E-05}})");
  EXPECT_EQ(p37->serialization.left, Serializable::Vector3(1, 2, 3));
  EXPECT_EQ(p37->serialization.right.z, 5e-05f);

  // The panel finds the record through the field "serialization" and edits its int and float
  // fields, in declaration order.
  const rt::TypeInfo* type = rt::TypeRegistry::Find("Prefab40Property", rt::TypeFlags::Component);
  ASSERT_NE(type, nullptr);
  const rt::MemberInfo* field = type->FindMember("serialization");
  ASSERT_NE(field, nullptr);
  ASSERT_NE(field->type, nullptr);
  std::vector<std::string> names;
  for (const rt::MemberInfo& m : field->type->members()) names.push_back(m.name);
  EXPECT_EQ(names, (std::vector<std::string>{"visilbe", "radius", "width", "height", "heightxx", "heightyy"}));
  EXPECT_TRUE(rt::TypeRegistry::Find("CustomerPropertyBase", rt::TypeFlags::Component) != nullptr);
  EXPECT_TRUE(type->base() && type->base()->name() == "CustomerPropertyBase");
}

}  // namespace
