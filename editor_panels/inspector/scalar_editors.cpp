/*
 * Connects the inspector's value rows to their controls: numbers, switches, colours, sliders,
 * enumerations, bounds and object references, plus a character filter for number fields. User
 * input arrives through a control's event and ends in SetValue, which writes the member; in the
 * other direction the base class's polling calls SetInputField to refresh the control. Handlers
 * added in AwakeOverride capture the bare row pointer, so their tokens are kept and handed back in
 * OnDestroyOverride. The bounds row has no control of its own and edits through two vector rows
 * and an accessor that leads back to it.
 */
#include "editor_panels/inspector/scalar_editors.h"

#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"

void IntEditor::AwakeOverride() {
  // Without an input field the row stays unconnected: neither the base set-up nor the drag
  // subscription runs.
  if (!m_input) {
    rt::Debug::Log("Error!!!!!!!!!!!!!!!!!!!!!!!!!");
    return;
  }
  TextFieldEditor<int32_t>::AwakeOverride();
  if (DragField* drag = m_dragField.get()) dragToken_ = drag->EndDrag.Add([this] { OnEndDrag(); });
}

void IntEditor::OnDestroyOverride() {
  TextFieldEditor<int32_t>::OnDestroyOverride();
  if (DragField* drag = m_dragField.get()) drag->EndDrag.Remove(dragToken_);
}

void BoolEditor::AwakeOverride() {
  if (rt::Toggle* t = m_input.get()) token_ = t->onValueChanged().AddListener([this](bool on) { OnValueChanged(on); });
}

void BoolEditor::OnDestroyOverride() {
  if (rt::Toggle* t = m_input.get()) t->onValueChanged().RemoveListener(token_);
}

void ColorEditor::SetInputField(const rt::Color& value) {
  // The swatch is drawn opaque so that a transparent colour can still be seen. Alpha shows as the
  // bar's horizontal scale instead: 0.25 gives a quarter of its full length.
  if (rt::Image* swatch = MainColor.get()) swatch->SetColor({value.r, value.g, value.b, 1});
  if (rt::RectTransform* bar = Alpha.get()) bar->transform()->SetLocalScale({value.a, 1, 1});
}

void ColorEditor::AwakeOverride() {
  if (rt::Button* b = BtnSelect.get()) token_ = b->onClick().AddListener([this] { OnSelect(); });
}

void ColorEditor::OnDestroyOverride() {
  if (rt::Button* b = BtnSelect.get()) b->onClick().RemoveListener(token_);
}

// Judges one character at a time and ignores the text and the position, so it decides which
// characters may appear, not whether they form a number: "1e-." passes. Zero means the character
// is refused.
char32_t FloatValidator::OnValidateInput(const std::string&, int, char32_t c) {
  // Decimal digits of any script: the first digit of each run of ten in the Basic Multilingual
  // Plane (a text field's characters are 16-bit there).
  static constexpr char32_t kZeros[] = {0x30,   0x660,  0x6F0,  0x7C0,  0x966,  0x9E6,  0xA66,  0xAE6,  0xB66,  0xBE6,
                                        0xC66,  0xCE6,  0xD66,  0xDE6,  0xE50,  0xED0,  0xF20,  0x1040, 0x1090, 0x17E0,
                                        0x1810, 0x1946, 0x19D0, 0x1A80, 0x1A90, 0x1B50, 0x1BB0, 0x1C40, 0x1C50, 0xA620,
                                        0xA8D0, 0xA900, 0xA9D0, 0xA9F0, 0xAA50, 0xABF0, 0xFF10};
  // A match is returned unchanged, not converted to an ASCII digit: 0x665 falls in the run from
  // 0x660 to 0x669 and stays 0x665.
  for (char32_t zero : kZeros)
    if (c >= zero && c <= zero + 9) return c;
  switch (c) {
    case '+':
    case ',':
    case '.':
    case 'e':
    case 'E':
    case '-':
      return c;
    default:
      return 0;
  }
}

void FloatValidator::Start() {
  rt::InputField* field = gameObject()->GetComponent<rt::InputField>();
  m_inputField = field;
  if (field == nullptr) return;
  // Runs after any filter already there, so that this answer is the one the field uses.
  previous_ = field->onValidateInput;
  // The closure holds its own copy of the earlier filter and not the component, so calling it does
  // not depend on this object. A character the earlier filter refuses stays refused; one it
  // replaces is judged in its replaced form.
  field->onValidateInput = [prev = previous_](const std::string& text, int index, char32_t added) -> char32_t {
    if (prev) added = prev(text, index, added);
    return added == 0 ? 0 : OnValidateInput(text, index, added);
  };
}

void FloatValidator::OnDestroy() {
  if (rt::InputField* field = m_inputField.get()) field->onValidateInput = previous_;
}

RT_TYPE(IntEditor, PropertyEditor) {
  // The cast turns a pointer to an inherited member into a pointer to a member of IntEditor, the
  // type being registered.
  t.Field("m_input", static_cast<rt::Ref<rt::InputField> IntEditor::*>(&IntEditor::m_input));
  t.Field("m_dragField", &IntEditor::m_dragField);
}
RT_TYPE(FloatEditor, PropertyEditor) {
  t.Field("m_input", static_cast<rt::Ref<rt::InputField> FloatEditor::*>(&FloatEditor::m_input));
}
RT_TYPE(StringEditor, PropertyEditor) {
  t.Field("m_input", static_cast<rt::Ref<rt::InputField> StringEditor::*>(&StringEditor::m_input));
}
RT_TYPE(BoolEditor, PropertyEditor) { t.Field("m_input", &BoolEditor::m_input); }
RT_TYPE(ColorEditor, PropertyEditor) {
  t.Field("MainColor", &ColorEditor::MainColor);
  t.Field("Alpha", &ColorEditor::Alpha);
  t.Field("BtnSelect", &ColorEditor::BtnSelect);
}
RT_TYPE(FloatValidator, rt::ScriptBehaviour) { t.Field("m_inputField", &FloatValidator::m_inputField); }

void SliderOverride::OnPointerUp(rt::PointerEventData& e) {
  rt::Slider::OnPointerUp(e);
  // Only a release that finishes a drag reports the end of an edit. The flag is cleared before the
  // handlers run, so a release raised from inside one does not report it twice.
  if (!m_drag) return;
  m_drag = false;
  onEndEdit.Invoke();
}

void RangeEditor::ApplyRange() {
  if (SliderOverride* s = m_slider.get()) {
    s->SetMinValue(Min);
    s->SetMaxValue(Max);
  }
}

void RangeEditor::OnValueChanged(const std::string& text) {
  float x = 0;
  // Text that does not parse or lies outside the bounds is ignored, and the member keeps its
  // value. Both bounds are allowed: with 0 and 1, "1" is written and "1.5" is not. Writing the
  // test as a negated "inside" also turns NaN away, because its comparisons are false.
  if (!inspector_numbers::ParseFloat(text, x) || !(Min <= x && x <= Max)) return;
  SetValue(x);
  if (SliderOverride* s = m_slider.get()) s->SetValue(x);
}

void RangeEditor::OnSliderValueChanged(float value) {
  // The member is not written here. The slider only changes the text, and the range check and
  // SetValue sit in OnValueChanged.
  if (m_input) m_input->SetText(inspector_numbers::FloatText(value));
}

void RangeEditor::SetInputField(const float& value) {
  FloatEditor::SetInputField(value);
  // The limits go in before the value, so the slider never receives a new value while it still has
  // older limits.
  ApplyRange();
  if (SliderOverride* s = m_slider.get()) s->SetValue(value);
}

void RangeEditor::AwakeOverride() {
  FloatEditor::AwakeOverride();
  if (SliderOverride* s = m_slider.get()) {
    sliderToken_ = s->onValueChanged().AddListener([this](float v) { OnSliderValueChanged(v); });
    endToken_ = s->onEndEdit.Add([this] { OnSliderEndEdit(); });
  }
}

void RangeEditor::StartOverride() { ApplyRange(); }

void RangeEditor::OnDestroyOverride() {
  FloatEditor::OnDestroyOverride();
  if (SliderOverride* s = m_slider.get()) {
    s->onValueChanged().RemoveListener(sliderToken_);
    s->onEndEdit.Remove(endToken_);
  }
}

std::vector<rt::EnumValue> EnumEditor::Ordered() const {
  std::vector<rt::EnumValue> values;
  if (const rt::TypeInfo* t = MemberInfoType()) values = t->enumValues();
  // The order is by unsigned value, so negative enumerators come last: -1, 0, 1 is listed as 0, 1,
  // -1. Equal values keep their declared order. A dropdown position is an index into this list, so
  // filling, showing and choosing must all use it.
  std::stable_sort(values.begin(), values.end(), [](const rt::EnumValue& a, const rt::EnumValue& b) {
    return uint64_t(a.value) < uint64_t(b.value);
  });
  return values;
}

void EnumEditor::InitOverride(const InspectorTarget& target, const rt::MemberInfo* memberInfo,
                              const std::optional<std::string>& label) {
  TypedPropertyEditor<rt::Variant>::InitOverride(target, memberInfo, label);
  rt::Dropdown* d = m_input.get();
  if (d == nullptr) return;
  std::vector<std::string> names;
  for (const rt::EnumValue& v : Ordered()) names.push_back(v.name);
  // Old options are removed first, so setting the row up again for another enumeration does not
  // append to the earlier names.
  d->ClearOptions();
  d->AddOptions(names);
}

void EnumEditor::SetInputField(const rt::Variant& value) {
  rt::Dropdown* d = m_input.get();
  if (d == nullptr) return;
  const auto values = Ordered();
  // Stays -1 when the value is not a number or no enumerator equals it, such as 3 where only 1 and
  // 2 exist. The loop does not stop at a match, so among enumerators that share a value the last
  // one is selected.
  int index = -1;
  for (size_t i = 0; i < values.size(); ++i)
    if (value.IsNumber() && values[i].value == value.AsInt64()) index = int(i);
  d->SetValue(index);
}

void EnumEditor::OnValueChanged(int index) {
  const auto values = Ordered();
  // The sign is tested before the cast, since -1, which SetInputField uses for "no match", would
  // become a huge index.
  if (index < 0 || size_t(index) >= values.size()) return;
  SetValue(rt::Variant::FromEnum(MemberInfoType(), values[size_t(index)].value));
  // A choice from the list is a complete edit, so it is closed at once.
  EndEdit(true);
}

void EnumEditor::AwakeOverride() {
  if (rt::Dropdown* d = m_input.get()) token_ = d->onValueChanged().AddListener([this](int i) { OnValueChanged(i); });
}

void EnumEditor::OnDestroyOverride() {
  if (rt::Dropdown* d = m_input.get()) d->onValueChanged().RemoveListener(token_);
}

// Bounds are written as a whole: the current pair is read, one half replaced, and the result sent
// through the outer row's SetValue. That row's lock and callbacks therefore apply to edits made in
// the vector rows. Without an editor the write is dropped.
void BoundsAccessor::SetCenter(rt::Vector3 v) {
  rt::Bounds b = GetBounds();
  b.center = v;
  if (m_editor) m_editor->SetValue(b);
}

void BoundsAccessor::SetExtents(rt::Vector3 v) {
  rt::Bounds b = GetBounds();
  b.extents = v;
  if (m_editor) m_editor->SetValue(b);
}

void BoundsEditor::InitOverride(const InspectorTarget& target, const rt::MemberInfo* memberInfo,
                                const std::optional<std::string>& label) {
  TypedPropertyEditor<rt::Bounds>::InitOverride(target, memberInfo, label);
  // Each set-up makes a new accessor, shared between this row and the targets of the two vector
  // rows.
  accessor_ = std::make_shared<BoundsAccessor>(this);
  const InspectorTarget at = InspectorTarget::OfShared(accessor_, rt::TypeOf<BoundsAccessor>());
  const auto init = [&](Vector3Editor* row, const rt::MemberInfo& member, const char* name) {
    if (row)
      row->Init(
          at, &member, std::string(name), [this] { OnValueChanging(); }, {}, [this] { OnEndEdit(); }, false);
  };
  // These names must match the properties registered for BoundsAccessor below; otherwise the
  // lookup throws std::logic_error.
  init(m_center.get(), Strong::MemberInfo(&BoundsAccessor::Center, "Center"), "Center");
  init(m_extents.get(), Strong::MemberInfo(&BoundsAccessor::Extents, "Extents"), "Extents");
}

void BoundsEditor::ReloadOverride() {
  TypedPropertyEditor<rt::Bounds>::ReloadOverride();
  // The vector rows are reloaded here too, so an outside change does not have to wait for their
  // own next poll.
  if (Vector3Editor* c = m_center.get()) c->Reload();
  if (Vector3Editor* e = m_extents.get()) e->Reload();
}

bool ObjectEditor::CanDrop() const {
  rt::Object* item = DragDrop::DragItem();
  const rt::TypeInfo* t = MemberInfoType();
  // The item's run-time type is what counts, so an object of a derived class can be dropped on a
  // member of its base type.
  return item != nullptr && t != nullptr && t->IsAssignableFrom(rt::TypeRegistry::TypeOfObject(item));
}

void ObjectEditor::SetInputField(const rt::Variant& value) {
  rt::InputField* input = Input.get();
  if (input == nullptr) return;
  const std::string typeName = MemberInfoType() ? MemberInfoType()->name() : std::string();
  rt::Object* o = value.AsObject();
  // The type in brackets is the member's declared type, not the object's own: a member of type
  // Light shows "Lamp (Light)" or "None (Light)".
  input->SetText(o ? o->name() + " (" + typeName + ")" : "None (" + typeName + ")");
}

void ObjectEditor::OnPointerEnter(rt::PointerEventData&) {
  // Remembered even when nothing is being dragged, because a drag may begin while the pointer
  // already rests on the row.
  m_isPointerOver = true;
  if (CanDrop()) ShowDragHighlight();
}

void ObjectEditor::OnPointerExit(rt::PointerEventData&) {
  m_isPointerOver = false;
  if (DragDrop::DragItem() != nullptr) HideDragHighlight();
}

void ObjectEditor::OnGlobalBeginDrag() {
  if (m_isPointerOver && CanDrop()) ShowDragHighlight();
}

void ObjectEditor::OnGlobalDrop() {
  // The drop event reaches the handler of every subscribed row, so a row acts only when the
  // pointer is over it and the item fits. The item can still be read here because RaiseDrop clears
  // the list after its listeners have run.
  if (!m_isPointerOver || !CanDrop()) return;
  rt::Object* item = DragDrop::DragItem();
  const rt::Variant v = rt::Variant::FromObject(item, rt::TypeRegistry::TypeOfObject(item));
  SetValue(v);
  EndEdit(true);
  // Needed because SetValue has already stored the new value as the current one: the next reload
  // finds no difference and would leave the old text standing.
  SetInputField(v);
  HideDragHighlight();
}

void ObjectEditor::ShowDragHighlight() {
  if (rt::GameObject* g = DragHighlight.get()) g->SetActive(true);
}

void ObjectEditor::HideDragHighlight() {
  if (rt::GameObject* g = DragHighlight.get()) g->SetActive(false);
}

void ObjectEditor::AwakeOverride() {
  if (rt::Button* b = BtnSelect.get()) selectToken_ = b->onClick().AddListener([this] { OnSelect(); });
  beginToken_ = DragDrop::BeginDrag.Add([this] { OnGlobalBeginDrag(); });
  dropToken_ = DragDrop::Drop.Add([this] { OnGlobalDrop(); });
}

void ObjectEditor::OnDestroyOverride() {
  if (rt::Button* b = BtnSelect.get()) b->onClick().RemoveListener(selectToken_);
  // Both drag events are static and outlive the row, so a handler left behind would run on a
  // destroyed object at the next drag.
  DragDrop::BeginDrag.Remove(beginToken_);
  DragDrop::Drop.Remove(dropToken_);
}

RT_TYPE(SliderOverride, rt::Slider) {}
RT_TYPE(RangeEditor, FloatEditor) {
  t.Field("m_slider", &RangeEditor::m_slider);
  t.Field("Min", &RangeEditor::Min);
  t.Field("Max", &RangeEditor::Max);
}
RT_TYPE(EnumEditor, PropertyEditor) { t.Field("m_input", &EnumEditor::m_input); }
RT_TYPE(BoundsAccessor) {
  // The registered setters are what a vector row's write reaches, and through them the outer row.
  t.Property("Center", &BoundsAccessor::Center, &BoundsAccessor::SetCenter);
  t.Property("Extents", &BoundsAccessor::Extents, &BoundsAccessor::SetExtents);
}
RT_TYPE(BoundsEditor, PropertyEditor) {
  t.Field("m_center", &BoundsEditor::m_center);
  t.Field("m_extents", &BoundsEditor::m_extents);
}
RT_TYPE(ObjectEditor, PropertyEditor) {
  t.Field("m_isPointerOver", &ObjectEditor::m_isPointerOver);
  t.Field("DragHighlight", &ObjectEditor::DragHighlight);
  t.Field("Input", &ObjectEditor::Input);
  t.Field("BtnSelect", &ObjectEditor::BtnSelect);
}
