/*
 * Builds the nested rows for lists, arrays and records and carries edits made in them back to the
 * value they belong to. Expanding a row reads its value into m_lastShown and creates child rows
 * under Panel; collapsing destroys them. A child reads and writes through an accessor, which
 * fetches the owner's current value, changes one element or member and hands the whole value back
 * to the owner. Children also report the start and end of an edit, so the owner does not reload
 * meanwhile. On reload a list compares its value with m_lastShown, so code that writes a list must
 * update that copy too.
 */
#include "editor_panels/inspector/list_editors.h"

#include <algorithm>

#include "editor_panels/inspector/editors_map.h"
#include "editor_panels/inspector/number_text.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/transform.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/rect_transform.h"

namespace {

// The element type of a list or array type, else null.
const rt::TypeInfo* ElementTypeOf(const rt::TypeInfo* type) {
  if (Reflection::IsArray(type) || Reflection::IsGenericType(type)) return type->elementType();
  return nullptr;
}

// `value`'s object as a pointer to the type declaring `member`, or null.
void* Declaring(const rt::Variant& value, const rt::MemberInfo& member) {
  void* p = value.AsPointer();
  const rt::TypeInfo* t = value.type();
  if (p == nullptr || t == nullptr || member.declaringType == nullptr || t == member.declaringType) return p;
  // An inherited member expects a pointer to the base part that declares it, which need not be at
  // the same address as the whole object. The result may point into `value`, so callers keep that
  // variant alive while they use it.
  return t->CastTo(p, member.declaringType);
}

size_t CountOf(const rt::Variant& list) {
  // A value without a sequence, such as a null list, counts as zero elements.
  const rt::VariantList* seq = list.AsSequence();
  return seq ? seq->size() : 0;
}

void SetLeft(rt::Component* widget, float left) {
  if (widget == nullptr) return;
  auto* rect = widget->gameObject()->GetComponent<rt::RectTransform>();
  if (rect == nullptr) return;
  // The y offset is written back as it was read, so indenting does not move the widget vertically.
  rect->SetOffsetMin({left, rect->offsetMin().y});
}

}  // namespace

PropertyEditor* InstantiateRow(const rt::Prefab* prefab, rt::Transform* parent) {
  if (prefab == nullptr) return nullptr;
  rt::GameObject* go = prefab->Instantiate(parent, false);
  if (go == nullptr) return nullptr;
  auto* row = go->GetComponent<PropertyEditor>();
  if (row == nullptr) {
    rt::Object::DestroyImmediate(go);
    return nullptr;
  }
  // The object is under `parent` already; this call is needed for the indent, which AttachTo
  // derives from the nearest row above.
  row->AttachTo(parent);
  return row;
}

void DestroyChildRows(rt::Transform* panel) {
  if (panel == nullptr) return;
  // Runs backwards because detaching a child shifts the indexes of those after it. Detaching
  // matters as the destruction is deferred: new rows may be added to the panel in the same frame
  // and must not stand among the old ones.
  for (int i = panel->childCount() - 1; i >= 0; --i) {
    rt::GameObject* child = panel->GetChild(i)->gameObject();
    child->SetActive(false);
    child->transform()->SetParent(nullptr, false);
    rt::Object::Destroy(child);
  }
}

// Does nothing unless an item is being dragged. A pending wait is stopped first, so one row has at
// most one running and a repeated enter starts the half second again.
void HoverExpand::Enter(rt::ScriptBehaviour& owner, rt::Toggle* expander) {
  if (DragDrop::DragItem() == nullptr || expander == nullptr) return;
  Stop(owner);
  m_coExpand = owner.StartRoutine(CoExpand(expander));
}

void HoverExpand::Stop(rt::ScriptBehaviour& owner) {
  if (m_coExpand) owner.StopRoutine(m_coExpand);
  m_coExpand = {};
}

// Takes a Ref rather than a pointer because the toggle can be destroyed during the wait; it then
// reads as null and nothing is switched.
rt::Routine HoverExpand::CoExpand(rt::Ref<rt::Toggle> expander) {
  co_await rt::WaitForSeconds(0.5f);
  // The handle is dropped before the toggle is switched, so listeners that end up in Stop do not
  // try to stop the routine that is calling them.
  m_coExpand = {};
  if (rt::Toggle* t = expander.get()) t->SetIsOn(true);
}

// ---- lists and arrays ----

IListElementAccessor::IListElementAccessor(IListEditor* editor, int index, std::string name)
    : m_index(index), m_editor(editor), m_name(std::move(name)), m_type(editor ? editor->ElementType() : nullptr) {}

rt::Variant IListElementAccessor::GetList() const {
  IListEditor* owner = m_editor.get();
  return owner ? owner->GetValue() : rt::Variant();
}

rt::Variant IListElementAccessor::Get() const {
  const rt::Variant list = GetList();
  const rt::VariantList* seq = list.AsSequence();
  // An index past the end gives an empty value: the list can shrink before the rows made for its
  // old length are rebuilt.
  if (seq == nullptr || m_index < 0 || size_t(m_index) >= seq->size()) return {};
  return (*seq)[size_t(m_index)];
}

bool IListElementAccessor::Set(const rt::Variant& value, std::string* error) {
  IListEditor* owner = m_editor.get();
  rt::Variant list = GetList();
  rt::VariantList* seq = list.AsSequence();
  if (owner == nullptr || seq == nullptr || m_index < 0 || size_t(m_index) >= seq->size()) {
    if (error) *error = "the element is gone";
    return false;
  }
  // The conversion goes into a separate variant, so a value that does not fit the element type is
  // refused before the list is touched. With no known element type the value is stored as it came.
  rt::Variant element = value;
  if (m_type != nullptr && !value.ConvertTo(m_type, element, error)) return false;
  (*seq)[size_t(m_index)] = std::move(element);
  owner->SetValue(list);
  // The rows were made for this list: the next poll must not take the write for an outside change.
  owner->m_lastShown = list;
  return true;
}

// The listeners capture `this`, so their tokens are kept and OnDestroyOverride removes them while
// the widgets still exist.
void IListEditor::AwakeOverride() {
  TypedPropertyEditor<rt::Variant>::AwakeOverride();
  if (rt::Toggle* t = Expander.get())
    expanderToken_ = t->onValueChanged().AddListener([this](bool on) { OnExpanded(on); });
  if (rt::InputField* input = SizeInput.get()) {
    sizeChangeToken_ = input->onValueChanged().AddListener([this](const std::string& v) { OnSizeValueChanged(v); });
    sizeEndToken_ = input->onEndEdit().AddListener([this](const std::string& v) { OnSizeEndEdit(v); });
  }
  SetLeft(SizeLabel.get(), float(Indent));
}

void IListEditor::OnDestroyOverride() {
  if (rt::Toggle* t = Expander.get()) t->onValueChanged().RemoveListener(expanderToken_);
  if (rt::InputField* input = SizeInput.get()) {
    input->onValueChanged().RemoveListener(sizeChangeToken_);
    input->onEndEdit().RemoveListener(sizeEndToken_);
  }
  m_hover.Stop(*this);
}

// The size label sits one Indent deeper than the expander, in line with the child rows. With
// Indent 10 and an indent of 30, the expander starts at 30 and the label at 40.
void IListEditor::SetIndent(float indent) {
  SetLeft(SizeLabel.get(), float(Indent) + indent);
  SetLeft(Expander.get(), indent);
}

void IListEditor::InitOverride(const InspectorTarget& target, const rt::MemberInfo* memberInfo,
                               const std::optional<std::string>& label) {
  ListElementAccessor* element = target.Element();
  // A row made for an element has no memberInfo, so the declared type comes from its accessor.
  // This is how a list inside a list learns its own element type.
  const rt::TypeInfo* declared = element ? element->ElementType() : memberInfo ? memberInfo->type : nullptr;
  m_elementType = ElementTypeOf(declared);
  const std::string name = memberInfo ? memberInfo->name : element ? element->Name() : std::string();
  const auto notFound = [&] {
    rt::Debug::LogWarning("Editor for " + name + " not found");
    rt::Object::Destroy(gameObject());
  };
  if (m_elementType == nullptr) return notFound();
  // A template from the registry replaces the one set on this row; the latter stays as the
  // fallback when the type is disabled or has no template. With neither, the row logs a warning
  // and destroys itself.
  if (EditorsMap::IsPropertyEditorEnabled(m_elementType))
    if (rt::Prefab* p = EditorsMap::GetPropertyEditor(m_elementType, false)) ElementEditor = p;
  if (!ElementEditor) return notFound();
  // Must come before GetValue below, since the base call stores the target and member to read
  // from.
  TypedPropertyEditor<rt::Variant>::InitOverride(target, memberInfo, label);
  if (StartExpanded && Expander) {
    // Long lists start collapsed to avoid building many rows: 7 elements open, 8 do not.
    const bool on = CountOf(GetValue()) < 8;
    // Set without notification because the listener from AwakeOverride would call OnExpanded as
    // well, and the rows would be created twice.
    Expander->SetIsOnWithoutNotify(on);
    OnExpanded(on);
  }
}

rt::Variant IListEditor::Empty() const {
  const rt::TypeInfo* t = MemberInfoType();
  return Reflection::IsArray(t) ? rt::Variant::FromArray({}, t) : rt::Variant::FromList({}, t);
}

// Uses the silent setter: a notification would reach OnSizeValueChanged and open an edit that the
// user did not start.
void IListEditor::ShowCount(const rt::Variant& list) {
  if (rt::InputField* input = SizeInput.get())
    input->SetTextWithoutNotify(inspector_numbers::IntText(int32_t(CountOf(list))));
}

void IListEditor::SetInputField(const rt::Variant& list) {
  if (list.AsSequence() != nullptr) {
    ShowCount(list);
    return;
  }
  SetValue(Empty());  // refused while the value is locked, as it is here
}

void IListEditor::OnExpanded(bool isExpanded) {
  if (rt::GameObject* g = SizeEditor.get()) g->SetActive(isExpanded);
  if (rt::Transform* p = Panel.get()) p->gameObject()->SetActive(isExpanded);
  // Reloads are skipped while collapsed, so m_lastShown may be out of date; it is read again
  // before rows are made from it.
  m_lastShown = GetValue();
  if (isExpanded)
    CreateElementEditors(m_lastShown);
  else
    DestroyChildRows(Panel.get());
}

// Appends rows without clearing the panel, so callers make sure that it is empty first.
void IListEditor::CreateElementEditors(const rt::Variant& list) {
  const size_t count = CountOf(list);
  for (size_t i = 0; i < count; ++i) {
    PropertyEditor* row = InstantiateRow(ElementEditor.get(), Panel.get());
    if (row == nullptr) continue;
    auto accessor = std::make_shared<IListElementAccessor>(this, int(i), "Element " + std::to_string(i));
    // The name is copied out before the accessor is moved into the target.
    std::string label = accessor->Name();
    // memberInfo is null because the accessor supplies name and type. The child gets no end-edit
    // callback and has undo off: its changes open and close the edit of this row, whose own
    // callback then reports it.
    row->Init(
        InspectorTarget::OfElement(std::move(accessor)), nullptr, std::move(label), [this] { OnValueChanging(); },
        [this] { OnValueChanged(); }, {}, false, nullptr);
  }
}

void IListEditor::BuildEditor() {
  DestroyChildRows(Panel.get());
  CreateElementEditors(m_lastShown);
}

// Runs with the value locked by Reload, and not at all during an edit. A change from [1,2,3] to
// [1,5,3] is found at index 1 and rebuilds the rows, but leaves the size field alone since the
// count is still 3.
void IListEditor::ReloadOverride() {
  if (!IsExpanded()) return;
  rt::Variant next = GetValue();
  const rt::VariantList* now = next.AsSequence();
  const rt::VariantList* old = m_lastShown.AsSequence();
  if (now == nullptr && old == nullptr) return;
  bool differ = now == nullptr || old == nullptr || now->size() != old->size();
  // Two variants sharing one sequence object need no comparison by element.
  if (!differ && now != old) {
    for (size_t i = 0; i < now->size() && !differ; ++i) differ = !((*now)[i] == (*old)[i]);
  }
  if (!differ) return;
  // Has to be worked out before the assignment below, which replaces the list that `old` points
  // into.
  const bool countChanged = now == nullptr || old == nullptr || now->size() != old->size();
  m_lastShown = next;
  m_currentValue = std::move(next);
  if (countChanged) ShowCount(m_lastShown);
  BuildEditor();
}

void IListEditor::OnSizeEndEdit(const std::string& value) {
  const rt::Variant list = GetValue();
  int32_t n = 0;
  // Text such as "abc", "-1" or a number beyond 32 bits is refused, and the field goes back to the
  // current count. "1,000" is accepted as 1000.
  if (!inspector_numbers::ParseInt(value, n) || n < 0) {
    ShowCount(list);
    // Nothing changed: the edit that typing opened closes without its callback.
    EndEdit(false);
    return;
  }
  // The old rows hold indexes into the old list, so they go before the resized one is stored.
  DestroyChildRows(Panel.get());
  rt::Variant resized = Resize(list, n);
  SetValue(resized);
  // Without this the next reload would see a new count and build the rows a second time.
  m_lastShown = resized;
  // Closed after the write, so the end-edit callback finds the resized list in place.
  EndEdit(true);
  ShowCount(resized);
  if (IsExpanded()) CreateElementEditors(resized);
}

void IListEditor::OnPointerEnter(rt::PointerEventData&) { m_hover.Enter(*this, Expander.get()); }

void IListEditor::OnPointerExit(rt::PointerEventData&) { m_hover.Stop(*this); }

// Works on a copy of the elements. Growing [a,b] to 4 gives [a,b,d,d], where d is the default of
// the element type; a negative size is taken as 0.
rt::Variant ListEditor::Resize(const rt::Variant& list, int size) {
  rt::VariantList items;
  if (const rt::VariantList* seq = list.AsSequence()) items = *seq;
  const size_t n = size_t(std::max(size, 0));
  while (items.size() > n) items.pop_back();
  while (items.size() < n) items.push_back(Reflection::GetDefault(ElementType()));
  return rt::Variant::FromList(std::move(items), MemberInfoType());
}

rt::Variant ArrayEditor::Resize(const rt::Variant& list, int size) {
  const size_t n = size_t(std::max(size, 0));
  const rt::VariantList* old = list.AsSequence();
  rt::VariantList items;
  items.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    // The index stops at the last old element: [1,2] grown to 4 reads indexes 0,1,1,1 and gives
    // [1,2,2,2], and cut to 1 gives [1]. A null or empty array has nothing to repeat, so it is
    // filled with defaults.
    if (old != nullptr && !old->empty())
      items.push_back((*old)[std::min(i, old->size() - 1)]);
    else
      items.push_back(Reflection::GetDefault(ElementType()));
  }
  return rt::Variant::FromArray(std::move(items), MemberInfoType());
}

// ---- records ----

CustomTypeFieldAccessor::CustomTypeFieldAccessor(CustomTypeEditor* editor, const rt::MemberInfo* memberInfo,
                                                 std::string name)
    : m_memberInfo(memberInfo), m_editor(editor), m_name(std::move(name)) {}

rt::Variant CustomTypeFieldAccessor::Get() const {
  CustomTypeEditor* owner = m_editor.get();
  if (owner == nullptr || m_memberInfo == nullptr) return {};
  // Held in a local because the member pointer may lead into this variant's own storage.
  const rt::Variant obj = owner->GetValue();
  const void* p = Declaring(obj, *m_memberInfo);
  return p ? m_memberInfo->Get(p) : rt::Variant();
}

bool CustomTypeFieldAccessor::Set(const rt::Variant& value, std::string* error) {
  CustomTypeEditor* owner = m_editor.get();
  const rt::Variant obj = owner ? owner->GetValue() : rt::Variant();
  void* p = m_memberInfo ? Declaring(obj, *m_memberInfo) : nullptr;
  if (p == nullptr) {
    if (error) *error = "no record to write";
    return false;
  }
  if (!m_memberInfo->Set(p, value, error)) return false;
  // The member was set in the object that `obj` holds. For a value record that may be a copy, so
  // the change is lost unless the record is stored again.
  owner->SetValue(obj);
  return true;
}

void CustomTypeEditor::AwakeOverride() {
  TypedPropertyEditor<rt::Variant>::AwakeOverride();
  if (rt::Toggle* t = Expander.get())
    expanderToken_ = t->onValueChanged().AddListener([this](bool on) { OnExpanded(on); });
}

void CustomTypeEditor::OnDestroyOverride() {
  if (rt::Toggle* t = Expander.get()) t->onValueChanged().RemoveListener(expanderToken_);
  m_hover.Stop(*this);
}

void CustomTypeEditor::SetIndent(float indent) { SetLeft(Expander.get(), indent); }

void CustomTypeEditor::InitOverride(const InspectorTarget& target, const rt::MemberInfo* memberInfo,
                                    const std::optional<std::string>& label) {
  TypedPropertyEditor<rt::Variant>::InitOverride(target, memberInfo, label);
  if (StartExpanded && Expander) {
    // Counts fields and not properties, so a record with 7 fields opens however many properties it
    // has.
    const bool on = Reflection::GetSerializableFields(MemberInfoType()).size() < 8;
    Expander->SetIsOnWithoutNotify(on);
    OnExpanded(on);
  }
}

void CustomTypeEditor::SetInputField(const rt::Variant& value) {
  // A record has no input of its own to fill; its member rows show the values.
  if (value.IsNull() && Reflection::IsArray(MemberInfoType()))
    SetValue(rt::Variant::FromArray({}, MemberInfoType()));  // refused while the value is locked
}

void CustomTypeEditor::OnExpanded(bool isExpanded) {
  if (rt::Transform* p = Panel.get()) p->gameObject()->SetActive(isExpanded);
  m_lastShown = GetValue();
  if (isExpanded)
    CreateElementEditors(m_lastShown);
  else
    DestroyChildRows(Panel.get());
}

// Rows follow from the declared type and not from the value, so a null record gets them too; their
// reads then come back empty and their writes fail with an error. Fields come before properties.
void CustomTypeEditor::CreateElementEditors(const rt::Variant&) {
  const rt::TypeInfo* type = MemberInfoType();
  for (const rt::MemberInfo* f : Reflection::GetSerializableFields(type)) CreateElementEditor(f, f->type);
  for (const rt::MemberInfo* p : Reflection::GetSerializableProperties(type)) CreateElementEditor(p, p->type);
}

void CustomTypeEditor::BuildEditor() {
  DestroyChildRows(Panel.get());
  CreateElementEditors(m_lastShown);
}

void CustomTypeEditor::CreateElementEditor(const rt::MemberInfo* memberInfo, const rt::TypeInfo* type) {
  if (!EditorsMap::IsPropertyEditorEnabled(type)) return;
  rt::Prefab* prefab = EditorsMap::GetPropertyEditor(type, false);
  if (prefab == nullptr) return;
  std::string label = memberInfo->name;
  const rt::MemberInfo* member = memberInfo;
  // With descriptors present, a member without one gets no row. The map is keyed by the
  // descriptor's own MemberInfo, so a match changes the label but not the member being edited.
  if (m_childDescriptors) {
    auto it = m_childDescriptors->find(memberInfo);
    if (it == m_childDescriptors->end()) return;
    label = it->second.Label;
    member = it->second.MemberInfo;
  }
  PropertyEditor* row = InstantiateRow(prefab, Panel.get());
  if (row == nullptr) return;
  // The label is given to the accessor because a row with an element target shows the accessor's
  // name and ignores the label passed to Init.
  auto accessor = std::make_shared<CustomTypeFieldAccessor>(this, member, label);
  row->Init(
      InspectorTarget::OfElement(std::move(accessor)), nullptr, std::move(label), [this] { OnValueChanging(); },
      [this] { OnValueChanged(); }, {}, false, nullptr);
}

void CustomTypeEditor::OnPointerEnter(rt::PointerEventData&) { m_hover.Enter(*this, Expander.get()); }

void CustomTypeEditor::OnPointerExit(rt::PointerEventData&) { m_hover.Stop(*this); }

RT_TYPE(IListEditor, PropertyEditor) {
  t.Field("SizeEditor", &IListEditor::SizeEditor);
  t.Field("SizeInput", &IListEditor::SizeInput);
  t.Field("SizeLabel", &IListEditor::SizeLabel);
  t.Field("Panel", &IListEditor::Panel);
  t.Field("Expander", &IListEditor::Expander);
  t.Field("ElementEditor", &IListEditor::ElementEditor);
  t.Field("StartExpanded", &IListEditor::StartExpanded);
}
// Neither type adds fields of its own: the template fields are registered on IListEditor, which
// both name as their base.
RT_TYPE(ListEditor, IListEditor) {}
RT_TYPE(ArrayEditor, IListEditor) {}
RT_TYPE(CustomTypeEditor, PropertyEditor) {
  t.Field("Panel", &CustomTypeEditor::Panel);
  t.Field("Expander", &CustomTypeEditor::Expander);
  t.Field("StartExpanded", &CustomTypeEditor::StartExpanded);
}
