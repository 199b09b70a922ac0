// The placed editor objects: overlap tests under the two switches, the highlight, the weapon
// marker's slots and label number, and the stand-alone box bounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/core/map_object_base.h"
#include "editor/core/one_map_object.h"
#include "foundation/config/dev_config.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/transform.h"
#include "runtime/physics/collider.h"
#include "runtime/render/material.h"
#include "runtime/render/renderer.h"
#include "runtime/render/text_mesh.h"
#include "runtime/ui/canvas.h"
#include "tests/runtime/engine/engine_fixture.h"

namespace {

// Tests placed objects one at a time, without a map root: the fixture builds an object with a box,
// a mesh and the component under test, runs a frame and asks it for overlaps, highlight or bounds.
// The overlap tests are governed by two static DevConfig switches, set through Checks(), and
// pieces share the static list MapObject::_all_objs, so objects are destroyed between table rows.
// WeaponMarkerTest extends the fixture with weapon cells and labelled markers, where a tap on a
// cell changes the marker's slot list and the marker in turn sets the number on the cell's badge.
class MapObjectsTest : public enginetest::EngineTest {
 protected:
  // An object with one box collider (and a mesh beside it) carrying T.
  template <class T>
  static T* Make(const std::string& name, rt::Vector3 at, rt::Vector3 size = {1, 1, 1}, rt::Vector3 centre = {}) {
    auto* go = rt::GameObject::Create(name);
    go->transform()->SetPosition(at);
    auto* box = go->AddComponent<rt::BoxCollider>();
    box->SetSize(size);
    box->SetCenter(centre);
    go->AddComponent<rt::MeshRenderer>();
    // T goes on last, so the box and the mesh are already there whenever it looks for them.
    return go->AddComponent<T>();
  }
  static rt::BoxCollider* Probe(rt::Vector3 at) {
    auto* go = rt::GameObject::Create("probe");
    go->transform()->SetPosition(at);
    auto* box = go->AddComponent<rt::BoxCollider>();
    // The probe reaches only 0.05 to each side of its position, which keeps the hit and miss
    // distances in the box test sharp. It carries no map component, just a collider.
    box->SetSize({0.1f, 0.1f, 0.1f});
    return box;
  }
  // The first flag is stored negated, because the config field disables the tests while the
  // parameter enables them.
  static void Checks(bool all, bool objectToObject) {
    DevConfig::MapEditorDisableAllConflictCheck = !all;
    DevConfig::MapEditorEnableMapObjectToMapObjectConflictCheck = objectToObject;
  }
};

// The first switch gates everything; the second matters only when the first is on, and then only
// for piece against piece. A piece against a marker counts as soon as the first is on.
TEST_F(MapObjectsTest, OverlapsFollowTheTwoSwitches) {
  struct Case {
    bool all, objectToObject;
    bool pieceAgainstPiece, pieceAgainstMarker;
  };
  const Case cases[] = {
      {false, false, false, false},  // the defaults: every test answers false
      {false, true, false, false},
      {true, false, false, true},  // pieces do not count against each other
      {true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "all " << c.all << " object-to-object " << c.objectToObject);
    Checks(c.all, c.objectToObject);
    auto* a = Make<MapObject>("1001", {0, 0, 0});
    // Unit boxes half a unit apart overlap by 0.5 in z. The second pair below stands at y 10 and z
    // 30, far enough away not to disturb this one.
    auto* b = Make<MapObject>("1001", {0, 0, 0.5f});
    Frames(1);
    EXPECT_EQ(a->CheckConflict(), c.pieceAgainstPiece);
    EXPECT_EQ(b->CheckConflict(), c.pieceAgainstPiece);
    // The switched colliders are solid again afterwards.
    for (auto* o : {a, b})
      for (auto* col : o->_colliders) EXPECT_FALSE(col->isTrigger());

    auto* far = Make<MapObject>("1001", {0, 10, 30});
    auto* marker = Make<MapObjectSpawnPoint>("marker", {0, 10, 30.5f});
    Frames(1);
    EXPECT_EQ(far->CheckConflict(), c.pieceAgainstMarker);
    // Everything is removed before the next row, as leftovers at the same positions would overlap
    // the new pieces and falsify its answers. The list must then be empty, which shows that
    // destroyed objects take themselves out.
    rt::Object::DestroyImmediate(a->gameObject());
    rt::Object::DestroyImmediate(b->gameObject());
    rt::Object::DestroyImmediate(far->gameObject());
    rt::Object::DestroyImmediate(marker->gameObject());
    EXPECT_TRUE(MapObject::_all_objs.empty());
  }
}

TEST_F(MapObjectsTest, MarkerBoxIsCentredOnItsObjectWithHalfOfCentrePlusSize) {
  Checks(true, false);
  // Centre (0, 0.5, 0), size 1 on an unscaled object: half extents (0.5, 0.75, 0.5) around the
  // object's own position.
  struct Case {
    rt::Vector3 probe;
    bool hit;
  };
  // The half extents are (centre + size) / 2, in y (0.5 + 1) / 2 = 0.75. The collider itself spans
  // y 0 to 1 above the object, so the miss at 0.9 and the hit at -0.65 tell the tested box from
  // the collider's own. In x and z the limit is 0.5, between the probes at 0.4 and 0.6.
  const Case cases[] = {
      {{0, 0.65f, 0}, true}, {{0, 0.9f, 0}, false}, {{0, -0.65f, 0}, true}, {{0, -0.9f, 0}, false},
      {{0, 0, 0.4f}, true},  {{0, 0, 0.6f}, false}, {{0.4f, 0, 0}, true},   {{0.6f, 0, 0}, false},
  };
  auto* marker = Make<MapObjectSpawnPoint>("marker", {0, 20, 0}, {1, 1, 1}, {0, 0.5f, 0});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "probe " << c.probe.x << "," << c.probe.y << "," << c.probe.z);
    rt::BoxCollider* probe = Probe(rt::Vector3(0, 20, 0) + c.probe);
    Frames(1);
    EXPECT_EQ(marker->CheckConflict(), c.hit);
    // The check must leave the marker's own collider solid, whether it found an overlap or not.
    EXPECT_FALSE(marker->_colliders.front()->isTrigger());
    // A probe left behind would still be hit in the following rows.
    rt::Object::DestroyImmediate(probe->gameObject());
  }
}

TEST_F(MapObjectsTest, HighlightShowsMeshesForPiecesAndTintsMarkers) {
  auto* piece = Make<MapObject>("1001", {});
  auto* marker = Make<MapObjectSpawnPoint>("marker", {0, 5, 0});
  // Green is set before the first highlight, so getting it back at the end shows that the marker
  // restores its own earlier colour and not a fixed one.
  marker->GetComponent<rt::MeshRenderer>()->material()->SetColor(rt::Color(0, 1, 0, 1));
  Frames(1);
  ASSERT_FALSE(piece->_list_renderer.empty());
  piece->SetBright(false);
  EXPECT_FALSE(piece->_list_renderer.front()->enabled());
  piece->SetBright(true);
  EXPECT_TRUE(piece->_list_renderer.front()->enabled());

  // The pointer is held across both calls: the tint and the restored colour must appear on this
  // same material, so the marker changes it in place.
  rt::Material* m = marker->GetComponent<rt::MeshRenderer>()->material();
  marker->SetBright(true);
  EXPECT_EQ(m->color(), rt::Color(1, 0, 0, 0.5f));
  marker->SetBright(false);
  EXPECT_EQ(m->color(), rt::Color(0, 1, 0, 1));
}

// Adds builders for the two sides of a tap: a weapon cell with its number badge, and a marker with
// a text label.
class WeaponMarkerTest : public MapObjectsTest {
 protected:
  // A weapon cell with its badge beside it.
  static OneMapObjectWeapon* Cell(int weapon) {
    // Badge and cell are siblings under one holder, and the badge is complete before the cell
    // component is added. A cell without these neighbours ends up with a null obj_num.
    auto* holder = rt::GameObject::Create("holder");
    auto* badge = rt::GameObject::Create("num", holder->transform());
    rt::GameObject::Create("Text", badge->transform())->AddComponent<rt::Text>();
    auto* cell = rt::GameObject::Create("cell", holder->transform())->AddComponent<OneMapObjectWeapon>();
    cell->InitData111(weapon);
    return cell;
  }
  static int Badge(OneMapObjectWeapon* cell) {
    // A hidden badge reads as 0, which cannot be mistaken for a shown number because SetNumber
    // hides the badge for 0 and below.
    if (!cell->obj_num->activeSelf()) return 0;
    return std::stoi(cell->txt_num->text());
  }
  static MapObjectWeaponSpawnPoint* Marker(const std::string& label) {
    auto* go = rt::GameObject::Create("marker");
    auto* mark = rt::GameObject::Create("mark", go->transform());
    rt::GameObject::Create("label", go->transform())->AddComponent<rt::TextMesh>()->SetText(label);
    go->AddComponent<rt::BoxCollider>();
    // The component is added after its children and hides the mark at once, with no frame in
    // between; the expectation below checks this for every marker built here.
    auto* m = go->AddComponent<MapObjectWeaponSpawnPoint>();
    EXPECT_FALSE(mark->activeSelf()) << "the selection mark starts hidden";
    return m;
  }
};

// A tap on a weapon already in the list sets its slots to -1 without moving the others; a tap on a
// new one fills the first free slot and shows that slot's number counted from 1.
TEST_F(WeaponMarkerTest, TapsToggleWeaponsThroughTheFiveSlots) {
  auto* marker = Marker("武器1");
  EXPECT_EQ(marker->_weapon_ids, std::vector<int32_t>(5, -1));
  EXPECT_FALSE(marker->HasAnyWeapon());

  marker->_weapon_ids = {3, -1, 7, -1, -1};
  OneMapObjectWeapon* seven = Cell(7);
  OneMapObjectWeapon* nine = Cell(9);
  EXPECT_EQ(Badge(seven), 0) << "badges start hidden";
  // Weapon 7 sits in the third slot, so its badge is set to 3 by hand to match before the tap has
  // to clear it.
  seven->SetNumber(3);
  ASSERT_EQ(Badge(seven), 3);

  marker->OnClick(seven);
  EXPECT_EQ(marker->_weapon_ids, (std::vector<int32_t>{3, -1, -1, -1, -1}));
  EXPECT_EQ(Badge(seven), 0);
  // Slot 0 holds 3 and slot 1 is the first free one, so 9 lands at index 1 and its badge shows 2.
  marker->OnClick(nine);
  EXPECT_EQ(marker->_weapon_ids, (std::vector<int32_t>{3, 9, -1, -1, -1}));
  EXPECT_EQ(Badge(nine), 2);
  EXPECT_TRUE(marker->IsValidForStartPreview());

  // A weapon in two slots leaves both.
  marker->_weapon_ids = {9, 1, 9, -1, -1};
  marker->OnClick(nine);
  EXPECT_EQ(marker->_weapon_ids, (std::vector<int32_t>{-1, 1, -1, -1, -1}));

  marker->_weapon_ids = {1, 2, 3, 4, 5};
  OneMapObjectWeapon* six = Cell(6);
  // With no -1 left the tap changes neither the list nor the badge.
  marker->OnClick(six);
  EXPECT_EQ(marker->_weapon_ids, (std::vector<int32_t>{1, 2, 3, 4, 5})) << "no free slot";
  EXPECT_EQ(Badge(six), 0);
}

// The -1 entries are dropped with the order of the rest kept, then -1 is appended until there are
// five. So {3, -1, 9, -1, -1} shrinks to {3, 9} and gains three. An empty list becomes five free
// slots, and a list of six is not cut.
TEST_F(WeaponMarkerTest, FillEmptyCompactsToFiveSlots) {
  struct Case {
    std::vector<int32_t> before, after;
  };
  const Case cases[] = {
      {{3, -1, 9, -1, -1}, {3, 9, -1, -1, -1}},
      {{-1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1}},
      {{}, {-1, -1, -1, -1, -1}},
      {{1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},  // nothing appended to a full list
  };
  auto* marker = Marker("武器2");
  for (const Case& c : cases) {
    marker->_weapon_ids = c.before;
    marker->FillEmpty();
    EXPECT_EQ(marker->_weapon_ids, c.after);
  }
}

// The number is read from the label text after the word, with all its digits, so 武器12 gives 12 and
// not 1. A label without the word or without a number gives -1, as does a marker with no label
// object.
TEST_F(WeaponMarkerTest, OrderIsTheNumberAfterTheWordOrMinusOne) {
  struct Case {
    const char* label;
    int order;
  };
  const Case cases[] = {{"武器12", 12}, {"武器1", 1}, {"武器", -1}, {"武器x", -1}, {"1P", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Marker(c.label)->Order(), c.order);
  }
  auto* unlabelled = rt::GameObject::Create("bare")->AddComponent<MapObjectWeaponSpawnPoint>();
  EXPECT_EQ(unlabelled->Order(), -1);
}

TEST_F(WeaponMarkerTest, BadgeWithoutItsObjectsShowsNothing) {
  // The cell has no parent, so there is no sibling badge for it to find.
  auto* cell = rt::GameObject::Create("lonely")->AddComponent<OneMapObjectWeapon>();
  EXPECT_EQ(cell->obj_num, nullptr);
  cell->SetNumber(2);  // must not reach a missing badge
  OneMapObjectWeapon* full = Cell(4);
  for (int n : {0, -1}) {
    // The badge is shown first, so that the 0 read afterwards comes from the call with n and not
    // from its hidden starting state.
    full->SetNumber(3);
    full->SetNumber(n);
    EXPECT_EQ(Badge(full), 0) << n;
  }
}

// The swap depends on the whole part of yaw / 90 being odd. 45 gives 0 and keeps the size, 135
// gives 1 and swaps; rounding to the nearest quarter turn would give 2 for 135 and no swap.
TEST_F(MapObjectsTest, BoxBoundsSwapXAndZOnOddQuarterTurns) {
  struct Case {
    float yaw;
    rt::Vector3 size;
  };
  const Case cases[] = {{0, {4, 1, 1}},   {45, {4, 1, 1}},  {90, {1, 1, 4}},
                        {135, {1, 1, 4}}, {180, {4, 1, 1}}, {270, {1, 1, 4}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.yaw);
    auto* go = rt::GameObject::Create("aabb");
    go->transform()->SetEulerAngles({0, c.yaw, 0});
    // Size (4, 1, 1) at centre 0; the size comes from centre plus size.
    go->AddComponent<rt::BoxCollider>()->SetSize({4, 1, 1});
    auto* aabb = go->AddComponent<AABBCollider>();
    Frames(1);
    EXPECT_TRUE(aabb->isBoxCollider);
    EXPECT_NEAR(aabb->_inner.size().x, c.size.x, 1e-4f);
    EXPECT_NEAR(aabb->_inner.size().z, c.size.z, 1e-4f);
    rt::Object::DestroyImmediate(go);
  }
}

// Checks what makes Intersects answer false: no box on the object, the object itself as the other
// side, a gap between the boxes, or a collider switched to trigger.
TEST_F(MapObjectsTest, BoxBoundsIntersectFollowingMovesAndSwitches) {
  auto make = [&](rt::Vector3 at) {
    auto* go = rt::GameObject::Create("aabb");
    go->transform()->SetPosition(at);
    go->AddComponent<rt::BoxCollider>();
    return go->AddComponent<AABBCollider>();
  };
  AABBCollider* a = make({0, 0, 0});
  AABBCollider* b = make({0, 0, 3});
  auto* bare = rt::GameObject::Create("bare")->AddComponent<AABBCollider>();
  Frames(1);
  EXPECT_FALSE(bare->isBoxCollider);
  EXPECT_FALSE(bare->Intersects(a));
  EXPECT_FALSE(a->Intersects(a));
  EXPECT_FALSE(a->Intersects(b));
  // No frame runs between the move and the next check, so the bounds must follow the transform at
  // once. The unit boxes go from 3 apart to 0.5 apart.
  b->transform()->SetPosition({0, 0, 0.5f});
  EXPECT_TRUE(a->Intersects(b)) << "the moved bounds follow their object";
  // The boxes still overlap here; turning a into a trigger clears EnableCollider, and that alone
  // makes the answer false.
  a->SetIsTrigger(true);
  EXPECT_FALSE(a->EnableCollider);
  EXPECT_FALSE(a->Intersects(b));
}

}  // namespace
