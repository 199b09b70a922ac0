#pragma once
// The inspector window: follows the editor selection and shows the object editor (or material
// editor) of a single selected object under its panel. It is opened by UI content only.
#include "editor/runtime/editor_selection.h"
#include "editor/runtime/runtime_editor_window.h"
#include "runtime/engine/template.h"

class InspectorWindow : public RuntimeEditorWindow {
 public:
  InspectorWindow() : RuntimeEditorWindow(RuntimeWindowType::Inspector) {}

  rt::Ref<rt::Prefab> GameObjectEditor;
  rt::Ref<rt::Prefab> MaterialEditor;
  rt::Ref<rt::Transform> Panel;

  void CreateEditor();
  void OnRuntimeSelectionChanged(const EditorSelection::Objects& unselectedObjects);
  // The editor made for the current selection, or null.
  rt::GameObject* Editor() const { return m_editor.get(); }

  void OnEnable() override { CreateEditor(); }
  void OnDisable() override { DestroyEditor(); }

 protected:
  void AwakeOverride() override;
  void OnDestroyOverride() override;
  void UpdateOverride() override;

 private:
  void DestroyEditor();
  rt::Ref<rt::GameObject> m_editor;
  EditorSelection::RuntimeSelectionChanged::Token selectionToken_ = 0;
};
