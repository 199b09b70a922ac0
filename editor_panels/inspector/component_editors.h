#pragma once
// The editors of a selected scene object: the object editor (name, active switch, one component
// editor per eligible component) and the component editors (header with name, enable switch and
// reset, and while expanded one row per member). Which members a component shows comes from its
// component descriptor when it has one, else from the member rules of Reflection.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "editor/runtime/runtime_tools.h"
#include "editor_panels/inspector/property_editor.h"
#include "editor_panels/inspector/scalar_editors.h"
#include "runtime/engine/transform.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/widgets.h"

class ComponentEditor;

// Describes how one component type is shown.
class IComponentDescriptor {
 public:
  virtual ~IComponentDescriptor() = default;
  virtual std::string DisplayName() const = 0;
  virtual const rt::TypeInfo* ComponentType() const = 0;
  virtual const rt::TypeInfo* GizmoType() const = 0;
  // An object presenting some members of the component in another form, or null.
  virtual std::shared_ptr<void> CreateConverter(ComponentEditor* editor) = 0;
  virtual std::vector<PropertyDescriptor> GetProperties(ComponentEditor* editor,
                                                        const std::shared_ptr<void>& converter) = 0;
};

// The transform's rotation as Euler angles in degrees (the world rotation).
class TransformPropertyConverter {
 public:
  rt::Ref<rt::Transform> Component;

  rt::Vector3 Rotation() const;
  void SetRotation(rt::Vector3 eulerAngles);
};

// Position (world), rotation (through the converter) and scale (local).
class TransformComponentDescriptor : public IComponentDescriptor {
 public:
  std::string DisplayName() const override;
  const rt::TypeInfo* ComponentType() const override;
  const rt::TypeInfo* GizmoType() const override { return nullptr; }
  std::shared_ptr<void> CreateConverter(ComponentEditor* editor) override;
  std::vector<PropertyDescriptor> GetProperties(ComponentEditor* editor,
                                                const std::shared_ptr<void>& converter) override;
};

class ComponentEditor : public rt::ScriptBehaviour {
 public:
  PropertyEditorCallback EndEditCallback;
  rt::Ref<rt::Transform> EditorsPanel;
  rt::Ref<BoolEditor> EnabledEditor;
  rt::Ref<rt::Text> Header;
  rt::Ref<rt::Toggle> Expander;
  rt::Ref<rt::GameObject> ExpanderGraphics;
  rt::Ref<rt::Button> ResetButton;

  // The preference key of a component type's expand state.
  static std::string ExpandedKey(const rt::TypeInfo* componentType);
  // The registered descriptor of exactly this component type, or null.
  static IComponentDescriptor* DescriptorOf(const rt::TypeInfo* componentType);
  // The component's enable switch: a public, readable and writable bool property "enabled" that
  // the component's type or one of its bases below the engine object root declares; else null.
  static const rt::MemberInfo* EnabledPropertyOf(const rt::TypeInfo* componentType);

  rt::Component* Component() const { return m_component.get(); }
  // Sets the edited component and builds the editor; null is refused (std::invalid_argument).
  void SetComponent(rt::Component* value);
  bool IsComponentExpanded() const;
  void SetIsComponentExpanded(bool expanded);
  const rt::MemberInfo* EnabledProperty() const;
  bool IsComponentEnabled() const;
  IComponentDescriptor* GetComponentDescriptor() const;
  std::vector<PropertyDescriptor> GetDescriptors(const std::shared_ptr<void>& converter);
  void BuildEditor();
  PropertyEditor* InstantiatePropertyEditor(const PropertyDescriptor& descriptor);
  // The first row under EditorsPanel bound to `member`, or null.
  PropertyEditor* GetPropertyEditor(const rt::MemberInfo* member) const;
  void ReloadEditors();
  void OnExpanded(bool expanded);
  void OnResetClick();
  void OnUndoCompleted() { ReloadEditors(); }
  void OnRedoCompleted() { ReloadEditors(); }
  rt::Component* Gizmo() const { return m_gizmo.get(); }

  void Awake() override { AwakeOverride(); }
  void Start() override;
  void OnDestroy() override;

 protected:
  virtual void AwakeOverride() {}
  virtual void StartOverride() {}
  virtual void OnDestroyOverride() {}
  virtual void BuildEditor(IComponentDescriptor* componentDescriptor,
                           const std::vector<PropertyDescriptor>& descriptors);
  virtual void BuildPropertyEditor(const PropertyDescriptor& descriptor);
  virtual void InitEditor(PropertyEditor* editor, const PropertyDescriptor& descriptor);
  virtual void DestroyEditor();
  virtual void TryCreateGizmo(IComponentDescriptor* componentDescriptor);
  virtual void DestroyGizmo();

  std::shared_ptr<void> m_converter;
  rt::Ref<rt::Component> m_gizmo;
  rt::Ref<rt::Component> m_component;

 private:
  bool listening_ = false;
  int expanderToken_ = 0, resetToken_ = 0;
  StaticEvent<>::Token undoToken_ = 0, redoToken_ = 0;
};

// Box, capsule and sphere colliders: a toggle under the rows switches collider editing, which
// sets the editing tool to None while on.
class ColliderEditor : public ComponentEditor {
 public:
  rt::Ref<rt::Prefab> ToggleButton;

  void OnEditCollider(bool edit);
  void OnToolChanged();
  bool IsEditing() const { return m_isEditing; }
  rt::Toggle* EditColliderButton() const { return m_editColliderButton.get(); }

 protected:
  void AwakeOverride() override;
  void OnDestroyOverride() override;
  void BuildEditor(IComponentDescriptor* componentDescriptor,
                   const std::vector<PropertyDescriptor>& descriptors) override;
  void DestroyEditor() override;
  void TryCreateGizmo(IComponentDescriptor* componentDescriptor) override;
  void DestroyGizmo() override { ComponentEditor::DestroyGizmo(); }

 private:
  rt::Ref<rt::Toggle> m_editColliderButton;
  bool m_isEditing = false;
  RuntimeTool m_lastTool = RuntimeTool::None;
  StaticEvent<>::Token toolToken_ = 0;
  int toggleToken_ = 0;
};

// The transform's rows honour the editing tools' axis locks.
class TransformEditor : public ComponentEditor {
 protected:
  void InitEditor(PropertyEditor* editor, const PropertyDescriptor& descriptor) override;
};

class GameObjectEditor : public rt::ScriptBehaviour {
 public:
  rt::Ref<rt::Toggle> TogEnableDisable;
  rt::Ref<rt::InputField> InputName;
  rt::Ref<rt::Transform> ComponentsPanel;

  void OnEnableDisable(bool enable);
  void OnEndEditName(const std::string& name);

  void Start() override;
  void OnDestroy() override;

 private:
  int toggleToken_ = 0, nameToken_ = 0;
};
