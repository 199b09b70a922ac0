// Exposed objects: the destroyed mark, picking colliders by bounds kind while the runtime editor is
// open, bounds, the tree of exposed objects and its repair when objects change parents, and the
// undo history hiding an exposed object through its mark.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/runtime/editor_undo.h"
#include "editor/runtime/expose_to_editor.h"
#include "editor/runtime/runtime_editor_application.h"
#include "editor/runtime/runtime_graphics.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/transform.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/render/mesh.h"
#include "runtime/render/renderer.h"
#include "tests/runtime/engine/engine_fixture.h"

namespace {

// Checks the component that makes an object known to the runtime editor. It hides an object
// through a mark instead of destroying it, carries picking colliders only while the editor is
// open, and links to its nearest exposed ancestor even across plain objects. The static events are
// watched through counters and lists, so the tests also show when no event may be raised. Options
// that decide a component's colliders are set before the first frame and before the editor opens.
class ExposeTest : public enginetest::EngineTest {
 protected:
  ExposeToEditor* Exposed(const std::string& name, rt::Transform* parent = nullptr) {
    return rt::GameObject::Create(name, parent)->AddComponent<ExposeToEditor>();
  }
};

// Setting the mark hides the object and clearing it shows it again, with an event only when the
// value changes: two calls with true count once. The erasure history goes through the same mark
// for such objects, so the mark and the active state stay in step during undo and redo.
TEST_F(ExposeTest, TheDestroyedMarkHidesOnceAndTheHistoryUsesIt) {
  ExposeToEditor* e = Exposed("e");
  int marks = 0;
  ExposeToEditor::MarkAsDestroyedChanged.Add([&](ExposeToEditor*) { ++marks; });
  e->SetMarkAsDestroyed(true);
  e->SetMarkAsDestroyed(true);
  EXPECT_EQ(marks, 1);
  EXPECT_FALSE(e->gameObject()->activeSelf());
  e->SetMarkAsDestroyed(false);
  EXPECT_TRUE(e->gameObject()->activeSelf());

  // An erasure of an exposed object marks it; undo clears the mark, redo sets it again.
  EditorRuntime::Delete(e->gameObject());
  EXPECT_TRUE(e->MarkAsDestroyed());
  EditorUndo::Undo();
  EXPECT_FALSE(e->MarkAsDestroyed());
  EXPECT_TRUE(e->gameObject()->activeSelf());
  EditorUndo::Redo();
  EXPECT_TRUE(e->MarkAsDestroyed());
  // Held by a Ref because the purge destroys the object and the component with it; e must not be
  // used after that.
  rt::Ref<rt::GameObject> kept(e->gameObject());
  EditorUndo::Purge();
  EXPECT_FALSE(kept) << "still marked: destroyed for good";
}

// Each row builds one object and states how many picking colliders it should get. A rigid body or
// the switch turned off gives none, whatever the bounds kind.
TEST_F(ExposeTest, PickingCollidersByBoundsKind) {
  rt::Mesh* mesh = RuntimeGraphics::CreateCubeMesh(rt::Color::white, {}, 1);
  struct Case {
    const char* name;
    BoundsType type;
    bool meshFilter, rigidbody, addColliders;
    size_t colliders;
  };
  const Case cases[] = {
      {"any with a mesh", BoundsType::Any, true, false, true, 1},
      {"any without meshes", BoundsType::Any, false, false, true, 0},
      {"mesh", BoundsType::Mesh, true, false, true, 1},
      {"skinned without one", BoundsType::SkinnedMesh, true, false, true, 0},
      {"custom", BoundsType::Custom, false, false, true, 1},
      {"none", BoundsType::None, true, false, true, 0},
      {"a rigid body", BoundsType::Any, true, true, true, 0},
      {"switched off", BoundsType::Any, true, false, false, 0},
  };
  std::vector<ExposeToEditor*> made;
  for (const Case& c : cases) {
    rt::GameObject* g = rt::GameObject::Create(c.name);
    if (c.meshFilter) g->AddComponent<rt::MeshFilter>()->SetSharedMesh(mesh);
    if (c.rigidbody) g->AddComponent<rt::Rigidbody>();
    auto* e = g->AddComponent<ExposeToEditor>();
    e->BoundsType = c.type;
    e->AddColliders = c.addColliders;
    // The same custom box is set on all of them, so only the bounds kind decides who uses it.
    e->CustomBounds = rt::Bounds({0, 0, 0}, {2, 4, 6});
    made.push_back(e);
  }
  Frames(1);
  // A null list means the editor is closed. An open editor gives a list even when it is empty,
  // which is why the loop below first asks for the pointer and then for the size.
  for (ExposeToEditor* e : made) EXPECT_EQ(e->Colliders(), nullptr) << "closed: none";
  RuntimeEditorApplication::SetIsOpened(true);
  for (size_t i = 0; i < made.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    ASSERT_TRUE(made[i]->Colliders());
    EXPECT_EQ(made[i]->Colliders()->size(), cases[i].colliders);
  }
  // Index 4 is the custom row, and the bounds checks below also pick rows by number, so the order
  // of the table matters.
  rt::MeshCollider* custom = (*made[4]->Colliders())[0].get();
  ASSERT_TRUE(custom);
  // Starts as a point on the first vertex. A default box at the origin would pull the origin into
  // the result.
  rt::Bounds box(custom->vertices()[0], {});
  for (const rt::Vector3& v : custom->vertices()) box.Encapsulate(v);
  EXPECT_EQ(box.size(), rt::Vector3(2, 4, 6));
  // This object has no colliders, yet it does have bounds: the two are decided separately.
  EXPECT_EQ(made[1]->Bounds().size(), rt::Vector3(2, 4, 6)) << "any without meshes: the custom box";
  EXPECT_EQ(made[3]->Bounds().size(), rt::Vector3(0, 0, 0)) << "skinned without one: none";
  EXPECT_EQ(made[2]->Bounds().size(), rt::Vector3(1, 1, 1)) << "the mesh's own";
  RuntimeEditorApplication::SetIsOpened(false);
  Frames(1);
  EXPECT_EQ(made[0]->Colliders(), nullptr);
  EXPECT_FALSE(made[0]->GetComponent<rt::MeshCollider>()) << "removed";
}

// Builds an exposed object at the top, a plain one under it and two exposed ones below that, then
// moves and destroys parts of it. The links must skip the plain object and follow it when it
// changes parent.
TEST_F(ExposeTest, TheTreeOfExposedObjects) {
  // Built whole, then woken, as a template's copy is.
  rt::GameObject* topObject = rt::GameObject::Create("top");
  topObject->SetActive(false);
  ExposeToEditor* top = topObject->AddComponent<ExposeToEditor>();
  rt::GameObject* plain = rt::GameObject::Create("plain", top->transform());
  ExposeToEditor* b = Exposed("b", plain->transform());
  ExposeToEditor* a = Exposed("a", plain->transform());
  // The second child made is moved to the front, so the order expected below can only come from
  // sibling places and not from the order of creation.
  a->transform()->SetSiblingIndex(0);
  topObject->SetActive(true);
  Frames(1);
  EXPECT_EQ(a->Parent(), top);
  EXPECT_EQ(b->Parent(), top);
  // The plain object needs a component of its own, since a move of it alters which exposed parent
  // the objects below belong to.
  EXPECT_TRUE(plain->GetComponent<HierarchyItem>()) << "on the plain object between";
  EXPECT_EQ(top->ChildCount(), 2);
  EXPECT_EQ(top->GetChildren(), (std::vector<ExposeToEditor*>{a, b})) << "by sibling place";
  b->SetMarkAsDestroyed(true);
  // The marked child is counted on its exposed parent, although a plain object lies between them.
  EXPECT_EQ(top->MarkedAsDestroyedChildCount(), 1);
  b->SetMarkAsDestroyed(false);

  // Moving the plain object under another exposed object takes its exposed children along.
  ExposeToEditor* other = Exposed("other");
  std::vector<std::string> moves;
  ExposeToEditor::ParentChanged.Add([&](ExposeToEditor* c, ExposeToEditor* from, ExposeToEditor* to) {
    // Writes a move as child:from>to, for example a:top>other, with a dash where there is no
    // parent.
    moves.push_back(c->name() + ":" + (from ? from->name() : "-") + ">" + (to ? to->name() : "-"));
  });
  plain->transform()->SetParent(other->transform(), false);
  Frames(1);
  EXPECT_EQ(a->Parent(), other);
  EXPECT_EQ(b->Parent(), other);
  EXPECT_EQ(top->ChildCount(), 0);
  // One move of the plain object gives one event for each exposed object below it, two in all.
  EXPECT_EQ(moves.size(), 2u);

  int destroyed = 0;
  ExposeToEditor::Destroyed.Add([&](ExposeToEditor*) { ++destroyed; });
  rt::Object::DestroyImmediate(a->gameObject());
  EXPECT_EQ(other->ChildCount(), 1) << "a destroyed child leaves its parent's list";
  EXPECT_EQ(destroyed, 1);
  // Called by hand to put the component into its quitting state; the destruction that follows must
  // then leave the counter at 1.
  b->OnApplicationQuit();
  rt::Object::DestroyImmediate(b->gameObject());
  EXPECT_EQ(destroyed, 1) << "quitting: no events";

  int renamed = 0;
  ExposeToEditor::NameChanged.Add([&](ExposeToEditor*) { ++renamed; });
  other->SetName("renamed");
  EXPECT_EQ(other->name(), "renamed");
  // Renaming through the component changes the name and raises the event exactly once.
  EXPECT_EQ(renamed, 1);
  other->SetObjectType(ExposeToEditorObjectType::EditorMode);
  // The same object is asked about under two kinds and must answer only to the one it was given.
  EXPECT_TRUE(ExposeToEditor::IsExposedToEditor(other->gameObject(), ExposeToEditorObjectType::EditorMode, true));
  EXPECT_FALSE(ExposeToEditor::IsExposedToEditor(other->gameObject(), ExposeToEditorObjectType::PlayMode, true));
}

}  // namespace
