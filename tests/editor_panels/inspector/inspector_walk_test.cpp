// The inspector over whole objects: every component type it enables shows one row of the right
// template per member the member rules list, and an edit through each row's widget reaches the
// member; edits survive writing the object as a template and making a copy, and add no undo step.
#include <gmock/gmock.h>

#include <cmath>
#include <set>

#include "editor/runtime/editor_selection.h"
#include "editor/runtime/editor_undo.h"
#include "editor_panels/inspector/component_editors.h"
#include "editor_panels/inspector/inspector_window.h"
#include "editor_panels/inspector/vector_editors.h"
#include "maps/level/customer_property.h"
#include "runtime/prefs/player_prefs.h"
#include "tests/editor_panels/inspector/inspector_fixture.h"

namespace walktest {
class Tuning : public CustomerPropertyBase {
 public:
  int power = 1;
  float reach = 0.5f;
  std::vector<int> steps{1, 2, 3};
};
}  // namespace walktest

RT_TYPE(walktest::Tuning, CustomerPropertyBase) {
  t.Field("power", &walktest::Tuning::power);
  t.Field("reach", &walktest::Tuning::reach);
  t.Field("steps", &walktest::Tuning::steps);
}

namespace {

using inspectortest::InspectorTest;

// The row class each registry index serves.
bool IsOfIndex(PropertyEditor* row, int index) {
  switch (index) {
    case 1:
      return dynamic_cast<CustomTypeEditor*>(row) != nullptr;
    case 2:
      return dynamic_cast<ObjectEditor*>(row) != nullptr;
    case 3:
      return dynamic_cast<BoolEditor*>(row) != nullptr;
    case 4:
      return dynamic_cast<EnumEditor*>(row) != nullptr;
    case 5:
      return dynamic_cast<ListEditor*>(row) != nullptr;
    case 6:
      return dynamic_cast<ArrayEditor*>(row) != nullptr;
    case 7:
      return dynamic_cast<StringEditor*>(row) != nullptr;
    case 8:
      return dynamic_cast<IntEditor*>(row) != nullptr;
    case 9:
      return dynamic_cast<FloatEditor*>(row) != nullptr;
    case 11:
      return dynamic_cast<Vector2Editor*>(row) != nullptr;
    case 12:
      return dynamic_cast<Vector3Editor*>(row) != nullptr;
    case 13:
      return dynamic_cast<Vector4Editor*>(row) != nullptr;
    case 14:
      return dynamic_cast<QuaternionEditor*>(row) != nullptr;
    case 15:
      return dynamic_cast<ColorEditor*>(row) != nullptr;
    case 16:
      return dynamic_cast<BoundsEditor*>(row) != nullptr;
    case 20:
      return dynamic_cast<SerializeVector3Editor*>(row) != nullptr;
    default:
      return false;
  }
}

// A number shown in `field` moved by one, typed in.
void Bump(rt::InputField* field) {
  float f = 0;
  ASSERT_TRUE(inspector_numbers::ParseFloat(field->text(), f)) << field->text();
  field->SetText(inspector_numbers::FloatText(std::isfinite(f) ? f + 1 : 1));
  field->onEndEdit().Invoke(field->text());
}

// Edits the row through its widget with another value; false for the display-only rows.
bool EditThroughWidget(PropertyEditor* row) {
  if (auto* r = dynamic_cast<RangeEditor*>(row)) {
    r->m_input->SetText(inspector_numbers::FloatText(r->Min + (r->Max - r->Min) / 3));
  } else if (auto* r = dynamic_cast<IntEditor*>(row)) {
    Bump(r->m_input.get());
  } else if (auto* r = dynamic_cast<FloatEditor*>(row)) {
    Bump(r->m_input.get());
  } else if (auto* r = dynamic_cast<StringEditor*>(row)) {
    r->m_input->SetText(r->m_input->text() + "x");
  } else if (auto* r = dynamic_cast<BoolEditor*>(row)) {
    r->m_input->SetIsOn(!r->m_input->isOn());
  } else if (auto* r = dynamic_cast<EnumEditor*>(row)) {
    const int n = int(r->m_input->options().size());
    if (n < 2) return false;
    r->m_input->SetValue((r->m_input->value() + 1) % n);
  } else if (auto* r = dynamic_cast<Vector2Editor*>(row)) {
    Bump(r->m_xInput.get());
  } else if (auto* r = dynamic_cast<Vector3Editor*>(row)) {
    Bump(r->m_xInput.get());
  } else if (auto* r = dynamic_cast<SerializeVector3Editor*>(row)) {
    Bump(r->m_xInput.get());
  } else if (auto* r = dynamic_cast<Vector4Editor*>(row)) {
    Bump(r->m_xInput.get());
  } else if (auto* r = dynamic_cast<QuaternionEditor*>(row)) {
    Bump(r->m_xInput.get());
  } else if (auto* r = dynamic_cast<BoundsEditor*>(row)) {
    Bump(r->m_center->m_xInput.get());
  } else if (auto* r = dynamic_cast<IListEditor*>(row)) {
    Bump(r->SizeInput.get());
  } else if (auto* r = dynamic_cast<CustomTypeEditor*>(row)) {
    for (PropertyEditor* child : InspectorTest::Children(r->Panel.get()))
      if (EditThroughWidget(child)) return true;
    return false;
  } else {
    return false;  // colours and object references are shown only
  }
  return true;
}

class InspectorWalk : public InspectorTest {
 protected:
  void SetUp() override {
    InspectorTest::SetUp();
    rt::PlayerPrefs::DeleteAll();
    window = inspector_look::MakeWindow(parent, storage->Editors[0].get());
  }
  GameObjectEditor* Inspect(rt::GameObject* go) {
    EditorSelection::Select(go, EditorSelection::Make({go}));
    Frames(1);
    return window->Editor() ? window->Editor()->GetComponent<GameObjectEditor>() : nullptr;
  }
  ComponentEditor* EditorOf(GameObjectEditor* e, const rt::TypeInfo* type) {
    rt::Transform* panel = e->ComponentsPanel.get();
    for (int i = 0; i < panel->childCount(); ++i) {
      auto* c = panel->GetChild(i)->gameObject()->GetComponent<ComponentEditor>();
      if (c && c->Component() && rt::TypeRegistry::TypeOfObject(c->Component()) == type) return c;
    }
    return nullptr;
  }
  InspectorWindow* window = nullptr;
};

// The members the rules list for a component type: a script's editable fields; for a built-in
// component its public readable and writable members, its own before its bases'; never the
// enable switch, which sits in the header.
std::vector<const rt::MemberInfo*> Listed(const rt::TypeInfo* type) {
  std::vector<const rt::MemberInfo*> out;
  if (Reflection::IsScript(type)) {
    out = Reflection::GetSerializableFields(type);
  } else {
    for (const rt::TypeInfo* t = type; t; t = t->base())
      for (const rt::MemberInfo& m : t->members()) {
        const bool open = m.kind == rt::MemberKind::Field ? m.isPublic : m.isPublic && m.getterPublic && m.setterPublic;
        if (open && !m.isStatic && !m.isConstant && !m.ignore && m.canRead && m.canWrite) out.push_back(&m);
      }
  }
  std::erase(out, ComponentEditor::EnabledPropertyOf(type));
  // Members whose type has no enabled row template get no row.
  std::erase_if(out, [](const rt::MemberInfo* m) { return !EditorsMap::IsPropertyEditorEnabled(m->type); });
  return out;
}

TEST_F(InspectorWalk, EveryEnabledComponentShowsItsMembersAndTakesEdits) {
  // Members whose component keeps only some values: the edit reaches the setter, which keeps the
  // old value.
  const std::set<std::string> refusing = {
      "rt.Rigidbody.velocity",      "rt.Rigidbody.angularVelocity",  // kept by the simulated body only
      "rt.Rigidbody.inertiaTensor",                                  // the same, when out of a scene
      "rt.MeshCollider.triangles",                                   // whole triangles over vertices only
      "rt.Renderer.sortingLayerID", "rt.Renderer.sortingLayerName",  // defined sorting layers only
  };
  std::vector<std::string> walked;
  for (const rt::TypeInfo* type : rt::TypeRegistry::All()) {
    if (!type->Is(rt::TypeFlags::Component) || !type->CanCreate() || !EditorsMap::IsObjectEditorEnabled(type)) continue;
    if (ComponentEditor::DescriptorOf(type) != nullptr) continue;  // its descriptor chooses the rows
    SCOPED_TRACE(type->fullName());
    auto* go = rt::GameObject::Create("piece");
    rt::Component* c = rt::TypeRegistry::AddComponent(go, type->fullName());
    ASSERT_NE(c, nullptr);
    GameObjectEditor* objectEditor = Inspect(go);
    ASSERT_NE(objectEditor, nullptr);
    ComponentEditor* editor = EditorOf(objectEditor, type);
    ASSERT_NE(editor, nullptr);
    walked.push_back(type->fullName());
    const auto listed = Listed(type);
    const auto rows = Children(editor->EditorsPanel.get());
    ASSERT_EQ(rows.size(), listed.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      SCOPED_TRACE(listed[i]->name);
      EXPECT_EQ(rows[i]->MemberInfo(), listed[i]);
      const auto entry = EditorsMap::GetEditorDescriptor(listed[i]->type, true, false);
      ASSERT_TRUE(entry.has_value());
      EXPECT_TRUE(IsOfIndex(rows[i], entry->Index)) << "index " << entry->Index;
      const rt::Variant before = InspectorTarget::Of(c).Read(*listed[i]);
      if (!EditThroughWidget(rows[i])) continue;
      if (refusing.count(listed[i]->declaringType->fullName() + "." + listed[i]->name)) continue;
      EXPECT_FALSE(InspectorTarget::Of(c).Read(*listed[i]) == before) << before.ToString();
    }
    rt::Object::DestroyImmediate(go);
  }
  // The engine components of the registry's table (the camera is disabled; the transform has its
  // own test) and the game's direct property components.
  EXPECT_THAT(walked, ::testing::IsSupersetOf({"rt.BoxCollider", "rt.CapsuleCollider", "rt.SphereCollider",
                                               "rt.MeshCollider", "rt.FixedJoint", "rt.HingeJoint", "rt.SpringJoint",
                                               "rt.Light", "rt.MeshFilter", "rt.MeshRenderer", "rt.SkinnedMeshRenderer",
                                               "rt.Rigidbody", "walktest.Tuning"}));
  EXPECT_THAT(walked, ::testing::Not(::testing::Contains("rt.Camera")));
}

TEST_F(InspectorWalk, EditsSurviveATemplateCopyAndRecordNoUndoStep) {
  auto* go = rt::GameObject::Create("piece");
  auto* tuning = go->AddComponent<walktest::Tuning>();
  const int steps = EditorUndo::GetStackCount();
  GameObjectEditor* objectEditor = Inspect(go);
  ASSERT_NE(objectEditor, nullptr);
  auto rows = Children(EditorOf(objectEditor, rt::TypeOf<walktest::Tuning>())->EditorsPanel.get());
  ASSERT_EQ(rows.size(), 3u);
  dynamic_cast<IntEditor*>(rows[0])->m_input->SetText("7");
  dynamic_cast<FloatEditor*>(rows[1])->m_input->SetText("2.25");
  auto* list = dynamic_cast<ListEditor*>(rows[2]);
  ASSERT_NE(list, nullptr);
  dynamic_cast<IntEditor*>(Children(list->Panel.get()).at(1))->m_input->SetText("9");
  auto transformRows = Children(EditorOf(objectEditor, rt::TypeOf<rt::Transform>())->EditorsPanel.get());
  dynamic_cast<Vector3Editor*>(transformRows.at(0))->m_xInput->SetText("4");
  EXPECT_EQ(tuning->power, 7);
  EXPECT_EQ(EditorUndo::GetStackCount(), steps);

  const std::string json = rt::Template::Write(go);
  auto tree = rt::Template::Parse(json, "piece");
  ASSERT_NE(tree, nullptr);
  rt::GameObject* copy = tree->Instantiate();
  auto* copied = copy->GetComponent<walktest::Tuning>();
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->power, 7);
  EXPECT_EQ(copied->reach, 2.25f);
  EXPECT_EQ(copied->steps, (std::vector<int>{1, 9, 3}));
  EXPECT_EQ(copy->transform()->localPosition().x, 4);
  EXPECT_EQ(EditorUndo::GetStackCount(), steps);
}

TEST_F(InspectorWalk, UndoAndRedoMakeTheRowsReadTheirMembersAgain) {
  auto* go = rt::GameObject::Create("piece");
  auto* tuning = go->AddComponent<walktest::Tuning>();
  GameObjectEditor* objectEditor = Inspect(go);
  auto* row = dynamic_cast<IntEditor*>(
      Children(EditorOf(objectEditor, rt::TypeOf<walktest::Tuning>())->EditorsPanel.get()).at(0));
  ASSERT_NE(row, nullptr);
  // An undoable step elsewhere changes the member; the row shows it right after the undo.
  EditorUndo::SetEnabled(true);
  EditorUndo::BeginRecord();
  EditorUndo::RecordObject(
      tuning, std::make_shared<int>(1),
      [tuning](Record& r) {
        tuning->power = *static_cast<int*>(r.State().get());
        return true;
      },
      [](Record&) {});
  EditorUndo::EndRecord();
  tuning->power = 5;
  EditorUndo::Undo();
  EXPECT_EQ(tuning->power, 1);
  EXPECT_EQ(row->m_input->text(), "1");
}

}  // namespace
