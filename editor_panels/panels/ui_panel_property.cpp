/*
 * Shows the custom properties of a map piece and edits them through reflection. InitData takes the
 * piece, finds its property record and fills a dropdown with the record's fields; choosing an
 * entry loads that field into the slider and label, and moving the slider writes the value back.
 * The dropdown index, filedIndex and the position in fields are the same number, so InitData must
 * run before a choice means anything. The record's address is looked up anew at each use and not
 * stored. The other two panels here are a draggable shell and a sheet that fetches its controls.
 */
#include "editor_panels/panels/ui_panel_property.h"

#include "editor_panels/inspector/number_text.h"
#include "editor_panels/inspector/reflection.h"
#include "editor_panels/panels/panel_find.h"
#include "maps/level/customer_property.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/rect_transform.h"
#include "runtime/ui/widgets.h"

struct UIPanelPropertyReset {
  static void Run() {
    // One reset entry clears the instance references of both panels, so neither outlives a reset
    // of the statics.
    UIPanelProperty::ins_.reset();
    UIPanelProperty2::ins_.reset();
  }
};
RT_STATIC_RESET(UIPanelProperty, { UIPanelPropertyReset::Run(); });

RT_TYPE(UIPanelProperty, rt::ScriptBehaviour) {}
RT_TYPE(UIPanelProperty2, rt::ScriptBehaviour) {
  t.Field("componentObj", &UIPanelProperty2::componentObj);
  t.Field("filedIndex", &UIPanelProperty2::filedIndex);
}
RT_TYPE(UIPanelProperty3, rt::ScriptBehaviour) {}

// ---- the shell ----

void UIPanelProperty::OnDestroy() {
  // Cleared only by the instance it points to; destroying an older panel must not drop a newer one
  // that has taken its place.
  if (ins_.get() == this) ins_.reset();
}

void UIPanelProperty::OnBeginDrag(rt::PointerEventData& e) { drag.Begin(GetComponent<rt::RectTransform>(), e); }

void UIPanelProperty::OnDrag(rt::PointerEventData& e) { drag.Drag(GetComponent<rt::RectTransform>(), e); }

// ---- the property sheet ----

// The sheet's controls lie under its scroll view's content.
#define SHEET_CONTENT "body/Scroll_View_1/Viewport/content/"

namespace {
template <class T>
T* Control(const rt::Component* owner, std::string_view path) {
  return PanelFind::Get<T>(owner, path);
}
}  // namespace

void UIPanelProperty2::Awake() {
  ins_ = this;
  // SHEET_CONTENT must stay a string literal, because it is joined to the path at compile time.
  // The paths are lookup keys, so spellings such as "ToogleValid" have to match the object names
  // in the template.
  sliderLayer = Control<rt::Slider>(this, SHEET_CONTENT "basic/SliderLayer");
  txtLayer = Control<rt::Text>(this, SHEET_CONTENT "basic/txtLayer");
  toggleLeftRight = Control<rt::Toggle>(this, SHEET_CONTENT "basic/ToggleLeftRight");
  toggleUpDown = Control<rt::Toggle>(this, SHEET_CONTENT "basic/ToggleUpDown");
  toggleValid = Control<rt::Toggle>(this, SHEET_CONTENT "basic/ToogleValid");
  toggleVisible = Control<rt::Toggle>(this, SHEET_CONTENT "basic/ToggleVisilbe");
  sliderMass = Control<rt::Slider>(this, SHEET_CONTENT "physic/SliderMass");
  txtMass = Control<rt::Text>(this, SHEET_CONTENT "physic/txtMass");
  sliderBounciness = Control<rt::Slider>(this, SHEET_CONTENT "physic/SliderBounciness");
  txtBounciness = Control<rt::Text>(this, SHEET_CONTENT "physic/txtBounciness");
  toggleGravity = Control<rt::Toggle>(this, SHEET_CONTENT "physic/ToggleGravity");
  toggleCollision = Control<rt::Toggle>(this, SHEET_CONTENT "physic/ToggleCollision");
  sliderParameter = Control<rt::Slider>(this, SHEET_CONTENT "customproperty/SliderParameter");
  txtParameter = Control<rt::Text>(this, SHEET_CONTENT "customproperty/txtParameter");
  toggleParameterValid = Control<rt::Toggle>(this, SHEET_CONTENT "customproperty/ToggleParameterValid");
  dropDownParameterList = Control<rt::Dropdown>(this, SHEET_CONTENT "customproperty/Dropdown");
  rt::Ref<UIPanelProperty2> self(this);
  if (rt::Slider* s = sliderLayer.get()) {
    // The range is set before the listener is added, so a value change caused by the new limits
    // does not reach OnLayerChange. The parameter slider keeps the same order, where an early call
    // could write to a record.
    s->SetMinValue(kLayerMin);
    s->SetMaxValue(kLayerMax);
    s->onValueChanged().AddListener([self](float v) {
      if (UIPanelProperty2* p = self.get()) p->OnLayerChange(v);
    });
  }
  if (rt::Slider* s = sliderParameter.get()) {
    s->SetMinValue(kParameterMin);
    s->SetMaxValue(kParameterMax);
    s->onValueChanged().AddListener([self](float v) {
      if (UIPanelProperty2* p = self.get()) p->OnParameterChanged(v);
    });
  }
  if (rt::Dropdown* d = dropDownParameterList.get())
    dropdownToken_ = d->onValueChanged().AddListener([self](int i) {
      if (UIPanelProperty2* p = self.get()) p->OnSelectedParameterChanged(i);
    });
}

void UIPanelProperty2::OnDestroy() {
  // The token is what removes this panel's own listener from the dropdown; a negative one means
  // that none was added.
  if (rt::Dropdown* d = dropDownParameterList.get(); d && dropdownToken_ >= 0) d->onValueChanged().RemoveListener(dropdownToken_);
  if (ins_.get() == this) ins_.reset();
}

// Finds the piece's property record by reflection: the component's runtime type must have a public
// field named "serialization". The result points into the component itself, so writing through it
// changes the piece, and it must not be kept beyond the component's life. Null when a link of that
// chain is missing.
void* UIPanelProperty2::Record(const rt::TypeInfo** recordType) const {
  rt::GameObject* piece = componentObj.get();
  auto* component = piece ? piece->GetComponent<CustomerPropertyBase>() : nullptr;
  if (!component) return nullptr;
  const rt::TypeInfo* type = rt::TypeRegistry::TypeOfObject(component);
  const rt::MemberInfo* member = type ? type->FindMember("serialization", false) : nullptr;
  if (!member || member->kind != rt::MemberKind::Field || !member->address || !member->isPublic) return nullptr;
  // The field's address is computed from an object of the type that declares it. That may be a
  // base of the runtime type, and a base part can lie at another address, hence the cast.
  void* owner = type->CastTo(type->FromObject(component), member->declaringType);
  if (!owner) return nullptr;
  if (recordType) *recordType = member->type;
  return member->address(owner);
}

void UIPanelProperty2::InitData(rt::GameObject* objRoot) {
  componentObj = objRoot;
  if (!objRoot || !objRoot->GetComponent<CustomerPropertyBase>()) return;
  const rt::TypeInfo* recordType = nullptr;
  void* record = Record(&recordType);
  if (!record || !recordType) {
    // Without a record there is nothing to choose from, so the dropdown is hidden until a later
    // piece has one.
    if (rt::Dropdown* d = dropDownParameterList.get()) d->gameObject()->SetActive(false);
    return;
  }
  rt::Debug::Log("custom property record: " + recordType->name());
  fields = Reflection::GetSerializableFields(recordType);
  std::vector<std::string> options;
  // One option is added per field, in the order of fields, so that the chosen index can be used on
  // fields directly. Skipping a field here would shift the ones after it.
  for (const rt::MemberInfo* f : fields) {
    rt::Debug::Log(f->name + " = " + f->Get(record).ToString());
    // Fields without a description are listed by their name.
    options.push_back(f->description.empty() ? f->name : f->description);
  }
  if (rt::Dropdown* d = dropDownParameterList.get()) {
    d->gameObject()->SetActive(true);
    d->ClearOptions();
    d->AddOptions(options);
  }
}

void UIPanelProperty2::ShowParameter(bool on) {
  if (rt::Slider* s = sliderParameter.get()) s->gameObject()->SetActive(on);
  if (rt::Text* t = txtParameter.get()) t->gameObject()->SetActive(on);
}

void UIPanelProperty2::OnSelectedParameterChanged(int index) {
  rt::Debug::Log("Parameter Select index: " + std::to_string(index));
  filedIndex = index;
  // The index is stored first but may lie outside fields; OnParameterChanged repeats this check
  // for the same reason.
  if (index < 0 || size_t(index) >= fields.size()) return;
  const rt::MemberInfo* field = fields[size_t(index)];
  if (field->type == rt::TypeOf<bool>()) {
    ShowParameter(false);
    return;
  }
  ShowParameter(true);
  void* record = Record();
  if (!record) return;
  const rt::Variant value = field->Get(record);
  if (field->type == rt::TypeOf<int32_t>()) {
    // Set without notice, as this only shows the stored value. A notice would run
    // OnParameterChanged and write it back after a trip through float, where 16777217 becomes
    // 16777216. The label takes the integer itself and keeps it exact.
    if (rt::Slider* s = sliderParameter.get()) s->SetValueWithoutNotify(float(value.AsInt64()));
    if (rt::Text* t = txtParameter.get()) t->SetText(std::to_string(value.AsInt64()));
  } else if (field->type == rt::TypeOf<float>()) {
    if (rt::Slider* s = sliderParameter.get()) s->SetValueWithoutNotify(float(value.AsDouble()));
    if (rt::Text* t = txtParameter.get()) t->SetText(inspector_numbers::FloatText(float(value.AsDouble())));
  } else {
    // Types other than int32 and float have no slider form, so the controls are hidden again.
    ShowParameter(false);
  }
}

void UIPanelProperty2::OnParameterChanged(float value) {
  if (rt::Text* t = txtParameter.get()) t->SetText(inspector_numbers::FloatText(value));
  if (filedIndex < 0 || size_t(filedIndex) >= fields.size()) return;
  const rt::MemberInfo* field = fields[size_t(filedIndex)];
  const bool isInt = field->type == rt::TypeOf<int32_t>(), isFloat = field->type == rt::TypeOf<float>();
  if (!isInt && !isFloat) return;
  void* record = Record();
  if (!record) return;
  std::string why;
  // The value is wrapped in the field's own type. For an int field the cast drops the fraction, so
  // 2.9 is stored as 2.
  const rt::Variant v = isInt ? rt::Variant(int32_t(value)) : rt::Variant(value);
  if (!field->Set(record, v, &why)) {
    rt::Debug::LogError("custom property " + field->name + ": " + why);
    return;
  }
  // Reads the field back from the record, so the log shows what was stored and not what the slider
  // sent.
  rt::Debug::Log(field->name + " = " + field->Get(record).ToString());
}

void UIPanelProperty2::OnLayerChange(float value) {
  rt::Debug::Log("layer " + inspector_numbers::FloatText(value));
  if (rt::Text* t = txtLayer.get()) t->SetText(inspector_numbers::FloatText(value));
}

void UIPanelProperty2::OnBeginDrag(rt::PointerEventData& e) { drag.Begin(GetComponent<rt::RectTransform>(), e); }

void UIPanelProperty2::OnDrag(rt::PointerEventData& e) { drag.Drag(GetComponent<rt::RectTransform>(), e); }

// ---- the third sheet ----

void UIPanelProperty3::Awake() {
  btnTopLeft = PanelFind::Get<rt::Button>(this, "btnTopLeft");
  btnTopRight = PanelFind::Get<rt::Button>(this, "btnTopRight");
  btnBottomLeft = PanelFind::Get<rt::Button>(this, "btnBottomLeft");
  btnBottomRight = PanelFind::Get<rt::Button>(this, "btnBottomRight");
  btn_factory = PanelFind::Get<rt::Button>(this, "body/btn_factory");
  btn_mapOwned = PanelFind::Get<rt::Button>(this, SHEET_CONTENT "basic/btn_mapOwned");
  btnCheck = PanelFind::Get<rt::Image>(this, SHEET_CONTENT "basic/btnCheck");
}
