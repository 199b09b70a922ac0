#pragma once
// Rows of single values: integers, floats and texts in text fields, flags in a toggle, and a
// colour shown as a swatch with an alpha bar (display only); the character filter of number
// fields.
#include <string>

#include "editor_panels/inspector/number_text.h"
#include "editor_panels/inspector/property_editor.h"
#include "editor_panels/inspector/vector_editors.h"
#include "runtime/math/color.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/widgets.h"

// The shared body of the three text editors: typing writes what `Accept` reads from the text,
// the end of the edit shows the stored value.
template <class T>
class TextFieldEditor : public TypedPropertyEditor<T> {
 public:
  rt::Ref<rt::InputField> m_input;

  virtual void OnValueChanged(const std::string& text) {
    T v{};
    if (Read(text, v)) this->SetValue(v);
  }
  virtual void OnEndEdit(const std::string&) {
    if (rt::InputField* input = m_input.get()) input->SetText(Text(this->GetValue()));
    this->EndEdit(true);
  }
  virtual void OnEndDrag() { this->EndEdit(true); }

 protected:
  virtual bool Read(const std::string& text, T& out) const = 0;
  virtual std::string Text(const T& v) const = 0;

  void SetInputField(const T& value) override {
    if (rt::InputField* input = m_input.get()) input->SetText(Text(value));
  }
  void AwakeOverride() override {
    rt::InputField* input = m_input.get();
    if (input == nullptr) return;
    changeToken_ = input->onValueChanged().AddListener([this](const std::string& t) { OnValueChanged(t); });
    endToken_ = input->onEndEdit().AddListener([this](const std::string& t) { OnEndEdit(t); });
  }
  void OnDestroyOverride() override {
    if (rt::InputField* input = m_input.get()) {
      input->onValueChanged().RemoveListener(changeToken_);
      input->onEndEdit().RemoveListener(endToken_);
    }
  }

 private:
  int changeToken_ = 0;
  int endToken_ = 0;
};

class IntEditor : public TextFieldEditor<int32_t> {
 public:
  rt::Ref<DragField> m_dragField;

 protected:
  bool Read(const std::string& text, int32_t& out) const override { return inspector_numbers::ParseInt(text, out); }
  std::string Text(const int32_t& v) const override { return inspector_numbers::IntText(v); }
  void AwakeOverride() override;
  void OnDestroyOverride() override;

 private:
  StaticEvent<>::Token dragToken_ = 0;
};

class FloatEditor : public TextFieldEditor<float> {
 protected:
  bool Read(const std::string& text, float& out) const override { return inspector_numbers::ParseFloat(text, out); }
  std::string Text(const float& v) const override { return inspector_numbers::FloatText(v); }
};

class StringEditor : public TextFieldEditor<std::string> {
 protected:
  bool Read(const std::string& text, std::string& out) const override {
    out = text;
    return true;
  }
  std::string Text(const std::string& v) const override { return v; }
};

// Every toggle click is one finished edit.
class BoolEditor : public TypedPropertyEditor<bool> {
 public:
  rt::Ref<rt::Toggle> m_input;

  virtual void OnValueChanged(bool value) {
    SetValue(value);
    EndEdit(true);
  }

 protected:
  void SetInputField(const bool& value) override {
    if (rt::Toggle* t = m_input.get()) t->SetIsOn(value);
  }
  void AwakeOverride() override;
  void OnDestroyOverride() override;

 private:
  int token_ = 0;
};

// Shows a colour: the swatch opaque, the alpha as the width of a bar. The select button does
// nothing, so a colour is never changed here.
class ColorEditor : public TypedPropertyEditor<rt::Color> {
 public:
  rt::Ref<rt::Image> MainColor;
  rt::Ref<rt::RectTransform> Alpha;
  rt::Ref<rt::Button> BtnSelect;

  void OnSelect() {}

 protected:
  void SetInputField(const rt::Color& value) override;
  void AwakeOverride() override;
  void OnDestroyOverride() override;

 private:
  int token_ = 0;
};

// Lets only the characters of a number into its text field: digits, '+', '-', ',', '.', 'e', 'E'.
class FloatValidator : public rt::ScriptBehaviour {
 public:
  rt::Ref<rt::InputField> m_inputField;

  static char32_t OnValidateInput(const std::string& text, int charIndex, char32_t addedChar);
  void Start() override;
  void OnDestroy() override;

 private:
  rt::InputField::ValidateFn previous_;
};

// A slider that tells when a drag on it ends: a press and release without a drag step does not.
class SliderOverride : public rt::Slider {
 public:
  StaticEvent<> onEndEdit;

  void OnDrag(rt::PointerEventData& e) override {
    m_drag = true;
    rt::Slider::OnDrag(e);
  }
  void OnPointerUp(rt::PointerEventData& e) override;

 private:
  RT_REFLECT_ACCESS;
  bool m_drag = false;
};

// A float between Min and Max (both included), typed or slid.
class RangeEditor : public FloatEditor {
 public:
  rt::Ref<SliderOverride> m_slider;
  float Min = 0;
  float Max = 1;

  void OnValueChanged(const std::string& text) override;
  void OnSliderValueChanged(float value);
  void OnSliderEndEdit() { EndEdit(true); }

 protected:
  void SetInputField(const float& value) override;
  void AwakeOverride() override;
  void StartOverride() override;
  void OnDestroyOverride() override;

 private:
  void ApplyRange();
  int sliderToken_ = 0;
  StaticEvent<>::Token endToken_ = 0;
};

// An enumeration value chosen from the names of the member's type, ordered by value as unsigned
// numbers.
class EnumEditor : public TypedPropertyEditor<rt::Variant> {
 public:
  rt::Ref<rt::Dropdown> m_input;

  virtual void OnValueChanged(int index);

 protected:
  void InitOverride(const InspectorTarget& target, const rt::MemberInfo* memberInfo,
                    const std::optional<std::string>& label) override;
  void SetInputField(const rt::Variant& value) override;
  void AwakeOverride() override;
  void OnDestroyOverride() override;

 private:
  std::vector<rt::EnumValue> Ordered() const;
  int token_ = 0;
};

class BoundsEditor;

// The centre and extents of the box a bounds row shows, as two properties its vector rows edit.
class BoundsAccessor {
 public:
  explicit BoundsAccessor(TypedPropertyEditor<rt::Bounds>* editor = nullptr) : m_editor(editor) {}
  rt::Bounds GetBounds() const { return m_editor ? m_editor->GetValue() : rt::Bounds(); }
  rt::Vector3 Center() const { return GetBounds().center; }
  void SetCenter(rt::Vector3 v);
  rt::Vector3 Extents() const { return GetBounds().extents; }
  void SetExtents(rt::Vector3 v);

  TypedPropertyEditor<rt::Bounds>* m_editor = nullptr;
};

class BoundsEditor : public TypedPropertyEditor<rt::Bounds> {
 public:
  rt::Ref<Vector3Editor> m_center;
  rt::Ref<Vector3Editor> m_extents;

  void OnValueChanging() { BeginEdit(true); }
  void OnEndEdit() { EndEdit(true); }

 protected:
  void InitOverride(const InspectorTarget& target, const rt::MemberInfo* memberInfo,
                    const std::optional<std::string>& label) override;
  void ReloadOverride() override;

 private:
  std::shared_ptr<BoundsAccessor> accessor_;
};

// A reference to an engine object, shown as "name (Type)"; set by dropping a dragged object of a
// type the member can hold. The select button does nothing.
class ObjectEditor : public TypedPropertyEditor<rt::Variant>,
                     public rt::IPointerEnterHandler,
                     public rt::IPointerExitHandler {
 public:
  bool m_isPointerOver = false;
  rt::Ref<rt::GameObject> DragHighlight;
  rt::Ref<rt::InputField> Input;
  rt::Ref<rt::Button> BtnSelect;

  void OnPointerEnter(rt::PointerEventData&) override;
  void OnPointerExit(rt::PointerEventData&) override;
  void OnSelect() {}
  void OnGlobalBeginDrag();
  void OnGlobalDrop();
  void ShowDragHighlight();
  void HideDragHighlight();

 protected:
  void SetInputField(const rt::Variant& value) override;
  void AwakeOverride() override;
  void OnDestroyOverride() override;

 private:
  bool CanDrop() const;
  int selectToken_ = 0;
  StaticEvent<>::Token beginToken_ = 0, dropToken_ = 0;
};
