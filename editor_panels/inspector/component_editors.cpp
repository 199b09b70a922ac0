/*
 * Builds the inspector's editors: GameObjectEditor goes through the selected object's components
 * and creates a ComponentEditor for each one that has an enabled prefab. SetComponent then binds
 * that editor to its component, collects property descriptors and makes one row for each property
 * with a usable editor. The descriptors come from a registered IComponentDescriptor or, failing
 * that, from the type's reflected members. Gizmos are created and destroyed along with the rows.
 * ColliderEditor ties them to an edit toggle, and TransformEditor adds axis locks to its rows.
 */
#include "editor_panels/inspector/component_editors.h"

#include <algorithm>
#include <stdexcept>

#include "editor/runtime/editor_selection.h"
#include "editor/runtime/editor_undo.h"
#include "editor/runtime/expose_to_editor.h"
#include "editor/runtime/runtime_editor_application.h"
#include "editor_panels/inspector/editors_map.h"
#include "editor_panels/inspector/list_editors.h"
#include "editor_panels/inspector/vector_editors.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/physics/collider.h"
#include "runtime/prefs/player_prefs.h"

namespace {

// The type registry's own qualified name, with the code module it comes from.
std::string QualifiedName(const rt::TypeInfo* type) {
  // A type Foo with no module gives "Foo, client". The text is part of the preference key in
  // ExpandedKey, so changing its form would lose the stored expanded states.
  return type->fullName() + ", " + (type->module().empty() ? std::string("client") : type->module());
}

using DescriptorMap = std::map<const rt::TypeInfo*, std::shared_ptr<IComponentDescriptor>>;

// Creates one instance of every registered type that implements the descriptor interface and files
// it under the component type it describes. Types that cannot be created or that name no component
// type are logged and left out.
DescriptorMap BuildDescriptors() {
  DescriptorMap out;
  const rt::TypeInfo* iface = rt::TypeOf<IComponentDescriptor>();
  for (const rt::TypeInfo* t : rt::TypeRegistry::All()) {
    if (t == iface || !t->IsSubclassOf(iface) || t->Is(rt::TypeFlags::Interface)) continue;
    std::shared_ptr<void> made = t->CanCreate() ? t->NewInstance() : nullptr;
    auto* d = made ? static_cast<IComponentDescriptor*>(t->CastTo(made.get(), iface)) : nullptr;
    if (d == nullptr) {
      rt::Debug::LogWarning("Unable to instantiate selector of type " + t->fullName());
      continue;
    }
    const rt::TypeInfo* componentType = d->ComponentType();
    if (componentType == nullptr) {
      rt::Debug::LogWarningFormat("ComponentType is null. Selector Type {0}", t->fullName());
      continue;
    }
    // Shares ownership with the created object but points at its interface part, whose address may
    // differ from the object's own. The object is therefore still released as the type it was
    // created as.
    auto shared = std::shared_ptr<IComponentDescriptor>(made, d);
    // emplace does not overwrite, so the first descriptor found for a component type stays. For a
    // duplicate, the iterator points at that first one, which the warning names as the one in use.
    auto [it, added] = out.emplace(componentType, shared);
    if (!added) {
      const IComponentDescriptor& first = *it->second;
      const rt::TypeInfo* kept = rt::TypeRegistry::Get(typeid(first));
      rt::Debug::LogWarningFormat("Duplicate selector for {0} found. Type name {1}. Using {2} instead",
                                  componentType->fullName(), t->fullName(), kept ? kept->fullName() : "?");
    }
  }
  return out;
}

DescriptorMap& Descriptors() {
  // Built on first use and kept for the process, so a descriptor type registered after that is not
  // found.
  static DescriptorMap map = BuildDescriptors();
  return map;
}

// The members a built-in component shows: its public, readable and writable instance members,
// the type's own before its bases' (this engine keeps many of its components' settings as fields).
std::vector<const rt::MemberInfo*> BuiltInMembers(const rt::TypeInfo* type) {
  std::vector<const rt::MemberInfo*> out;
  for (const rt::TypeInfo* t = type; t != nullptr; t = t->base()) {
    for (const rt::MemberInfo& m : t->members()) {
      if (m.isStatic || m.isConstant || m.ignore || !m.canRead || !m.canWrite) continue;
      // A property needs a public getter and a public setter besides its own public flag; one with
      // a private setter is left out. A field needs only to be public.
      const bool open =
          m.kind == rt::MemberKind::Property ? m.getterPublic && m.setterPublic && m.isPublic : m.isPublic;
      if (open) out.push_back(&m);
    }
  }
  return out;
}

}  // namespace

// ---- the transform's descriptor ----

rt::Vector3 TransformPropertyConverter::Rotation() const {
  rt::Transform* t = Component.get();
  return t ? t->eulerAngles() : rt::Vector3(0, 0, 0);
}

void TransformPropertyConverter::SetRotation(rt::Vector3 eulerAngles) {
  if (rt::Transform* t = Component.get()) t->SetEulerAngles(eulerAngles);
}

std::string TransformComponentDescriptor::DisplayName() const { return rt::TypeOf<rt::Transform>()->name(); }

const rt::TypeInfo* TransformComponentDescriptor::ComponentType() const { return rt::TypeOf<rt::Transform>(); }

std::shared_ptr<void> TransformComponentDescriptor::CreateConverter(ComponentEditor* editor) {
  auto c = std::make_shared<TransformPropertyConverter>();
  // The cast gives null for a component that is no transform; the converter then reads a zero
  // rotation and ignores writes.
  if (editor) c->Component = dynamic_cast<rt::Transform*>(editor->Component());
  return c;
}

// Position and scale are edited on the transform directly. The rotation row instead works on the
// converter's Euler angles and names the transform's own rotation as the component member behind
// it, which is what OnResetClick copies and TransformEditor matches for the locks.
std::vector<PropertyDescriptor> TransformComponentDescriptor::GetProperties(ComponentEditor* editor,
                                                                            const std::shared_ptr<void>& converter) {
  rt::Component* component = editor ? editor->Component() : nullptr;
  const rt::MemberInfo& position = Strong::MemberInfo(&rt::Transform::position, "position");
  const rt::MemberInfo& rotation = Strong::MemberInfo(&rt::Transform::rotation, "rotation");
  const rt::MemberInfo& scale = Strong::MemberInfo(&rt::Transform::localScale, "localScale");
  const rt::MemberInfo& euler = Strong::MemberInfo(&TransformPropertyConverter::Rotation, "Rotation");
  std::vector<PropertyDescriptor> out;
  out.emplace_back("Position", InspectorTarget::Of(component), &position);
  out.emplace_back("Rotation", InspectorTarget::OfShared(converter, rt::TypeOf<TransformPropertyConverter>()), &euler,
                   &rotation);
  out.emplace_back("Scale", InspectorTarget::Of(component), &scale);
  return out;
}

// ---- component editor ----

std::string ComponentEditor::ExpandedKey(const rt::TypeInfo* componentType) {
  // The key holds the type, not the object, so collapsing one component's editor also collapses
  // the editors built later for other components of that type.
  return "BH_CE_EX_" + QualifiedName(componentType);
}

IComponentDescriptor* ComponentEditor::DescriptorOf(const rt::TypeInfo* componentType) {
  auto& map = Descriptors();
  auto it = map.find(componentType);
  return it == map.end() ? nullptr : it->second.get();
}

// Searches from the component's own type up to, but not including, rt::Object for a public,
// readable and writable bool property called "enabled". A member of that name that does not fit,
// such as a field, does not end the search; a base type may still supply the switch.
const rt::MemberInfo* ComponentEditor::EnabledPropertyOf(const rt::TypeInfo* componentType) {
  const rt::TypeInfo* root = rt::TypeOf<rt::Object>();
  for (const rt::TypeInfo* t = componentType; t != nullptr && t != root; t = Reflection::BaseType(t)) {
    const rt::MemberInfo* m = t->FindMember("enabled", false);
    if (m == nullptr || m->kind != rt::MemberKind::Property || m->isStatic || !m->isPublic) continue;
    if (m->type == rt::TypeOf<bool>() && m->canRead && m->canWrite) return m;
  }
  return nullptr;
}

bool ComponentEditor::IsComponentExpanded() const {
  rt::Component* c = Component();
  // A type with no stored state reads as 1, so editors start expanded.
  return c == nullptr || rt::PlayerPrefs::GetInt(ExpandedKey(rt::TypeRegistry::TypeOfObject(c)), 1) == 1;
}

void ComponentEditor::SetIsComponentExpanded(bool expanded) {
  if (rt::Component* c = Component())
    rt::PlayerPrefs::SetInt(ExpandedKey(rt::TypeRegistry::TypeOfObject(c)), expanded ? 1 : 0);
}

const rt::MemberInfo* ComponentEditor::EnabledProperty() const {
  rt::Component* c = Component();
  return c ? EnabledPropertyOf(rt::TypeRegistry::TypeOfObject(c)) : nullptr;
}

bool ComponentEditor::IsComponentEnabled() const {
  const rt::MemberInfo* m = EnabledProperty();
  // A component without a switch counts as enabled; otherwise it could never get a gizmo.
  if (m == nullptr) return true;
  return InspectorTarget::Of(Component()).Read(*m).AsBool();
}

IComponentDescriptor* ComponentEditor::GetComponentDescriptor() const {
  rt::Component* c = Component();
  return c ? DescriptorOf(rt::TypeRegistry::TypeOfObject(c)) : nullptr;
}

// The sources are tried in order: the type's descriptor, then the serializable fields for a
// script, or the open members for a built-in component. Without a component the list is empty.
std::vector<PropertyDescriptor> ComponentEditor::GetDescriptors(const std::shared_ptr<void>& converter) {
  rt::Component* c = Component();
  if (c == nullptr) return {};
  if (IComponentDescriptor* d = GetComponentDescriptor()) return d->GetProperties(this, converter);
  const rt::TypeInfo* type = rt::TypeRegistry::TypeOfObject(c);
  const InspectorTarget target = InspectorTarget::Of(c);
  std::vector<PropertyDescriptor> out;
  const auto members = Reflection::IsScript(type) ? Reflection::GetSerializableFields(type) : BuiltInMembers(type);
  for (const rt::MemberInfo* m : members) out.emplace_back(m->name, target, m);
  return out;
}

// Binds the editor to a component and builds it. A null component throws. The member is set before
// anything else, because the descriptor, the switch and the expanded state are all looked up
// through Component().
void ComponentEditor::SetComponent(rt::Component* value) {
  if (value == nullptr) throw std::invalid_argument("value");
  m_component = value;
  IComponentDescriptor* componentDescriptor = GetComponentDescriptor();
  if (BoolEditor* enabled = EnabledEditor.get()) {
    if (const rt::MemberInfo* sw = EnabledProperty()) {
      enabled->gameObject()->SetActive(true);
      // The header's switch edits the component directly. Flipping it creates or removes the gizmo
      // at once, and the end of an edit is passed to whatever EndEditCallback holds at that time.
      enabled->Init(
          InspectorTarget::Of(value), sw, std::string(), [] {},
          [this, componentDescriptor] {
            if (IsComponentEnabled())
              TryCreateGizmo(componentDescriptor);
            else
              DestroyGizmo();
          },
          [this] {
            if (EndEditCallback) EndEditCallback();
          },
          true);
    } else {
      enabled->gameObject()->SetActive(false);
    }
  }
  if (rt::Text* header = Header.get())
    header->SetText(componentDescriptor ? componentDescriptor->DisplayName()
                                        : rt::TypeRegistry::TypeOfObject(value)->name());
  // Set without notification: once Start has attached its listener, a notified change would run
  // OnExpanded and build the rows, and BuildEditor below would then build them again.
  if (rt::Toggle* t = Expander.get()) t->SetIsOnWithoutNotify(IsComponentExpanded());
  BuildEditor();
}

// Rows are built only while the expander is on; a collapsed editor gets them later from
// OnExpanded. A component with nothing to show hides the expander graphics and gets no rows or
// gizmo.
void ComponentEditor::BuildEditor() {
  IComponentDescriptor* componentDescriptor = GetComponentDescriptor();
  // The converter has to exist before the descriptors are collected, because a descriptor may
  // point a row at it, as the transform's rotation row does.
  if (componentDescriptor) m_converter = componentDescriptor->CreateConverter(this);
  const std::vector<PropertyDescriptor> descriptors = GetDescriptors(m_converter);
  if (descriptors.empty()) {
    if (rt::GameObject* g = ExpanderGraphics.get()) g->SetActive(false);
    return;
  }
  if (Expander && Expander->isOn()) {
    if (rt::GameObject* g = ExpanderGraphics.get()) g->SetActive(true);
    BuildEditor(componentDescriptor, descriptors);
  }
}

void ComponentEditor::BuildEditor(IComponentDescriptor* componentDescriptor,
                                  const std::vector<PropertyDescriptor>& descriptors) {
  // Old rows and gizmo go first, so that building again does not double them.
  DestroyEditor();
  TryCreateGizmo(componentDescriptor);
  // The enabled switch already has its editor in the header and gets no row. The null test below
  // matters for a descriptor without a member: when there is no switch either, it still reaches
  // InstantiatePropertyEditor, which logs it.
  const rt::MemberInfo* sw = EnabledProperty();
  for (const PropertyDescriptor& d : descriptors)
    if (d.MemberInfo != sw || sw == nullptr) BuildPropertyEditor(d);
}

void ComponentEditor::BuildPropertyEditor(const PropertyDescriptor& descriptor) {
  PropertyEditor* row = InstantiatePropertyEditor(descriptor);
  if (row == nullptr) return;
  // The limits are set before InitEditor, so the row already has them when it first shows its
  // value.
  if (descriptor.Range) {
    if (auto* range = dynamic_cast<RangeEditor*>(row)) {
      range->Min = descriptor.Range->Min;
      range->Max = descriptor.Range->Max;
    }
  }
  InitEditor(row, descriptor);
}

// Returns null when the property gets no row. A type with no editor prefab, or with its editor
// disabled, is skipped quietly; a missing member or type, or a prefab without a PropertyEditor, is
// logged.
PropertyEditor* ComponentEditor::InstantiatePropertyEditor(const PropertyDescriptor& descriptor) {
  if (descriptor.MemberInfo == nullptr) {
    rt::Debug::LogError("desciptor.MemberInfo is null");
    return nullptr;
  }
  const rt::TypeInfo* type = descriptor.MemberType();
  if (type == nullptr) {
    rt::Debug::LogError("descriptor.MemberType is null");
    return nullptr;
  }
  rt::Prefab* prefab = EditorsMap::GetPropertyEditor(type, false);
  if (prefab == nullptr || !EditorsMap::IsPropertyEditorEnabled(type)) return nullptr;
  PropertyEditor* row = InstantiateRow(prefab, EditorsPanel.get());
  if (row == nullptr) rt::Debug::LogErrorFormat("editor {0} is not PropertyEditor", prefab->name());
  return row;
}

void ComponentEditor::InitEditor(PropertyEditor* editor, const PropertyDescriptor& descriptor) {
  editor->Init(descriptor.Target, descriptor.MemberInfo, descriptor.Label, {}, descriptor.ValueChangedCallback, {},
               true, descriptor.ChildDesciptors.get());
}

PropertyEditor* ComponentEditor::GetPropertyEditor(const rt::MemberInfo* member) const {
  rt::Transform* panel = EditorsPanel.get();
  if (panel == nullptr) return nullptr;
  for (int i = 0; i < panel->childCount(); ++i) {
    auto* row = panel->GetChild(i)->gameObject()->GetComponent<PropertyEditor>();
    // Rows are matched by the member's address, so the caller must pass the row's own member: for
    // the transform's rotation that is the converter's "Rotation", not the transform's "rotation".
    if (row != nullptr && row->MemberInfo() == member) return row;
  }
  return nullptr;
}

void ComponentEditor::ReloadEditors() {
  rt::Transform* panel = EditorsPanel.get();
  if (panel == nullptr) return;
  for (int i = 0; i < panel->childCount(); ++i)
    if (auto* row = panel->GetChild(i)->gameObject()->GetComponent<PropertyEditor>()) row->Reload();
}

void ComponentEditor::DestroyEditor() {
  DestroyGizmo();
  DestroyChildRows(EditorsPanel.get());
}

// Does nothing without a gizmo type or while the component is disabled. Called again for the same
// object, it takes over a gizmo of exactly that type instead of adding a second one.
void ComponentEditor::TryCreateGizmo(IComponentDescriptor* componentDescriptor) {
  if (componentDescriptor == nullptr || componentDescriptor->GizmoType() == nullptr || !IsComponentEnabled()) return;
  rt::Component* c = Component();
  if (c == nullptr) return;
  rt::GameObject* go = c->gameObject();
  const rt::TypeInfo* gizmoType = componentDescriptor->GizmoType();
  rt::Component* gizmo = nullptr;
  for (rt::Component* other : go->components())
    if (other && rt::TypeRegistry::TypeOfObject(other) == gizmoType) gizmo = other;
  if (gizmo == nullptr) gizmo = go->AddComponent(gizmoType->name());
  m_gizmo = gizmo;
  go->SendMessageUpwards("Reset", rt::SendMessageOptions::DontRequireReceiver);
}

void ComponentEditor::DestroyGizmo() {
  // Destroyed at once, not later: BuildEditor may call TryCreateGizmo right after this, and its
  // search would otherwise still find the old gizmo on the object and adopt it.
  if (rt::Component* g = m_gizmo.get()) rt::Object::DestroyImmediate(g);
  m_gizmo = nullptr;
}

void ComponentEditor::OnExpanded(bool expanded) {
  // The new state is stored even when collapsing, so the next editor for this type opens the same
  // way.
  SetIsComponentExpanded(expanded);
  if (!expanded) {
    DestroyEditor();
    return;
  }
  const std::vector<PropertyDescriptor> descriptors = GetDescriptors(m_converter);
  if (rt::GameObject* g = ExpanderGraphics.get()) g->SetActive(true);
  BuildEditor(GetComponentDescriptor(), descriptors);
}

// Resets by example: a temporary object gets a fresh component of the same type, and values are
// copied from it to the edited component within an undo record.
void ComponentEditor::OnResetClick() {
  rt::Component* edited = Component();
  if (edited == nullptr) return;
  EditorUndo::BeginRecord();
  const rt::TypeInfo* type = rt::TypeRegistry::TypeOfObject(edited);
  rt::GameObject* temp = rt::GameObject::Create("reset");
  temp->SetActive(false);
  // A transform is taken from the temporary object, which already has one; other types are added
  // to it by name.
  rt::Component* fresh = type == rt::TypeOf<rt::Transform>() ? temp->transform() : temp->AddComponent(type->name());
  const std::vector<PropertyDescriptor> descriptors = GetDescriptors(m_converter);
  if (fresh != nullptr) {
    const InspectorTarget from = InspectorTarget::Of(fresh), to = InspectorTarget::Of(edited);
    const bool script = Reflection::IsScript(type);
    for (const PropertyDescriptor& d : descriptors) {
      // Copying goes through the component's own member, not the one on display. The rotation
      // row's displayed member belongs to the converter, which is bound to the edited transform
      // and not to the fresh one.
      const rt::MemberInfo* m = d.ComponentMemberInfo;
      if (m == nullptr) continue;
      if (m->kind == rt::MemberKind::Property || script) to.Write(*m, from.Read(*m), nullptr);
    }
  }
  // The writes above went past the rows, so each row has to read its value again.
  for (const PropertyDescriptor& d : descriptors)
    if (PropertyEditor* row = GetPropertyEditor(d.MemberInfo)) row->Reload();
  rt::Object::DestroyImmediate(temp);
  EditorUndo::EndRecord();
  EditorUndo::BeginRecord();
  EditorUndo::EndRecord();
}

void ComponentEditor::Start() {
  // Listeners are attached only when a component is already bound. listening_ records that, so
  // OnDestroy removes only tokens that were really handed out.
  if (Component() != nullptr) {
    if (rt::Toggle* t = Expander.get())
      expanderToken_ = t->onValueChanged().AddListener([this](bool on) { OnExpanded(on); });
    if (rt::Button* b = ResetButton.get()) resetToken_ = b->onClick().AddListener([this] { OnResetClick(); });
    undoToken_ = EditorUndo::UndoCompleted.Add([this] { OnUndoCompleted(); });
    redoToken_ = EditorUndo::RedoCompleted.Add([this] { OnRedoCompleted(); });
    listening_ = true;
  }
  StartOverride();
}

void ComponentEditor::OnDestroy() {
  if (listening_) {
    // The undo events do not belong to this editor and outlive it; a listener left behind would
    // call into a destroyed object.
    EditorUndo::UndoCompleted.Remove(undoToken_);
    EditorUndo::RedoCompleted.Remove(redoToken_);
    if (rt::Toggle* t = Expander.get()) t->onValueChanged().RemoveListener(expanderToken_);
    if (rt::Button* b = ResetButton.get()) b->onClick().RemoveListener(resetToken_);
    listening_ = false;
  }
  if (rt::Component* g = m_gizmo.get()) rt::Object::Destroy(g);
  m_gizmo = nullptr;
  OnDestroyOverride();
}

// ---- collider editor ----

void ColliderEditor::AwakeOverride() {
  // Remembered from the start, because OnDestroyOverride puts this tool back even if collider
  // editing was never switched on.
  m_lastTool = RuntimeTools::Current();
  toolToken_ = RuntimeTools::ToolChanged.Add([this] { OnToolChanged(); });
}

void ColliderEditor::OnDestroyOverride() {
  RuntimeTools::ToolChanged.Remove(toolToken_);
  if (rt::Toggle* t = m_editColliderButton.get()) t->onValueChanged().RemoveListener(toggleToken_);
  RuntimeTools::SetCurrent(m_lastTool);
}

// Adds the edit toggle after the base class has cleared the panel and made the property rows. A
// prefab instance without a toggle is destroyed again, and the editor then has no edit mode
// button.
void ColliderEditor::BuildEditor(IComponentDescriptor* componentDescriptor,
                                 const std::vector<PropertyDescriptor>& descriptors) {
  ComponentEditor::BuildEditor(componentDescriptor, descriptors);
  rt::Prefab* prefab = ToggleButton.get();
  rt::GameObject* go = prefab ? prefab->Instantiate(EditorsPanel.get(), false) : nullptr;
  rt::Toggle* toggle = go ? go->GetComponent<rt::Toggle>() : nullptr;
  if (toggle == nullptr) {
    if (go) rt::Object::DestroyImmediate(go);
    return;
  }
  m_editColliderButton = toggle;
  // m_isEditing survives a rebuild, so the new toggle takes it over. Without notification, because
  // OnEditCollider would otherwise run again and store None as the last tool.
  toggle->SetIsOnWithoutNotify(m_isEditing);
  toggleToken_ = toggle->onValueChanged().AddListener([this](bool on) { OnEditCollider(on); });
}

void ColliderEditor::DestroyEditor() {
  ComponentEditor::DestroyEditor();
  if (rt::Toggle* t = m_editColliderButton.get()) {
    t->onValueChanged().RemoveListener(toggleToken_);
    rt::Object::Destroy(t->gameObject());
  }
  m_editColliderButton = nullptr;
}

void ColliderEditor::OnEditCollider(bool edit) {
  // Set before the gizmo call below, since TryCreateGizmo does nothing while this is false.
  m_isEditing = edit;
  if (edit) {
    m_lastTool = RuntimeTools::Current();
    // Raises ToolChanged, which OnToolChanged ignores for None; without that early return,
    // entering edit mode would end it at once.
    RuntimeTools::SetCurrent(RuntimeTool::None);
    TryCreateGizmo(GetComponentDescriptor());
  } else {
    RuntimeTools::SetCurrent(m_lastTool);
    DestroyGizmo();
  }
}

// Picking a real tool ends collider editing.
void ColliderEditor::OnToolChanged() {
  if (RuntimeTools::Current() == RuntimeTool::None) return;
  m_isEditing = false;
  // Must precede the toggle change: switching the toggle off runs OnEditCollider(false), which
  // sets m_lastTool as the current tool. With the old value there, the tool just picked would be
  // replaced by the earlier one.
  m_lastTool = RuntimeTools::Current();
  if (rt::Toggle* t = m_editColliderButton.get()) t->SetIsOn(false);
}

// The base class calls this whenever rows are built or the component is enabled; the test keeps
// the gizmo away until the edit toggle is on.
void ColliderEditor::TryCreateGizmo(IComponentDescriptor* componentDescriptor) {
  if (m_isEditing) ComponentEditor::TryCreateGizmo(componentDescriptor);
}

// ---- transform editor ----

void TransformEditor::InitEditor(PropertyEditor* editor, const PropertyDescriptor& descriptor) {
  // The base class initializes the row first; the axis locks are then applied on top of it.
  // Without locks, or for a row that is no Vector3Editor, it stays as the base class left it.
  ComponentEditor::InitEditor(editor, descriptor);
  const std::shared_ptr<LockObject> locks = RuntimeTools::LockAxes;
  auto* row = dynamic_cast<Vector3Editor*>(editor);
  if (!locks || row == nullptr) return;
  const rt::MemberInfo* m = descriptor.ComponentMemberInfo;
  if (m == nullptr) return;
  // A lock is the opposite of interactable: with only PositionY locked, the position row keeps X
  // and Z editable and blocks Y.
  const auto apply = [row](bool x, bool y, bool z) {
    row->SetIsXInteractable(!x);
    row->SetIsYInteractable(!y);
    row->SetIsZInteractable(!z);
  };
  if (m->name == "position")
    apply(locks->PositionX, locks->PositionY, locks->PositionZ);
  else if (m->name == "rotation")
    apply(locks->RotationX, locks->RotationY, locks->RotationZ);
  else if (m->name == "localScale")
    apply(locks->ScaleX, locks->ScaleY, locks->ScaleZ);
}

// ---- object editor ----

void GameObjectEditor::Start() {
  // Works on the object active at this moment; with no selection the panel stays empty and no
  // listener is attached.
  rt::GameObject* go = EditorSelection::activeGameObject();
  if (go == nullptr) return;
  auto* expose = go->GetComponent<ExposeToEditor>();
  auto* item = go->GetComponent<HierarchyItem>();
  std::vector<const rt::Component*> excluded;
  // The editor's own helpers are not shown as components: the ExposeToEditor, the colliders it
  // lists, and the HierarchyItem.
  if (expose != nullptr) {
    if (const auto& colliders = expose->Colliders())
      for (const auto& c : *colliders) excluded.push_back(c.get());
    excluded.push_back(expose);
  }
  if (item != nullptr) excluded.push_back(item);
  if (rt::InputField* name = InputName.get()) {
    name->SetTextWithoutNotify(go->name());
    nameToken_ = name->onEndEdit().AddListener([this](const std::string& n) { OnEndEditName(n); });
  }
  if (rt::Toggle* t = TogEnableDisable.get()) {
    t->SetIsOnWithoutNotify(go->activeSelf());
    toggleToken_ = t->onValueChanged().AddListener([this](bool on) { OnEnableDisable(on); });
  }
  // A copy, because SetComponent below may add a gizmo component to this same object, which would
  // change the list during the loop.
  const std::vector<rt::Component*> components(go->components().begin(), go->components().end());
  for (rt::Component* c : components) {
    if (c == nullptr || std::find(excluded.begin(), excluded.end(), c) != excluded.end()) continue;
    if ((uint32_t(c->hideFlags) & uint32_t(rt::HideFlags::HideInInspector)) != 0) continue;
    const rt::TypeInfo* type = rt::TypeRegistry::TypeOfObject(c);
    if (!EditorsMap::IsObjectEditorEnabled(type)) continue;
    rt::Prefab* prefab = EditorsMap::GetObjectEditor(type, false);
    if (prefab == nullptr) continue;
    rt::GameObject* made = prefab->Instantiate(ComponentsPanel.get(), false);
    auto* editor = made ? made->GetComponent<ComponentEditor>() : nullptr;
    if (editor == nullptr) {
      if (made) rt::Object::DestroyImmediate(made);
      rt::Debug::LogErrorFormat("editor {0} has no ComponentEditor", prefab->name());
      continue;
    }
    // Each finished edit in a component's editor, its header switch included, saves the selected
    // objects.
    editor->EndEditCallback = [] { RuntimeEditorApplication::SaveSelectedObjects(); };
    editor->SetComponent(c);
  }
}

void GameObjectEditor::OnDestroy() {
  if (rt::InputField* name = InputName.get()) name->onEndEdit().RemoveListener(nameToken_);
  if (rt::Toggle* t = TogEnableDisable.get()) t->onValueChanged().RemoveListener(toggleToken_);
}

void GameObjectEditor::OnEnableDisable(bool enable) {
  if (rt::GameObject* go = EditorSelection::activeGameObject()) go->SetActive(enable);
}

void GameObjectEditor::OnEndEditName(const std::string& name) {
  rt::GameObject* go = EditorSelection::activeGameObject();
  if (go == nullptr) return;
  // An object with an ExposeToEditor is renamed through it; only one without it is renamed
  // directly.
  if (auto* expose = go->GetComponent<ExposeToEditor>())
    expose->SetName(name);
  else
    go->SetName(name);
}

RT_TYPE(IComponentDescriptor) {}
RT_TYPE(TransformPropertyConverter) {
  t.Field("Component", &TransformPropertyConverter::Component);
  // The name must stay equal to the one GetProperties asks for when it builds the rotation row.
  t.Property("Rotation", &TransformPropertyConverter::Rotation, &TransformPropertyConverter::SetRotation);
}
// BuildDescriptors finds descriptors through this declared interface; a new descriptor type
// registered without it would be passed over.
RT_TYPE(TransformComponentDescriptor) { t.Implements<IComponentDescriptor>(); }
RT_TYPE(ComponentEditor, rt::ScriptBehaviour) {
  t.Field("EditorsPanel", &ComponentEditor::EditorsPanel);
  t.Field("EnabledEditor", &ComponentEditor::EnabledEditor);
  t.Field("Header", &ComponentEditor::Header);
  t.Field("Expander", &ComponentEditor::Expander);
  t.Field("ExpanderGraphics", &ComponentEditor::ExpanderGraphics);
  t.Field("ResetButton", &ComponentEditor::ResetButton);
}
RT_TYPE(ColliderEditor, ComponentEditor) { t.Field("ToggleButton", &ColliderEditor::ToggleButton); }
RT_TYPE(TransformEditor, ComponentEditor) {}
RT_TYPE(GameObjectEditor, rt::ScriptBehaviour) {
  t.Field("TogEnableDisable", &GameObjectEditor::TogEnableDisable);
  t.Field("InputName", &GameObjectEditor::InputName);
  t.Field("ComponentsPanel", &GameObjectEditor::ComponentsPanel);
}
