#pragma once
// One inspector row: binds to one member of one object, polls it four times a second on the
// scaled game clock and writes edits back at once (nothing goes into the undo history).
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "editor_panels/inspector/reflection.h"
#include "foundation/core/static_event.h"
#include "runtime/engine/component.h"
#include "runtime/engine/object.h"
#include "runtime/engine/time.h"
#include "runtime/engine/type_registry.h"

namespace rt {
class Text;
}

using PropertyEditorCallback = std::function<void()>;

// Bounds of a slider row.
struct Range {
  float Min = 0;
  float Max = 1;
  bool operator==(const Range&) const = default;
};

// One element of a list or array, edited by a row as if it were a member.
class ListElementAccessor {
 public:
  virtual ~ListElementAccessor() = default;
  virtual std::string Name() const = 0;
  virtual const rt::TypeInfo* ElementType() const = 0;
  virtual rt::Variant Get() const = 0;
  virtual bool Set(const rt::Variant& value, std::string* error) = 0;
};

// What a row edits: an engine object (its destruction is noticed), a plain object such as a
// converter or a nested record (kept alive when shared), or one element of a list.
class InspectorTarget {
 public:
  InspectorTarget() = default;
  static InspectorTarget Of(rt::Object* object);
  template <class T>
  static InspectorTarget OfPointer(T* object) {
    if constexpr (std::is_base_of_v<rt::Object, T>) return Of(object);
    InspectorTarget t;
    t.ptr_ = object;
    t.type_ = object ? rt::TypeOf<T>() : nullptr;
    return t;
  }
  // A record held by a variant or shared pointer of the given type.
  static InspectorTarget OfShared(std::shared_ptr<void> object, const rt::TypeInfo* type);
  static InspectorTarget OfElement(std::shared_ptr<ListElementAccessor> element);

  bool IsPresent() const { return ptr_ != nullptr || element_ != nullptr || isEngine_; }
  bool IsEngineObject() const { return isEngine_; }
  // An engine object that has been destroyed since.
  bool IsDestroyed() const { return isEngine_ && !engine_; }
  rt::Object* EngineObject() const { return engine_.get(); }
  ListElementAccessor* Element() const { return element_.get(); }
  void* Pointer() const { return IsDestroyed() ? nullptr : ptr_; }
  const rt::TypeInfo* Type() const { return type_; }

  // The member of this object (null when the object is gone or does not declare it).
  rt::Variant Read(const rt::MemberInfo& member) const;
  bool Write(const rt::MemberInfo& member, const rt::Variant& value, std::string* error) const;

  bool operator==(const InspectorTarget& o) const {
    return ptr_ == o.ptr_ && element_ == o.element_ && engine_.id() == o.engine_.id();
  }

 private:
  void* Declaring(const rt::MemberInfo& member) const;

  void* ptr_ = nullptr;
  const rt::TypeInfo* type_ = nullptr;
  bool isEngine_ = false;
  rt::Ref<rt::Object> engine_;
  std::shared_ptr<void> keep_;
  std::shared_ptr<ListElementAccessor> element_;
};

// What a row is to edit; copied by value.
struct PropertyDescriptor {
  std::string Label;
  const rt::MemberInfo* MemberInfo = nullptr;
  // The component's member the row stands for (differs where a converter sits in between).
  const rt::MemberInfo* ComponentMemberInfo = nullptr;
  PropertyEditorCallback ValueChangedCallback;
  std::optional<::Range> Range;
  std::shared_ptr<std::vector<PropertyDescriptor>> ChildDesciptors;
  InspectorTarget Target;

  PropertyDescriptor() = default;
  PropertyDescriptor(std::string label, InspectorTarget target, const rt::MemberInfo* member)
      : PropertyDescriptor(std::move(label), std::move(target), member, member) {}
  PropertyDescriptor(std::string label, InspectorTarget target, const rt::MemberInfo* member,
                     const rt::MemberInfo* componentMember, PropertyEditorCallback valueChanged = {},
                     std::optional<::Range> range = std::nullopt)
      : Label(std::move(label)),
        MemberInfo(member),
        ComponentMemberInfo(componentMember),
        ValueChangedCallback(std::move(valueChanged)),
        Range(range),
        Target(std::move(target)) {}

  // The type the registry is asked for: the range record when a range is set, else the member's.
  const rt::TypeInfo* MemberType() const;
};

class PropertyEditor : public rt::ScriptBehaviour {
 public:
  using ChildMap = std::map<const rt::MemberInfo*, PropertyDescriptor>;

  rt::Ref<rt::Text> Label;
  int Indent = 10;

  // The one set-up entry. An absent label shows the member's name; an empty one stays empty.
  void Init(InspectorTarget target, const rt::MemberInfo* memberInfo, std::optional<std::string> label,
            PropertyEditorCallback valueChangingCallback = {}, PropertyEditorCallback valueChangedCallback = {},
            PropertyEditorCallback endEditCallback = {}, bool enableUndo = true,
            const std::vector<PropertyDescriptor>* childDescriptors = nullptr);

  // Re-reads the member into the controls unless an edit is under way.
  void Reload();
  void BeginEdit(bool record = true);
  void EndEdit(bool record = true);
  // Inspector edits add nothing to the undo history.
  void Record() {}
  void RaiseValueChanging() const {
    if (m_valueChangingCallback) m_valueChangingCallback();
  }
  void RaiseValueChanged() const {
    if (m_valueChangedCallback) m_valueChangedCallback();
  }
  virtual void SetIndent(float indent);
  virtual void OnBeforeUndo() { m_isEditing = false; }

  const std::optional<ChildMap>& ChildDescriptors() const { return m_childDescriptors; }
  bool LockValue() const { return m_lockValue; }
  bool IsEditing() const { return m_isEditing; }
  bool EnableUndo() const { return m_enableUndo; }
  int EffectiveIndent() const { return m_effectiveIndent; }
  const InspectorTarget& Target() const { return m_target; }
  const rt::MemberInfo* MemberInfo() const { return m_memberInfo; }
  const rt::TypeInfo* MemberInfoType() const { return m_memberInfoType; }

  // Places the row under `parent` and takes its indentation from the nearest enclosing row.
  void AttachTo(rt::Transform* parent);

  void Awake() override;
  void Start() override { StartOverride(); }
  void OnDestroy() override;

 protected:
  virtual void AwakeOverride() {}
  virtual void StartOverride() {}
  virtual void OnDestroyOverride() {}
  virtual void InitOverride(const InspectorTarget& target, const rt::MemberInfo* memberInfo,
                            const std::optional<std::string>& label);
  virtual void ReloadOverride() {}

  // The member as a variant: the element for an element target, null for a destroyed object.
  rt::Variant ReadMember() const;
  // A write the member refuses (as one into an absent record) is logged and changes nothing.
  void WriteMember(const rt::Variant& value) const;

  PropertyEditorCallback m_valueChangingCallback;
  PropertyEditorCallback m_valueChangedCallback;
  PropertyEditorCallback m_endEditCallback;
  std::optional<ChildMap> m_childDescriptors;
  int m_effectiveIndent = 0;
  bool m_enableUndo = false;
  bool m_isEditing = false;
  bool m_lockValue = false;
  InspectorTarget m_target;
  const rt::MemberInfo* m_memberInfo = nullptr;
  const rt::TypeInfo* m_memberInfoType = nullptr;

 private:
  StaticEvent<>::Token m_undoToken = 0;
};

// Rows compare what they read exactly, component by component (the math types' own == allows a
// small distance, which would hide small outside changes).
template <class T>
bool RowValuesEqual(const T& a, const T& b) {
  if constexpr (requires {
                  a.x;
                  a.y;
                  a.z;
                  a.w;
                }) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
  } else if constexpr (requires {
                         a.x;
                         a.y;
                         a.z;
                       }) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
  } else if constexpr (requires {
                         a.x;
                         a.y;
                       }) {
    return a.x == b.x && a.y == b.y;
  } else if constexpr (requires {
                         a.r;
                         a.g;
                         a.b;
                         a.a;
                       }) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
  } else if constexpr (requires {
                         a.center;
                         a.extents;
                       }) {
    return RowValuesEqual(a.center, b.center) && RowValuesEqual(a.extents, b.extents);
  } else {
    return a == b;
  }
}

// The typed row base: bool, int, float, vectors, quaternion, colour, bounds and string by value;
// engine objects, enumerations, lists and records as variants.
template <class T>
class TypedPropertyEditor : public PropertyEditor {
 public:
  static constexpr float m_updateInterval = 0.25f;

  T GetValue() const {
    if (m_target.IsDestroyed()) return T{};
    const rt::Variant v = ReadMember();
    if constexpr (std::is_same_v<T, rt::Variant>) {
      return v;
    } else {
      // Nothing to read (a member of an absent record) shows the default.
      if (v.kind() == rt::VariantKind::Null) return T{};
      T out{};
      if (!rt::ValueTraits<T>::From(v, out, nullptr)) throw std::bad_cast();
      return out;
    }
  }

  void SetValue(const T& value) {
    if (m_lockValue) return;
    RaiseValueChanging();
    BeginEdit(true);
    if constexpr (std::is_same_v<T, rt::Variant>) {
      WriteMember(value);
    } else {
      WriteMember(rt::ValueTraits<T>::To(value));
    }
    m_currentValue = value;
    RaiseValueChanged();
  }

  const T& CurrentValue() const { return m_currentValue; }

  void Update() override { Poll(); }

  void Poll() {
    const float now = rt::Time::time();
    if (m_nextUpate > now) return;
    m_nextUpate = now + m_updateInterval;
    if ((m_memberInfo == nullptr && m_target.Element() == nullptr) || m_target.IsDestroyed()) return;
    Reload();
  }

 protected:
  virtual void SetInputField(const T& value) { (void)value; }

  void InitOverride(const InspectorTarget& target, const rt::MemberInfo* memberInfo,
                    const std::optional<std::string>& label) override {
    PropertyEditor::InitOverride(target, memberInfo, label);
    SetInputField(GetValue());
  }
  void ReloadOverride() override {
    T v = GetValue();
    if (RowValuesEqual(v, m_currentValue)) return;
    m_currentValue = std::move(v);
    SetInputField(m_currentValue);
  }

  T m_currentValue{};
  float m_nextUpate = 0;
};

// The inspector's drag and drop state.
class DragDrop {
 public:
  using BeginDragEventHandler = StaticEvent<>;
  using DropEventHandler = StaticEvent<>;

  static inline BeginDragEventHandler BeginDrag;
  static inline DropEventHandler Drop;

  static rt::Object* DragItem();
  static const std::optional<std::vector<rt::Ref<rt::Object>>>& DragItems() { return items(); }
  static void SetDragItems(std::optional<std::vector<rt::Ref<rt::Object>>> v) { items() = std::move(v); }
  static void RaiseBeginDrag(std::vector<rt::Ref<rt::Object>> dragItems);
  // The listeners still see the dropped items; they are cleared afterwards.
  static void RaiseDrop();
  static void Reset() { items().reset(); }

 private:
  static std::optional<std::vector<rt::Ref<rt::Object>>>& items();
};

// A show/hide switch of a template: one of its two objects is shown.
class Expander : public rt::ScriptBehaviour {
 public:
  rt::Ref<rt::GameObject> Expanded;
  rt::Ref<rt::GameObject> Collapsed;

  bool IsExpanded() const { return m_isExpanded; }
  void SetIsExpanded(bool expanded);

 private:
  RT_REFLECT_ACCESS;
  bool m_isExpanded = false;
};
