#pragma once
// Rows of lists, arrays and records, edited by nesting: while expanded, one child row per element
// (lists and arrays) or per editable member (records), each made from the registry by the
// element's or member's own type, so lists of lists and records inside records get their rows.
#include <string>

#include "editor_panels/inspector/property_editor.h"
#include "runtime/engine/coroutine.h"
#include "runtime/engine/template.h"
#include "runtime/ui/event_system.h"
#include "runtime/ui/widgets.h"

class IListEditor;
class CustomTypeEditor;

// The template rows are made from: the template's root row placed under `parent`, or null (an
// object without a row is destroyed again at once).
PropertyEditor* InstantiateRow(const rt::Prefab* prefab, rt::Transform* parent);
// Removes every child of `panel` from it at once; their destruction follows at the end of the frame.
void DestroyChildRows(rt::Transform* panel);

// The hover-expand of a nesting row: the pointer resting on the row for 0.5 s while an item is
// being dragged switches the row's expander on; leaving earlier, or the row's end, stops it.
class HoverExpand {
 public:
  void Enter(rt::ScriptBehaviour& owner, rt::Toggle* expander);
  void Stop(rt::ScriptBehaviour& owner);

 private:
  rt::Routine CoExpand(rt::Ref<rt::Toggle> expander);
  rt::Coroutine m_coExpand;
};

// One element of the list an IListEditor shows: writes set the element, then the whole list back.
class IListElementAccessor : public ListElementAccessor {
 public:
  IListElementAccessor(IListEditor* editor, int index, std::string name);

  std::string Name() const override { return m_name; }
  const rt::TypeInfo* ElementType() const override { return m_type; }
  rt::Variant Get() const override;
  bool Set(const rt::Variant& value, std::string* error) override;
  rt::Variant GetList() const;

  int m_index = 0;
  rt::Ref<IListEditor> m_editor;
  std::string m_name;
  const rt::TypeInfo* m_type = nullptr;
};

class IListEditor : public TypedPropertyEditor<rt::Variant>,
                    public rt::IPointerEnterHandler,
                    public rt::IPointerExitHandler {
 public:
  rt::Ref<rt::GameObject> SizeEditor;
  rt::Ref<rt::InputField> SizeInput;
  rt::Ref<rt::Text> SizeLabel;
  rt::Ref<rt::Transform> Panel;
  rt::Ref<rt::Toggle> Expander;
  rt::Ref<rt::Prefab> ElementEditor;
  bool StartExpanded = false;

  void SetIndent(float indent) override;
  void OnPointerEnter(rt::PointerEventData&) override;
  void OnPointerExit(rt::PointerEventData&) override;
  // The list to store for `size` elements; the old list is left as it was.
  virtual rt::Variant Resize(const rt::Variant& list, int size) = 0;

  void OnExpanded(bool isExpanded);
  void CreateElementEditors(const rt::Variant& list);
  void BuildEditor();
  void OnValueChanging() { BeginEdit(true); }
  void OnValueChanged() { EndEdit(true); }
  void OnSizeValueChanged(const std::string&) { BeginEdit(true); }
  void OnSizeEndEdit(const std::string& value);

  const rt::TypeInfo* ElementType() const { return m_elementType; }
  // The list the element rows were made for.
  const rt::Variant& LastShown() const { return m_lastShown; }

 protected:
  void AwakeOverride() override;
  void OnDestroyOverride() override;
  void InitOverride(const InspectorTarget& target, const rt::MemberInfo* memberInfo,
                    const std::optional<std::string>& label) override;
  void ReloadOverride() override;
  void SetInputField(const rt::Variant& list) override;
  // An empty value of the member's type.
  rt::Variant Empty() const;

 private:
  friend class IListElementAccessor;
  bool IsExpanded() const { return Expander && Expander->isOn(); }
  void ShowCount(const rt::Variant& list);

  HoverExpand m_hover;
  rt::Variant m_lastShown;
  const rt::TypeInfo* m_elementType = nullptr;
  int expanderToken_ = 0, sizeChangeToken_ = 0, sizeEndToken_ = 0;
};

// A list grows by default elements of its element type ("" for texts, zero for values, null for
// classes) and shrinks from its end.
class ListEditor : public IListEditor {
 public:
  rt::Variant Resize(const rt::Variant& list, int size) override;
};

// An array grows by repeating its last element and shrinks from its end.
class ArrayEditor : public IListEditor {
 public:
  rt::Variant Resize(const rt::Variant& list, int size) override;
};

// One member of the record a CustomTypeEditor shows: a write sets the member in the record, then
// the record back into its owner (so a change inside a value record reaches the member).
class CustomTypeFieldAccessor : public ListElementAccessor {
 public:
  CustomTypeFieldAccessor(CustomTypeEditor* editor, const rt::MemberInfo* memberInfo, std::string name);

  std::string Name() const override { return m_name; }
  // The member's own type, so that the child row sees it.
  const rt::TypeInfo* ElementType() const override { return m_memberInfo ? m_memberInfo->type : nullptr; }
  rt::Variant Get() const override;
  bool Set(const rt::Variant& value, std::string* error) override;

  const rt::MemberInfo* m_memberInfo = nullptr;
  rt::Ref<CustomTypeEditor> m_editor;
  std::string m_name;
};

class CustomTypeEditor : public TypedPropertyEditor<rt::Variant>,
                         public rt::IPointerEnterHandler,
                         public rt::IPointerExitHandler {
 public:
  rt::Ref<rt::Transform> Panel;
  rt::Ref<rt::Toggle> Expander;
  bool StartExpanded = false;

  void SetIndent(float indent) override;
  void OnPointerEnter(rt::PointerEventData&) override;
  void OnPointerExit(rt::PointerEventData&) override;

  void OnExpanded(bool isExpanded);
  void CreateElementEditors(const rt::Variant& value);
  void BuildEditor();
  void CreateElementEditor(const rt::MemberInfo* memberInfo, const rt::TypeInfo* type);
  void OnValueChanging() { BeginEdit(true); }
  void OnValueChanged() { EndEdit(true); }

 protected:
  void AwakeOverride() override;
  void OnDestroyOverride() override;
  void InitOverride(const InspectorTarget& target, const rt::MemberInfo* memberInfo,
                    const std::optional<std::string>& label) override;
  void SetInputField(const rt::Variant& value) override;

 private:
  HoverExpand m_hover;
  rt::Variant m_lastShown;
  int expanderToken_ = 0;
};
