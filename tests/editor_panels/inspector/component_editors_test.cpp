// Component editors: the transform's three rows, rotation through Euler angles, reset, the axis
// locks, the expand preference, the header's enable switch, the collider edit toggle against the
// editing tools, the object editor's choice of components, and the inspector window following
// the selection.
#include <gmock/gmock.h>

#include "editor/runtime/editor_selection.h"
#include "editor/runtime/editor_undo.h"
#include "editor/runtime/expose_to_editor.h"
#include "editor/runtime/runtime_tools.h"
#include "editor_panels/inspector/component_editors.h"
#include "editor_panels/inspector/inspector_window.h"
#include "editor_panels/inspector/vector_editors.h"
#include "maps/level/customer_property.h"
#include "runtime/physics/collider.h"
#include "runtime/prefs/player_prefs.h"
#include "runtime/render/camera.h"
#include "runtime/render/light.h"
#include "runtime/render/mesh.h"
#include "runtime/render/renderer.h"
#include "tests/editor_panels/inspector/inspector_fixture.h"

namespace rangetest {
// Real component editors and inspector windows are created, operated through their inputs and
// compared with the objects they edit. ComponentEditors builds an editor for one component through
// EditorFor, while InspectorWindows changes the selection and looks at what the window made of it.
// Edits reach the component at once, whereas changes made behind the editor's back appear when the
// rows poll during Frames. Dial and its descriptor provide a property with a range. Preferences,
// axis locks, the current tool and the selection are global, so the tests put them into a known
// state themselves.
class Dial : public CustomerPropertyBase {
 public:
  float level = 0.5f;
};
// Shows the dial's level as a slider over 0 to 1.
class DialDescriptor : public IComponentDescriptor {
 public:
  std::string DisplayName() const override { return "Dial"; }
  const rt::TypeInfo* ComponentType() const override { return rt::TypeOf<Dial>(); }
  // No gizmo type is named, so editing a Dial brings no gizmo with it.
  const rt::TypeInfo* GizmoType() const override { return nullptr; }
  std::shared_ptr<void> CreateConverter(ComponentEditor*) override { return nullptr; }
  std::vector<PropertyDescriptor> GetProperties(ComponentEditor* editor, const std::shared_ptr<void>&) override {
    const rt::MemberInfo& level = Strong::MemberInfo(&Dial::level, "level");
    // The range passed last is what makes the editor choose a slider row for a plain float. The
    // target is the component being edited, so the row writes straight to it.
    return {PropertyDescriptor("Level", InspectorTarget::Of(editor->Component()), &level, &level, {}, Range{0, 1})};
  }
};
}  // namespace rangetest

// The field is registered under the same name, "level", that the descriptor uses to find its
// member.
RT_TYPE(rangetest::Dial, CustomerPropertyBase) { t.Field("level", &rangetest::Dial::level); }
// The tests do not hand this descriptor to an editor; declaring the interface here is what lets it
// be found for Dial.
RT_TYPE(rangetest::DialDescriptor) { t.Implements<IComponentDescriptor>(); }

namespace {

using inspectortest::InspectorTest;

class ComponentEditors : public InspectorTest {
 protected:
  void SetUp() override {
    InspectorTest::SetUp();
    // The expand state is kept in the preferences. A 0 left over from an earlier run would build
    // editors without rows.
    rt::PlayerPrefs::DeleteAll();
    piece = rt::GameObject::Create("piece");
  }
  // The registry's component editor for `c`, set up and started.
  ComponentEditor* EditorFor(rt::Component* c) {
    rt::Prefab* prefab = EditorsMap::GetObjectEditor(rt::TypeRegistry::TypeOfObject(c), false);
    EXPECT_NE(prefab, nullptr);
    auto* editor = prefab->Instantiate(parent, false)->GetComponent<ComponentEditor>();
    EXPECT_NE(editor, nullptr);
    editor->SetComponent(c);
    // The frame lets the editor start, so its rows exist when the caller reads them.
    Frames(1);
    return editor;
  }
  // Row labels in panel order. A row without a label gives "?", so it still takes its place in the
  // comparison.
  static std::vector<std::string> Labels(ComponentEditor* e) {
    std::vector<std::string> out;
    for (PropertyEditor* r : Children(e->EditorsPanel.get())) out.push_back(r->Label ? r->Label->text() : "?");
    return out;
  }
  static std::string Shown(Vector3Editor* row) {
    return row->m_xInput->text() + " " + row->m_yInput->text() + " " + row->m_zInput->text();
  }
  // What the row's fields read as.
  static rt::Vector3 Read(Vector3Editor* row) {
    // Comparing numbers keeps the check independent of how a value such as zero is formatted. A
    // field that does not parse is reported as a failure of its own.
    rt::Vector3 v;
    EXPECT_TRUE(inspector_numbers::ParseFloat(row->m_xInput->text(), v.x));
    EXPECT_TRUE(inspector_numbers::ParseFloat(row->m_yInput->text(), v.y));
    EXPECT_TRUE(inspector_numbers::ParseFloat(row->m_zInput->text(), v.z));
    return v;
  }
  rt::GameObject* piece = nullptr;
};

// Gives null for a row of another type, which the tests use to check the kind of row.
Vector3Editor* V3(PropertyEditor* r) { return dynamic_cast<Vector3Editor*>(r); }

TEST_F(ComponentEditors, TheTransformShowsPositionRotationAndScale) {
  piece->transform()->SetPosition({1, 2, 3});
  ComponentEditor* e = EditorFor(piece->transform());
  EXPECT_EQ(e->Header->text(), "Transform");
  EXPECT_THAT(Labels(e), ::testing::ElementsAre("Position", "Rotation", "Scale"));
  auto rows = Children(e->EditorsPanel.get());
  ASSERT_EQ(rows.size(), 3u);
  for (PropertyEditor* r : rows) EXPECT_NE(V3(r), nullptr);
  EXPECT_EQ(Shown(V3(rows[0])), "1 2 3");

  // (0, 90, 0) is a quarter turn about the vertical axis.
  V3(rows[1])->m_yInput->SetText("90");
  // The rotation is checked by what it does to a direction: a quarter turn about Y takes (0, 0, 1)
  // to (1, 0, 0). This avoids comparing Euler angles, since several sets can describe one
  // rotation.
  const rt::Vector3 forward = piece->transform()->rotation() * rt::Vector3(0, 0, 1);
  EXPECT_NEAR(forward.x, 1, 1e-5);
  EXPECT_NEAR(forward.z, 0, 1e-5);
  // The row shows the world rotation: a turned parent shows in it at the next poll.
  auto* parentObject = rt::GameObject::Create("parent");
  piece->transform()->SetParent(parentObject->transform(), true);
  parentObject->transform()->SetEulerAngles({0, 0, 0});
  V3(rows[1])->m_yInput->onEndEdit().Invoke("90");
  // The piece keeps its own 90 degrees relative to the parent, so turning the parent by 90 makes
  // 180 in the world. A row showing the local rotation would stay at 90.
  parentObject->transform()->SetEulerAngles({0, 90, 0});
  // Twenty steps of 0.05 make one second, which leaves the row time to poll.
  Frames(20, 0.05);
  EXPECT_EQ(V3(rows[1])->m_yInput->text(), "180");
}

TEST_F(ComponentEditors, ResetPutsTheTransformBackAndTheRowsShowItAtOnce) {
  piece->transform()->SetPosition({1, 2, 3});
  piece->transform()->SetEulerAngles({10, 20, 30});
  piece->transform()->SetLocalScale({2, 3, 4});
  ComponentEditor* e = EditorFor(piece->transform());
  // The undo stack may already hold steps, so the test measures its growth and not its size.
  const int steps = EditorUndo::GetStackCount();
  e->ResetButton->onClick().Invoke();
  rt::Transform* t = piece->transform();
  EXPECT_EQ(t->position(), rt::Vector3(0, 0, 0));
  // A w of 1 means no rotation at all.
  EXPECT_NEAR(t->rotation().w, 1, 1e-6);
  EXPECT_EQ(t->localScale(), rt::Vector3(1, 1, 1));
  // No frame runs between the click and these reads, so the reset itself has to refresh the rows.
  auto rows = Children(e->EditorsPanel.get());
  EXPECT_EQ(Read(V3(rows[0])), rt::Vector3(0, 0, 0));
  EXPECT_EQ(Read(V3(rows[1])), rt::Vector3(0, 0, 0));
  EXPECT_EQ(Read(V3(rows[2])), rt::Vector3(1, 1, 1));
  // Two empty steps (undo skips them); no member value is recorded.
  EXPECT_EQ(EditorUndo::GetStackCount(), steps + (EditorUndo::Enabled() ? 2 : 0));
}

TEST_F(ComponentEditors, AxisLocksMakeTheirFieldsNonInteractable) {
  struct Case {
    const char* name;
    std::function<void(LockObject&)> lock;
    std::vector<std::string> interactable;  // per row: "XYZ" letters that take input
  };
  const Case cases[] = {
      {"no lock record", nullptr, {"XYZ", "XYZ", "XYZ"}},
      {"position Y", [](LockObject& l) { l.PositionY = true; }, {"XZ", "XYZ", "XYZ"}},
      {"rotation X and scale Z",
       [](LockObject& l) {
         l.RotationX = true;
         l.ScaleZ = true;
       },
       {"XYZ", "YZ", "XY"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The locks are static, so each case starts without the previous one's record. The first case
    // relies on there being none.
    RuntimeTools::LockAxes.reset();
    if (c.lock) {
      RuntimeTools::LockAxes = std::make_shared<LockObject>();
      c.lock(*RuntimeTools::LockAxes);
    }
    // A new editor is built for each case, after its locks have been set.
    auto rows = Children(EditorFor(piece->transform())->EditorsPanel.get());
    ASSERT_EQ(rows.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      Vector3Editor* r = V3(rows[i]);
      // The letters are added in X, Y, Z order, so a locked Y reads "XZ" just as the table spells
      // it.
      std::string open;
      if (r->IsXInteractable()) open += "X";
      if (r->IsYInteractable()) open += "Y";
      if (r->IsZInteractable()) open += "Z";
      EXPECT_EQ(open, c.interactable[i]) << i;
    }
  }
  // The last case leaves a record behind, which would otherwise lock fields in later tests.
  RuntimeTools::LockAxes.reset();
}

TEST_F(ComponentEditors, TheExpandStateIsAPreferencePerComponentType) {
  const std::string key = ComponentEditor::ExpandedKey(rt::TypeOf<rt::Transform>());
  // An rfind limited to position 0 tests whether the key begins with the prefix.
  EXPECT_EQ(key.rfind("BH_CE_EX_", 0), 0u);
  EXPECT_NE(key, ComponentEditor::ExpandedKey(rt::TypeOf<rt::Light>()));
  // Never toggled: expanded.
  EXPECT_EQ(Children(EditorFor(piece->transform())->EditorsPanel.get()).size(), 3u);
  // The preference is written before the next editor is created, because that editor reads it
  // while it starts.
  rt::PlayerPrefs::SetInt(key, 0);
  ComponentEditor* e = EditorFor(piece->transform());
  EXPECT_FALSE(e->Expander->isOn());
  // A collapsed editor has no rows in its panel at all; they are not merely hidden. Expanding
  // therefore has to create all three again.
  EXPECT_TRUE(Children(e->EditorsPanel.get()).empty());
  e->Expander->SetIsOn(true);
  // The fallback of -1 is neither state, so a toggle that stored nothing would show.
  EXPECT_EQ(rt::PlayerPrefs::GetInt(key, -1), 1);
  EXPECT_EQ(Children(e->EditorsPanel.get()).size(), 3u);
  e->Expander->SetIsOn(false);
  EXPECT_EQ(rt::PlayerPrefs::GetInt(key, -1), 0);
  EXPECT_TRUE(Children(e->EditorsPanel.get()).empty());
}

TEST_F(ComponentEditors, TheEnableSwitchSitsInTheHeader) {
  auto* light = piece->AddComponent<rt::Light>();
  ComponentEditor* e = EditorFor(light);
  EXPECT_TRUE(e->EnabledEditor->gameObject()->activeSelf());
  EXPECT_EQ(e->EnabledEditor->MemberInfo(), ComponentEditor::EnabledPropertyOf(rt::TypeOf<rt::Light>()));
  // The enabled member belongs to the header's editor, so it must not appear a second time as a
  // row, neither by lookup nor by label.
  EXPECT_EQ(e->GetPropertyEditor(e->EnabledEditor->MemberInfo()), nullptr);
  EXPECT_THAT(Labels(e), ::testing::Not(::testing::Contains("enabled")));
  e->EnabledEditor->m_input->SetIsOn(false);
  EXPECT_FALSE(light->enabled());

  auto* filter = rt::GameObject::Create("f")->AddComponent<rt::MeshFilter>();
  // A mesh filter has no enabled member, so the header's switch is inactive for it.
  EXPECT_FALSE(EditorFor(filter)->EnabledEditor->gameObject()->activeSelf());
  EXPECT_THROW(EditorFor(rt::GameObject::Create("g")->transform())->SetComponent(nullptr), std::invalid_argument);
}

TEST_F(ComponentEditors, ADescriptorWithARangeGetsTheSliderRow) {
  auto* dial = piece->AddComponent<rangetest::Dial>();
  ComponentEditor* e = EditorFor(dial);
  EXPECT_EQ(e->Header->text(), "Dial");
  auto rows = Children(e->EditorsPanel.get());
  ASSERT_EQ(rows.size(), 1u);
  auto* range = dynamic_cast<RangeEditor*>(rows[0]);
  ASSERT_NE(range, nullptr);
  EXPECT_EQ(range->Min, 0);
  EXPECT_EQ(range->Max, 1);
  EXPECT_EQ(range->Label->text(), "Level");
  range->m_input->SetText("1.5");  // outside the range: nothing
  // The value stays at 0.5 and is not clamped to 1. Both 0.5 and 0.25 are exact in binary, so
  // plain equality is enough here.
  EXPECT_EQ(dial->level, 0.5f);
  range->m_input->SetText("0.25");
  EXPECT_EQ(dial->level, 0.25f);
  EXPECT_EQ(range->m_slider->value(), 0.25f);
}

TEST_F(ComponentEditors, TheColliderEditToggleAndTheEditingTools) {
  auto* box = piece->AddComponent<rt::BoxCollider>();
  // The test starts from a real tool, so the change to None when editing begins can be seen.
  RuntimeTools::SetCurrent(RuntimeTool::Rotate);
  auto* e = dynamic_cast<ColliderEditor*>(EditorFor(box));
  ASSERT_NE(e, nullptr);
  ASSERT_NE(e->EditColliderButton(), nullptr);
  // A gizmo would show up as one more component on the piece, so the count is taken before editing
  // starts.
  const size_t before = piece->components().size();
  e->EditColliderButton()->SetIsOn(true);
  EXPECT_EQ(RuntimeTools::Current(), RuntimeTool::None);
  EXPECT_EQ(piece->components().size(), before);  // no descriptor, so no gizmo
  RuntimeTools::SetCurrent(RuntimeTool::Move);
  // Choosing another tool ends the editing. The new choice, Move, has to stay and must not be
  // replaced by Rotate, the tool from before.
  EXPECT_FALSE(e->EditColliderButton()->isOn());
  EXPECT_FALSE(e->IsEditing());
  EXPECT_EQ(RuntimeTools::Current(), RuntimeTool::Move);

  // Destroyed while editing: the tool from before comes back.
  RuntimeTools::SetCurrent(RuntimeTool::Scale);
  auto* again = dynamic_cast<ColliderEditor*>(EditorFor(box));
  again->EditColliderButton()->SetIsOn(true);
  EXPECT_EQ(RuntimeTools::Current(), RuntimeTool::None);
  // The editor that is editing goes first and restores Scale. The older one is no longer editing,
  // so its destruction must leave the tool alone.
  rt::Object::DestroyImmediate(again->gameObject());
  rt::Object::DestroyImmediate(e->gameObject());
  EXPECT_EQ(RuntimeTools::Current(), RuntimeTool::Scale);
}

class InspectorWindows : public InspectorTest {
 protected:
  void SetUp() override {
    InspectorTest::SetUp();
    window = inspector_look::MakeWindow(parent, storage->Editors[0].get());
  }
  static void Select(std::initializer_list<rt::Object*> objs) {
    // The first object of the list becomes the active one. An empty list passes null for both
    // arguments, which clears the selection.
    EditorSelection::Select(objs.size() ? *objs.begin() : nullptr, objs.size() ? EditorSelection::Make(objs) : nullptr);
  }
  InspectorWindow* window = nullptr;
};

TEST_F(InspectorWindows, TheWindowFollowsTheSelection) {
  auto* a = rt::GameObject::Create("a");
  a->AddComponent<rt::Light>();
  a->AddComponent<rt::Camera>();
  auto* b = rt::GameObject::Create("b");
  Select({a});
  // No frame has run yet, so the window has to build its editor within the selection change
  // itself.
  ASSERT_NE(window->Editor(), nullptr);
  auto* objectEditor = window->Editor()->GetComponent<GameObjectEditor>();
  ASSERT_NE(objectEditor, nullptr);
  Frames(1);
  EXPECT_EQ(objectEditor->InputName->text(), "a");
  // One editor per eligible component: the camera has none.
  std::vector<std::string> headers;
  rt::Transform* panel = objectEditor->ComponentsPanel.get();
  for (int i = 0; i < panel->childCount(); ++i)
    headers.push_back(panel->GetChild(i)->gameObject()->GetComponent<ComponentEditor>()->Header->text());
  EXPECT_THAT(headers, ::testing::ElementsAre("Transform", "Light"));
  // Renaming and the active switch act on the selected object.
  objectEditor->InputName->SetText("renamed");
  // The rename is tied to the end of an edit, which the test triggers by hand after typing the
  // text.
  objectEditor->InputName->onEndEdit().Invoke("renamed");
  EXPECT_EQ(a->name(), "renamed");
  objectEditor->TogEnableDisable->SetIsOn(false);
  EXPECT_FALSE(a->activeSelf());

  Select({a, b});  // several objects: no editor
  EXPECT_EQ(window->Editor(), nullptr);
  Select({b});
  EXPECT_NE(window->Editor(), nullptr);
  Select({});
  // The frame gives the removed editor time to leave the panel before its children are counted.
  Frames(1);
  EXPECT_EQ(window->Editor(), nullptr);
  EXPECT_EQ(window->Panel->childCount(), 0);
}

TEST_F(InspectorWindows, TheEditorsOwnPickingCollidersGetNoEditors) {
  // The editor is marked as open before ExposeToEditor is added, so the picking collider is there
  // after the next frame.
  RuntimeEditorApplication::SetIsOpened(true);
  auto* mesh = rt::Object::New<rt::Mesh>();
  mesh->SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  mesh->SetTriangles({0, 1, 2});
  auto* piece = rt::GameObject::Create("piece");
  piece->AddComponent<rt::MeshFilter>()->SetSharedMesh(mesh);
  piece->AddComponent<rt::MeshCollider>();  // the piece's own collider
  auto* expose = piece->AddComponent<ExposeToEditor>();
  Frames(1);
  ASSERT_TRUE(expose->Colliders());
  ASSERT_EQ(expose->Colliders()->size(), 1u);  // one more collider, added for picking
  ASSERT_EQ(piece->GetComponents<rt::MeshCollider>().size(), 2u);
  Select({piece});
  Frames(1);
  rt::Transform* panel = window->Editor()->GetComponent<GameObjectEditor>()->ComponentsPanel.get();
  // The components themselves are collected, because two mesh colliders would show the same header
  // text. The piece's own collider was added first and is therefore the one at index 0.
  std::vector<rt::Component*> shown;
  for (int i = 0; i < panel->childCount(); ++i)
    shown.push_back(panel->GetChild(i)->gameObject()->GetComponent<ComponentEditor>()->Component());
  EXPECT_THAT(shown, ::testing::ElementsAre(piece->transform(), piece->GetComponent<rt::MeshFilter>(),
                                            piece->GetComponents<rt::MeshCollider>()[0]));
}

class CountingWindow : public RuntimeEditorWindow {
 public:
  int updates = 0;

 protected:
  void UpdateOverride() override { ++updates; }
};

TEST_F(InspectorWindows, PointerHandlersTrackTheWindowUnderThePointerAndTheActiveOne) {
  using A = RuntimeEditorApplication;
  struct Case {
    RuntimeWindowType type;
    bool handled;  // the UI handlers act (not for the two view windows)
  };
  for (const Case& c : {Case{RuntimeWindowType::Hierarchy, true}, Case{RuntimeWindowType::GameView, false},
                        Case{RuntimeWindowType::SceneView, false}}) {
    SCOPED_TRACE(int(c.type));
    auto* go = rt::GameObject::Create("w");
    // The object is inactive while the component is added, so WindowType is already set when the
    // window wakes and is listed under its type.
    go->SetActive(false);
    auto* w = go->AddComponent<CountingWindow>();
    w->WindowType = c.type;
    go->SetActive(true);
    // Clears the window left active by earlier work. The cast gives the null pointer a definite
    // type for the call.
    A::ActivateWindow(static_cast<RuntimeEditorWindow*>(nullptr));
    rt::PointerEventData e;
    w->OnPointerEnter(e);
    EXPECT_EQ(w->IsPointerOver(), c.handled);
    EXPECT_EQ(A::IsPointerOverWindow(w), c.handled);
    w->OnPointerDown(e);
    EXPECT_EQ(A::IsActiveWindow(w), c.handled);
    w->OnPointerExit(e);
    // For the two view windows this holds because entering never marked them, and for the
    // hierarchy window because leaving cleared the mark.
    EXPECT_FALSE(w->IsPointerOver());
    EXPECT_FALSE(A::IsPointerOverWindow(w));
    // Destroyed: no longer listed, and the active window is cleared.
    A::ActivateWindow(w);
    // Activation by code works for all three types, so the cleanup is checked for the view windows
    // as well. After this line go and w are dangling, and only the application is asked.
    rt::Object::DestroyImmediate(go);
    EXPECT_EQ(A::ActiveWindow(), nullptr);
    EXPECT_EQ(A::GetWindow(c.type), nullptr);
  }
}

TEST_F(InspectorWindows, WindowsOfTypeOtherNeverRunTheirUpdate) {
  for (RuntimeWindowType type : {RuntimeWindowType::Other, RuntimeWindowType::Hierarchy}) {
    auto* go = rt::GameObject::Create("w");
    go->SetActive(false);
    auto* w = go->AddComponent<CountingWindow>();
    w->WindowType = type;
    go->SetActive(true);
    // A window of type Other is listed like the rest; only its update is withheld.
    EXPECT_EQ(RuntimeEditorApplication::GetWindow(type), w);
    Frames(3);
    // Three frames give exactly three updates for the hierarchy window, so the zero for Other is
    // not just a matter of no frame having run.
    EXPECT_EQ(w->updates, type == RuntimeWindowType::Other ? 0 : 3);
    rt::Object::DestroyImmediate(go);
    EXPECT_EQ(RuntimeEditorApplication::GetWindow(type), nullptr);
  }
}

}  // namespace

// Registers the test window together with its base type. It exposes no members, so the body is
// empty. The line can stand outside the unnamed namespace because those names remain visible in
// the same source file.
RT_TYPE(CountingWindow, RuntimeEditorWindow) {}
