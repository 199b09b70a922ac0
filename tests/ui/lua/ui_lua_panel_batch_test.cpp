// A panel regroups its items' parts under one node per tag, ordered by sort rank, and closes the
// gap of a removed item.
#include <gmock/gmock.h>

#include "runtime/engine/rt_engine.h"
#include "tests/runtime/engine/engine_fixture.h"
#include "tests/support/log_capture.h"
#include "ui/lua/ui_lua_panel.h"
#include "ui/widgets/ui_batch.h"

namespace {

using rt::Vector3;
using ::testing::ElementsAre;

// Builds a panel with a tagged content object, so that list items made under it can be batched and
// the result read back. Tests create items through Item and Part, hand them to the panel with
// Batch or AddBatchComponent, then compare two things that must agree: the transform tree below
// BatchRoot, and the panel's own records, _obj_uibatch with one entry per item and _tags_objects
// with one list of parts per tag. Positions are compared in world space, because batching changes
// a part's parent.
class PanelBatchTest : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    panel = rt::GameObject::Create("PanelList")->AddComponent<UILuaPanel>();
    content = rt::GameObject::Create("Content", panel->transform());
    content->AddComponent<UIBatchContentTag>();
  }
  // An item at `pos` with an icon part (sort 2) and a name part (sort 1).
  rt::GameObject* Item(const std::string& name, Vector3 pos, rt::Transform* parent = nullptr,
                       UIBatch::Type type = UIBatch::Type::ListView) {
    rt::GameObject* item = rt::GameObject::Create(name, parent ? parent : content->transform());
    item->transform()->SetLocalPosition(pos);
    // The icon is made first although it has the higher rank, so creation order and sort order
    // disagree and a node order of name, icon can only come from Sort.
    Part(item, "icon", 2, {-10, 0, 0}, type);
    Part(item, "name", 1, {10, 0, 0}, type);
    return item;
  }
  UIBatch* Part(rt::GameObject* item, const std::string& tag, int sort, Vector3 local,
                UIBatch::Type type = UIBatch::Type::ListView) {
    // The object's name joins item and tag, giving "b_icon" for example, and the tests' Find paths
    // depend on that form.
    rt::GameObject* go = rt::GameObject::Create(item->name() + "_" + tag, item->transform());
    go->transform()->SetLocalPosition(local);
    auto* b = go->AddComponent<UIBatch>();
    b->BatchTag = tag;
    b->Sort = sort;
    b->type = type;
    return b;
  }
  // Names come in sibling order, so comparing them with ElementsAre checks the order as well as
  // the membership.
  static std::vector<std::string> Children(rt::Transform* t) {
    std::vector<std::string> names;
    for (rt::Transform* c : t->children()) names.push_back(c->gameObject()->name());
    return names;
  }
  UILuaPanel* panel = nullptr;
  rt::GameObject* content = nullptr;
};

TEST_F(PanelBatchTest, NodesFollowTheSortRankAndPartsKeepTheirPlaces) {
  Item("a", {0, 0, 0});
  Item("b", {0, -30, 0});
  panel->Batch();
  rt::Transform* root = content->transform()->Find("BatchRoot");
  ASSERT_NE(root, nullptr);
  EXPECT_NE(root->gameObject()->GetComponent<BatchRoot>(), nullptr);
  EXPECT_THAT(Children(root), ElementsAre("Batch_name", "Batch_icon"));
  EXPECT_EQ(root->Find("Batch_icon")->gameObject()->GetComponent<BatchNode>()->BatchTag, "icon");
  EXPECT_THAT(Children(root->Find("Batch_icon")), ElementsAre("a_icon", "b_icon"));
  EXPECT_THAT(Children(root->Find("Batch_name")), ElementsAre("a_name", "b_name"));
  // Item b sits at y -30 and its name part at local x 10, so the part must still be at (10, -30,
  // 0) after leaving b for the node.
  EXPECT_EQ(root->Find("Batch_name/b_name")->position(), Vector3(10, -30, 0));
  // One entry per item, not per part: two items with four parts give 2.
  EXPECT_EQ(panel->_obj_uibatch.size(), 2u);
}

// Removing the middle item moves the third into its place; the first stays. Unbatching an item
// gives its parts back with their current world positions.
TEST_F(PanelBatchTest, RemovalClosesTheGapAndUnbatchingMovesPartsBack) {
  rt::GameObject* a = Item("a", {0, 0, 0});
  rt::GameObject* b = Item("b", {0, -30, 0});
  rt::GameObject* c = Item("c", {0, -60, 0});
  panel->Batch();
  panel->RemoveBatchComponent(b);
  rt::Transform* root = content->transform()->Find("BatchRoot");
  EXPECT_EQ(root->Find("Batch_icon/a_icon")->position(), Vector3(-10, 0, 0));
  EXPECT_EQ(root->Find("Batch_icon/c_icon")->position(), Vector3(-10, -30, 0));
  EXPECT_EQ(root->Find("Batch_name/c_name")->position(), Vector3(10, -30, 0));
  EXPECT_EQ(root->Find("Batch_icon/b_icon")->position(), Vector3(-10, -30, 0));  // left to its caller
  // The icon of b is still a child of the node, but the record has dropped it, so c_icon moves
  // from index 2 to index 1.
  ASSERT_EQ(panel->_tags_objects["icon"].size(), 2u);
  EXPECT_EQ(panel->_tags_objects["icon"][1]->gameObject()->name(), "c_icon");

  panel->UnBatchComponent(c);
  EXPECT_THAT(Children(c->transform()), ElementsAre("c_icon", "c_name"));
  // The part keeps the y of -30 it received when the gap closed, not the -60 it was created at.
  EXPECT_EQ(c->transform()->Find("c_icon")->position(), Vector3(-10, -30, 0));
  EXPECT_THAT(panel->_tags_objects["name"], ::testing::SizeIs(1));
  ASSERT_EQ(panel->_obj_uibatch.size(), 1u);
  EXPECT_EQ(panel->_obj_uibatch[0].first.get(), a);
}

TEST_F(PanelBatchTest, WidgetsOutsideAListHangTheRootUnderThePanel) {
  rt::GameObject* loose = rt::GameObject::Create("loose", panel->transform());
  // Type None takes the path without a content object: the root goes directly under the panel even
  // though the fixture's panel has one.
  Part(loose, "icon", 0, {}, UIBatch::Type::None);
  panel->AddBatchComponent(loose);
  EXPECT_NE(panel->transform()->Find("BatchRoot/Batch_icon/loose_icon"), nullptr);
}

TEST_F(PanelBatchTest, RefusedItemsLeaveThePanelAsItWas) {
  testsupport::LogCapture logs;
  // A list item without a content object.
  auto* bare = rt::GameObject::Create("Bare")->AddComponent<UILuaPanel>();
  rt::GameObject* orphan = Item("orphan", {}, bare->transform());
  bare->AddBatchComponent(orphan);
  // The refusal comes before anything is built, so neither the field nor a BatchRoot object exists
  // afterwards.
  EXPECT_FALSE(bare->root);
  EXPECT_EQ(bare->transform()->Find("BatchRoot"), nullptr);
  // An object without parts.
  rt::GameObject* plain = rt::GameObject::Create("plain", content->transform());
  panel->AddBatchComponent(plain);
  EXPECT_FALSE(panel->root);
  // Registered twice, and an item with a tag the first lacked, or lacking one it had.
  rt::GameObject* a = Item("a", {0, 0, 0});
  panel->AddBatchComponent(a);
  // The repeated call is ignored silently: the error list at the end has no entry for it.
  panel->AddBatchComponent(a);
  rt::GameObject* odd = Item("odd", {0, -30, 0});
  // The nodes come from the first item, which had only icon and name, so badge has nowhere to go.
  Part(odd, "badge", 3, {});
  panel->AddBatchComponent(odd);
  rt::GameObject* half = rt::GameObject::Create("half", content->transform());
  Part(half, "icon", 2, {});
  panel->AddBatchComponent(half);
  EXPECT_EQ(panel->_obj_uibatch.size(), 1u);
  EXPECT_THAT(panel->_tags_objects["icon"], ::testing::SizeIs(1));
  // The icon tag does have a node, yet this part stays with its item: one unmatched tag refuses
  // the whole item, with no part moved.
  EXPECT_EQ(odd->transform()->Find("odd_icon")->parent(), odd->transform());
  EXPECT_THAT(
      logs.Texts(rt::LogType::Error),
      ElementsAre(
          "UILuaBase_Batch AddBatchComponent error .can not find LayoutGroup in listview ",
          "UILuaBase_Batch AddBatchComponent error .you want to batch a UIComponent but there has no any UIBatch",
          "UILuaBase_Batch AddBatchComponent error .the tag badge has no batch node",
          "UILuaBase_Batch AddBatchComponent error .the item lacks the tag name"));
}

TEST_F(PanelBatchTest, UnBatchForgetsEveryItemAndKeepsTheNodes) {
  Item("a", {0, 0, 0});
  Item("b", {0, -30, 0});
  panel->Batch();
  // The item dies while the panel still has it on record, and its parts already hang under the
  // nodes. UnBatch must cope with that entry and still empty every list.
  rt::Object::Destroy(content->transform()->Find("b")->gameObject());
  Frames(1);
  panel->UnBatch();
  EXPECT_TRUE(panel->_obj_uibatch.empty());
  EXPECT_TRUE(panel->_tags_objects["icon"].empty());
  EXPECT_TRUE(panel->_tags_objects["name"].empty());
  EXPECT_NE(content->transform()->Find("BatchRoot/Batch_icon"), nullptr);
}

}  // namespace
