/*
 * Connects text fields to the float components of one stored value, in both directions. On waking,
 * an editor listens to its fields; typed text is parsed, put into a copy of the current value and
 * handed to SetValue, and the end of the edit formats the stored value back into the fields. The
 * concrete editors map a component index to a field and a number, while the shared template does
 * the rest. A drag handle joins this path by changing a field's text, and its EndDrag event closes
 * the edit. Destruction removes the listeners with the tokens kept from waking.
 */
#pragma once
// Rows that edit numbers in text fields (one field per component): the drag handle on a number's
// label, and the editors of 2-, 3- and 4-vectors, quaternions and the map record's vector. Every
// keystroke whose text parses is written at once; the end of an edit shows the stored value.
#include <array>
#include <string>
#include <vector>

#include "editor_panels/inspector/number_text.h"
#include "editor_panels/inspector/property_editor.h"
#include "maps/serializable/serializable_vector3.h"
#include "runtime/math/quaternion.h"
#include "runtime/math/vector.h"
#include "runtime/ui/event_system.h"
#include "runtime/ui/rect_transform.h"
#include "runtime/ui/widgets.h"

// A drag handle beside a number field: horizontal pointer movement changes the number.
class DragField : public rt::ScriptBehaviour,
                  public rt::IBeginDragHandler,
                  public rt::IDragHandler,
                  public rt::IEndDragHandler,
                  public rt::IDropHandler,
                  public rt::IPointerEnterHandler,
                  public rt::IPointerExitHandler {
 public:
  // The text of this field is both the source and the target of each drag step.
  rt::Ref<rt::InputField> Field;
  // Change of the number per unit of horizontal pointer delta: at 0.1, a movement of 10 adds 1.
  float IncrementFactor = 0.1f;
  rt::Ref<rt::Object> DragCursor;
  StaticEvent<> BeginDrag;
  // FloatFieldsEditor listens to this to finish the edit. It is raised both when a drag of this
  // handle ends and when something is dropped on it.
  StaticEvent<> EndDrag;

  void Start() override;
  void OnBeginDrag(rt::PointerEventData&) override { BeginDrag.Invoke(); }
  void OnDrag(rt::PointerEventData& e) override;
  void OnEndDrag(rt::PointerEventData&) override { EndDrag.Invoke(); }
  void OnDrop(rt::PointerEventData&) override { EndDrag.Invoke(); }
  void OnPointerEnter(rt::PointerEventData&) override {}
  void OnPointerExit(rt::PointerEventData&) override {}
};

// The shared body: N text fields for the N float components of T.
template <class T, int N>
class FloatFieldsEditor : public TypedPropertyEditor<T> {
 public:
  // Parses the typed text of component i and writes it; text that does not parse changes nothing.
  void OnComponentValueChanged(int i, const std::string& text) {
    float f = 0;
    if (!inspector_numbers::ParseFloat(text, f)) return;
    // The value is read afresh for each change, so the other components keep what is stored now.
    // With (1, 2, 3) stored, typing "5" into component 1 writes (1, 5, 3).
    this->SetValue(WithComponent(this->GetValue(), i, f));
  }
  // Shows the stored value (a field showing other text re-writes the shown number) and ends the
  // edit.
  void EndComponentEdit() {
    ShowValue(this->GetValue());
    this->EndEdit(true);
  }
  // The fields are not rewritten here, since DragField::OnDrag has already put formatted text into
  // its field.
  void OnEndDrag() { this->EndEdit(true); }

 protected:
  // May return null for a field that is not set; the loops below skip such a component. The index
  // runs from 0 to N - 1.
  virtual rt::InputField* Input(int i) const = 0;
  virtual float Component(const T& v, int i) const = 0;
  // Must return a whole new value with only component i replaced, because SetValue takes the
  // complete T.
  virtual T WithComponent(const T& v, int i, float f) const = 0;
  // Null means the editor has no drag handles. A returned list must keep its order while the
  // editor lives, since tokens are matched to handles by position.
  virtual std::vector<rt::Ref<DragField>>* DragFields() { return nullptr; }

  void SetInputField(const T& value) override { ShowValue(value); }

  void ShowValue(const T& value) {
    for (int i = 0; i < N; ++i)
      if (rt::InputField* input = Input(i)) input->SetText(inspector_numbers::FloatText(Component(value, i)));
  }

  // The listeners hold a plain pointer to this editor, so OnDestroyOverride has to remove them
  // before the editor goes away. Each change listener also holds its own copy of i, which is how a
  // field's text reaches the right component.
  void AwakeOverride() override {
    for (int i = 0; i < N; ++i) {
      rt::InputField* input = Input(i);
      if (input == nullptr) continue;
      changeTokens_[size_t(i)] =
          input->onValueChanged().AddListener([this, i](const std::string& text) { OnComponentValueChanged(i, text); });
      endTokens_[size_t(i)] = input->onEndEdit().AddListener([this](const std::string&) { EndComponentEdit(); });
    }
    if (auto* drags = DragFields()) {
      for (const auto& d : *drags) {
        DragField* field = d.get();
        // An empty entry still pushes a 0, so that dragTokens_[k] belongs to handle k. Skipping it
        // would shift the later tokens and make the removal use the wrong ones.
        dragTokens_.push_back(field ? field->EndDrag.Add([this] { OnEndDrag(); }) : 0);
      }
    }
  }
  void OnDestroyOverride() override {
    for (int i = 0; i < N; ++i) {
      if (rt::InputField* input = Input(i)) {
        input->onValueChanged().RemoveListener(changeTokens_[size_t(i)]);
        input->onEndEdit().RemoveListener(endTokens_[size_t(i)]);
      }
    }
    if (auto* drags = DragFields()) {
      // The second bound covers a handle list that has grown since waking: the added entries have
      // no token.
      for (size_t k = 0; k < drags->size() && k < dragTokens_.size(); ++k) {
        if (DragField* field = (*drags)[k].get()) field->EndDrag.Remove(dragTokens_[k]);
      }
    }
    dragTokens_.clear();
  }

 private:
  // Indexed by component, like Input(i); an entry stays 0 when the field was missing on waking.
  std::array<int, N> changeTokens_{};
  std::array<int, N> endTokens_{};
  std::vector<StaticEvent<>::Token> dragTokens_;
};

class Vector2Editor : public FloatFieldsEditor<rt::Vector2, 2> {
 public:
  rt::Ref<rt::InputField> m_xInput, m_yInput;
  std::vector<rt::Ref<DragField>> m_dragFields;

  // This is the same step the listener from AwakeOverride performs, so binding it to the field as
  // well would write each change twice.
  void OnXValueChanged(const std::string& v) { OnComponentValueChanged(0, v); }
  void OnYValueChanged(const std::string& v) { OnComponentValueChanged(1, v); }
  void OnEndEdit(const std::string&) { EndComponentEdit(); }

 protected:
  rt::InputField* Input(int i) const override { return (i == 0 ? m_xInput : m_yInput).get(); }
  float Component(const rt::Vector2& v, int i) const override { return i == 0 ? v.x : v.y; }
  rt::Vector2 WithComponent(const rt::Vector2& v, int i, float f) const override {
    // The change is made on a copy; the stored value changes only through SetValue.
    rt::Vector2 r = v;
    (i == 0 ? r.x : r.y) = f;
    return r;
  }
  std::vector<rt::Ref<DragField>>* DragFields() override { return &m_dragFields; }
};

// The two 3-component editors: fields x, y, z, each of which can be made read-only.
template <class T>
class ThreeFloatEditor : public FloatFieldsEditor<T, 3> {
 public:
  rt::Ref<rt::InputField> m_xInput, m_yInput, m_zInput;

  void OnXValueChanged(const std::string& v) { this->OnComponentValueChanged(0, v); }
  void OnYValueChanged(const std::string& v) { this->OnComponentValueChanged(1, v); }
  void OnZValueChanged(const std::string& v) { this->OnComponentValueChanged(2, v); }
  void OnEndEdit(const std::string&) { this->EndComponentEdit(); }

  bool IsXInteractable() const { return Interactable(0); }
  bool IsYInteractable() const { return Interactable(1); }
  bool IsZInteractable() const { return Interactable(2); }
  void SetIsXInteractable(bool on) { SetInteractable(0, on); }
  void SetIsYInteractable(bool on) { SetInteractable(1, on); }
  void SetIsZInteractable(bool on) { SetInteractable(2, on); }

 protected:
  // Any index other than 0 or 1 means z here, and likewise in Component and WithComponent.
  rt::InputField* Input(int i) const override { return (i == 0 ? m_xInput : i == 1 ? m_yInput : m_zInput).get(); }
  float Component(const T& v, int i) const override { return i == 0 ? v.x : i == 1 ? v.y : v.z; }
  T WithComponent(const T& v, int i, float f) const override {
    // The change goes through an engine vector so that one body serves both types: T only needs x,
    // y and z and a constructor from rt::Vector3.
    rt::Vector3 r(v.x, v.y, v.z);
    (i == 0 ? r.x : i == 1 ? r.y : r.z) = f;
    return T(r);
  }

 private:
  // A missing field counts as not interactable, and setting the state on one does nothing.
  bool Interactable(int i) const {
    rt::InputField* input = Input(i);
    return input != nullptr && input->interactable();
  }
  void SetInteractable(int i, bool on) {
    if (rt::InputField* input = Input(i)) input->SetInteractable(on);
  }
};

class Vector3Editor : public ThreeFloatEditor<rt::Vector3> {};
// The map record's vector: an edit builds a new record from the engine vector.
class SerializeVector3Editor : public ThreeFloatEditor<Serializable::Vector3> {};

// Four floats edited as stored (a quaternion is not normalised).
template <class T>
class FourFloatEditor : public FloatFieldsEditor<T, 4> {
 public:
  rt::Ref<rt::InputField> m_xInput, m_yInput, m_zInput, m_wInput;
  rt::Ref<rt::RectTransform> m_expander;
  rt::Ref<rt::RectTransform> m_xLabel, m_yLabel, m_zLabel, m_wLabel;
  std::vector<rt::Ref<DragField>> m_dragFields;

  virtual void OnEndEdit(const std::string&) { this->EndComponentEdit(); }
  // The setters take v by value and return the changed copy, so the caller's value stays as it
  // was.
  virtual T SetX(T v, float x) const = 0;
  virtual T SetY(T v, float y) const = 0;
  virtual T SetZ(T v, float z) const = 0;
  virtual T SetW(T v, float w) const = 0;
  virtual float GetX(const T& v) const = 0;
  virtual float GetY(const T& v) const = 0;
  virtual float GetZ(const T& v) const = 0;
  virtual float GetW(const T& v) const = 0;

  void OnXValueChanged(const std::string& v) { this->OnComponentValueChanged(0, v); }
  void OnYValueChanged(const std::string& v) { this->OnComponentValueChanged(1, v); }
  void OnZValueChanged(const std::string& v) { this->OnComponentValueChanged(2, v); }
  void OnWValueChanged(const std::string& v) { this->OnComponentValueChanged(3, v); }

  // The expander moves by indent alone, the labels by Indent plus indent: with Indent 10 and
  // indent 20 their left offsets become 20 and 30. The y offsets are kept.
  void SetIndent(float indent) override {
    if (rt::RectTransform* e = m_expander.get()) e->SetOffsetMin({indent, e->offsetMin().y});
    SetLabelOffsets(float(this->Indent) + indent);
  }

 protected:
  rt::InputField* Input(int i) const override {
    // The index must be 0 to 3, as the array is read without a check.
    const rt::Ref<rt::InputField>* in[] = {&m_xInput, &m_yInput, &m_zInput, &m_wInput};
    return in[i]->get();
  }
  float Component(const T& v, int i) const override {
    return i == 0 ? GetX(v) : i == 1 ? GetY(v) : i == 2 ? GetZ(v) : GetW(v);
  }
  T WithComponent(const T& v, int i, float f) const override {
    return i == 0 ? SetX(v, f) : i == 1 ? SetY(v, f) : i == 2 ? SetZ(v, f) : SetW(v, f);
  }
  std::vector<rt::Ref<DragField>>* DragFields() override { return &m_dragFields; }
  void AwakeOverride() override {
    // Places the labels at the base indentation; a later SetIndent replaces this offset rather
    // than adding to it.
    SetLabelOffsets(float(this->Indent));
    // Without this call the fields and drag handles would have no listeners.
    FloatFieldsEditor<T, 4>::AwakeOverride();
  }

 private:
  void SetLabelOffsets(float left) {
    for (const auto* label : {&m_xLabel, &m_yLabel, &m_zLabel, &m_wLabel})
      if (rt::RectTransform* r = label->get()) r->SetOffsetMin({left, r->offsetMin().y});
  }
};

class Vector4Editor : public FourFloatEditor<rt::Vector4> {
 public:
  // The comma operator assigns first and then yields v, so the changed copy is returned.
  rt::Vector4 SetX(rt::Vector4 v, float x) const override { return v.x = x, v; }
  rt::Vector4 SetY(rt::Vector4 v, float y) const override { return v.y = y, v; }
  rt::Vector4 SetZ(rt::Vector4 v, float z) const override { return v.z = z, v; }
  rt::Vector4 SetW(rt::Vector4 v, float w) const override { return v.w = w, v; }
  float GetX(const rt::Vector4& v) const override { return v.x; }
  float GetY(const rt::Vector4& v) const override { return v.y; }
  float GetZ(const rt::Vector4& v) const override { return v.z; }
  float GetW(const rt::Vector4& v) const override { return v.w; }
};

// Each component is assigned on its own: typing 1 into x of (0, 0, 0, 1) hands (1, 0, 0, 1) to
// SetValue, which is not of unit length.
class QuaternionEditor : public FourFloatEditor<rt::Quaternion> {
 public:
  rt::Quaternion SetX(rt::Quaternion v, float x) const override { return v.x = x, v; }
  rt::Quaternion SetY(rt::Quaternion v, float y) const override { return v.y = y, v; }
  rt::Quaternion SetZ(rt::Quaternion v, float z) const override { return v.z = z, v; }
  rt::Quaternion SetW(rt::Quaternion v, float w) const override { return v.w = w, v; }
  float GetX(const rt::Quaternion& v) const override { return v.x; }
  float GetY(const rt::Quaternion& v) const override { return v.y; }
  float GetZ(const rt::Quaternion& v) const override { return v.z; }
  float GetW(const rt::Quaternion& v) const override { return v.w; }
};
