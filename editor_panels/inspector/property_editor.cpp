/*
 * Gives inspector rows their common base: what a row edits, when it may reload, and how its value
 * is read and written. Init stores the callbacks and binds the row to a target, which is an engine
 * object, a shared object or an element accessor; ReadMember and WriteMember then pick the
 * matching path. Two flags guard the value: m_lockValue is set while a row is initialised or
 * reloaded, and m_isEditing holds off reloads between BeginEdit and EndEdit. The drag state here
 * is shared by all rows, and handlers of both drag events can read the dragged items.
 */
#include "editor_panels/inspector/property_editor.h"

#include "editor/runtime/editor_undo.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/transform.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/rect_transform.h"

InspectorTarget InspectorTarget::Of(rt::Object* object) {
  InspectorTarget t;
  if (object == nullptr) return t;
  t.isEngine_ = true;
  t.engine_ = object;
  t.type_ = rt::TypeRegistry::TypeOfObject(object);
  // An object whose type is not registered keeps a null pointer, so member reads come back empty
  // and writes report an error.
  t.ptr_ = t.type_ ? t.type_->FromObject(object) : nullptr;
  return t;
}

InspectorTarget InspectorTarget::OfShared(std::shared_ptr<void> object, const rt::TypeInfo* type) {
  InspectorTarget t;
  // The raw pointer is taken before `object` is moved into keep_, which then keeps it valid for
  // the life of the target and its copies.
  t.ptr_ = object.get();
  t.type_ = object ? type : nullptr;
  t.keep_ = std::move(object);
  return t;
}

InspectorTarget InspectorTarget::OfElement(std::shared_ptr<ListElementAccessor> element) {
  InspectorTarget t;
  // ptr_ stays unset for an element: its value is reached through the accessor, not through a
  // member of an object.
  t.type_ = element ? element->ElementType() : nullptr;
  t.element_ = std::move(element);
  return t;
}

void* InspectorTarget::Declaring(const rt::MemberInfo& member) const {
  void* p = Pointer();
  if (p == nullptr || type_ == nullptr) return nullptr;
  if (member.declaringType == nullptr || member.declaringType == type_) return p;
  return type_->CastTo(p, member.declaringType);
}

rt::Variant InspectorTarget::Read(const rt::MemberInfo& member) const {
  const void* p = Declaring(member);
  return p ? member.Get(p) : rt::Variant();
}

bool InspectorTarget::Write(const rt::MemberInfo& member, const rt::Variant& value, std::string* error) const {
  void* p = Declaring(member);
  if (p == nullptr) {
    if (error) *error = "target is gone";
    return false;
  }
  return member.Set(p, value, error);
}

const rt::TypeInfo* PropertyDescriptor::MemberType() const {
  // A range takes precedence over the member's own type, so such a member is treated as a Range
  // even if it is declared as a number.
  if (Range) return rt::TypeOf<::Range>();
  return MemberInfo ? MemberInfo->type : nullptr;
}

void PropertyEditor::Awake() {
  AwakeOverride();
  m_undoToken = EditorUndo::BeforeUndo.Add([this] { OnBeforeUndo(); });
}

void PropertyEditor::OnDestroy() {
  // Unsubscribed before the row's own teardown, so an undo cannot call into a row that is partly
  // taken down.
  EditorUndo::BeforeUndo.Remove(m_undoToken);
  m_undoToken = 0;
  OnDestroyOverride();
}

void PropertyEditor::Init(InspectorTarget target, const rt::MemberInfo* memberInfo, std::optional<std::string> label,
                          PropertyEditorCallback valueChangingCallback, PropertyEditorCallback valueChangedCallback,
                          PropertyEditorCallback endEditCallback, bool enableUndo,
                          const std::vector<PropertyDescriptor>* childDescriptors) {
  m_valueChangingCallback = std::move(valueChangingCallback);
  m_valueChangedCallback = std::move(valueChangedCallback);
  m_endEditCallback = std::move(endEditCallback);
  m_enableUndo = enableUndo;
  // Null means no filter, while an empty vector still creates the map and so leaves a record
  // without member rows. If a member is described twice, the later entry wins.
  if (childDescriptors != nullptr) {
    m_childDescriptors.emplace();
    for (const PropertyDescriptor& d : *childDescriptors) m_childDescriptors->insert_or_assign(d.MemberInfo, d);
  }
  m_lockValue = true;
  // A destructor releases the lock because InitOverride can throw, and a row left locked would
  // ignore later edits.
  struct Unlock {
    bool& lock;
    ~Unlock() { lock = false; }
  } unlock{m_lockValue};
  InitOverride(target, memberInfo, label);
}

void PropertyEditor::InitOverride(const InspectorTarget& target, const rt::MemberInfo* memberInfo,
                                  const std::optional<std::string>& label) {
  // The checks come before m_target and m_memberInfo are assigned, so a refused call leaves both
  // as they were.
  if (!target.IsPresent()) throw std::invalid_argument("target");
  if (ListElementAccessor* element = target.Element()) {
    if (Label) Label->SetText(element->Name());
    m_memberInfoType = element->ElementType();
  } else {
    if (memberInfo == nullptr) throw std::invalid_argument("memberInfo should be PropertyInfo or FieldInfo");
    m_memberInfoType = memberInfo->type;
    if (Label) Label->SetText(label ? *label : memberInfo->name);
  }
  m_target = target;
  m_memberInfo = memberInfo;
}

void PropertyEditor::Reload() {
  // A reload during an edit could overwrite what the user is typing.
  if (m_isEditing) return;
  m_lockValue = true;
  struct Unlock {
    bool& lock;
    ~Unlock() { lock = false; }
  } unlock{m_lockValue};
  ReloadOverride();
}

void PropertyEditor::BeginEdit(bool) {
  // While locked, widget changes caused by the row filling itself in do not count as edits.
  // Repeated calls are harmless, so every keystroke may make one.
  if (!m_isEditing && !m_lockValue) m_isEditing = true;
}

void PropertyEditor::EndEdit(bool record) {
  // The flag is cleared before the callback, which therefore sees a finished edit. Two begins
  // followed by two EndEdit(true) calls raise it once; EndEdit(false) closes the edit silently.
  const bool raise = m_isEditing && record;
  m_isEditing = false;
  if (raise && m_endEditCallback) m_endEditCallback();
}

void PropertyEditor::SetIndent(float indent) {
  rt::Text* label = Label.get();
  if (label == nullptr) return;
  auto* rect = label->gameObject()->GetComponent<rt::RectTransform>();
  if (rect == nullptr) return;
  const rt::Vector2 min = rect->offsetMin();
  rect->SetOffsetMin({indent, min.y});
}

void PropertyEditor::AttachTo(rt::Transform* parent) {
  transform()->SetParent(parent, false);
  // Finds the nearest row above and adds Indent to its total: with Indent 10, rows below a top row
  // at 0 stand at 10 and their children at 20. The parent must be attached first, as its total is
  // read here. Without a row above, the indent stays as it is.
  for (rt::Transform* t = parent; t != nullptr; t = t->parent()) {
    if (auto* row = t->gameObject()->GetComponent<PropertyEditor>(); row != nullptr && row != this) {
      m_effectiveIndent = row->m_effectiveIndent + Indent;
      SetIndent(float(m_effectiveIndent));
      return;
    }
  }
}

rt::Variant PropertyEditor::ReadMember() const {
  if (ListElementAccessor* element = m_target.Element()) return element->Get();
  if (m_memberInfo == nullptr) return {};
  return m_target.Read(*m_memberInfo);
}

void PropertyEditor::WriteMember(const rt::Variant& value) const {
  std::string error;
  bool ok = false;
  if (ListElementAccessor* element = m_target.Element()) {
    ok = element->Set(value, &error);
  } else if (m_memberInfo != nullptr) {
    ok = m_target.Write(*m_memberInfo, value, &error);
  }
  // A failed write is logged and not thrown, so callers do not learn of it from this method.
  if (!ok) rt::Debug::LogError("inspector: " + (error.empty() ? std::string("member not written") : error));
}

// Rows of a scene that ends without its objects being destroyed one by one leave no handlers.
RT_STATIC_RESET(DragDrop, {
  DragDrop::Reset();
  DragDrop::BeginDrag.Clear();
  DragDrop::Drop.Clear();
});

// The optional tells no drag apart from a drag with an empty item list.
std::optional<std::vector<rt::Ref<rt::Object>>>& DragDrop::items() {
  static std::optional<std::vector<rt::Ref<rt::Object>>> v;
  return v;
}

rt::Object* DragDrop::DragItem() {
  const auto& v = items();
  return v && !v->empty() ? v->front().get() : nullptr;
}

void DragDrop::RaiseBeginDrag(std::vector<rt::Ref<rt::Object>> dragItems) {
  // Stored before the event, so handlers can already ask for DragItem.
  items() = std::move(dragItems);
  BeginDrag.Invoke();
}

void DragDrop::RaiseDrop() {
  // Handlers run first because they still need the items, which are cleared afterwards.
  Drop.Invoke();
  items().reset();
}

void Expander::SetIsExpanded(bool expanded) {
  m_isExpanded = expanded;
  if (rt::GameObject* g = Expanded.get()) g->SetActive(expanded);
  if (rt::GameObject* g = Collapsed.get()) g->SetActive(!expanded);
}

RT_TYPE(Range) {
  t.Field("Min", &Range::Min);
  t.Field("Max", &Range::Max);
}
RT_TYPE(PropertyEditor, rt::ScriptBehaviour) {
  t.Field("Label", &PropertyEditor::Label);
  t.Field("Indent", &PropertyEditor::Indent);
}
RT_TYPE(Expander, rt::ScriptBehaviour) {
  t.Field("Expanded", &Expander::Expanded);
  t.Field("Collapsed", &Expander::Collapsed);
  // Registered with its setter and not as a plain field, so setting it by name also switches the
  // two objects.
  t.Property("IsExpanded", &Expander::IsExpanded, &Expander::SetIsExpanded);
}
