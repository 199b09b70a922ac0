/*
 * Shows an editor for the selection when it holds exactly one live object. Each selection event
 * destroys the current editor, picks a template from EditorsMap, by shader for a material and by
 * type otherwise, and instantiates it under Panel. m_editor holds the editor on show, and the
 * update removes it once there is no active object.
 */
#include "editor_panels/inspector/inspector_window.h"

#include "editor_panels/inspector/editors_map.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/transform.h"
#include "runtime/render/material.h"

void InspectorWindow::AwakeOverride() {
  if (!GameObjectEditor) rt::Debug::LogError("GameObjectEditor is not set");
  selectionToken_ = EditorSelection::SelectionChanged.Add(
      [this](const EditorSelection::Objects& u) { OnRuntimeSelectionChanged(u); });
}

// The callback captures this, so it must be removed before the window is gone.
void InspectorWindow::OnDestroyOverride() { EditorSelection::SelectionChanged.Remove(selectionToken_); }

void InspectorWindow::UpdateOverride() {
  if (EditorSelection::activeObject() == nullptr && m_editor) DestroyEditor();
}

void InspectorWindow::OnRuntimeSelectionChanged(const EditorSelection::Objects&) { CreateEditor(); }

void InspectorWindow::DestroyEditor() {
  rt::GameObject* editor = m_editor.get();
  m_editor = nullptr;
  if (editor == nullptr) return;
  // Gone from the window at once; the object itself goes at the end of the frame.
  editor->SetActive(false);
  rt::Object::Destroy(editor);
}

void InspectorWindow::CreateEditor() {
  DestroyEditor();
  if (EditorSelection::activeObject() == nullptr) return;
  rt::Object* only = nullptr;
  int alive = 0;
  if (const EditorSelection::Objects& objects = EditorSelection::objects()) {
    // Null entries do not count: one live object beside two null entries still gets an editor,
    // while two live objects leave the panel empty.
    for (const rt::Ref<rt::Object>& o : *objects) {
      if (o.get() == nullptr) continue;
      ++alive;
      only = o.get();
    }
  }
  if (alive != 1) return;
  rt::Prefab* prefab = nullptr;
  if (auto* material = dynamic_cast<rt::Material*>(only)) {
    if (material->shader() == nullptr) return;
    prefab = EditorsMap::GetMaterialEditor(material->shader(), false);
  } else {
    const rt::TypeInfo* type = rt::TypeRegistry::TypeOfObject(only);
    if (!EditorsMap::IsObjectEditorEnabled(type)) return;
    prefab = EditorsMap::GetObjectEditor(type, false);
  }
  if (prefab == nullptr) return;
  m_editor = prefab->Instantiate(Panel.get(), false);
}

RT_TYPE(InspectorWindow, RuntimeEditorWindow) {
  t.Field("GameObjectEditor", &InspectorWindow::GameObjectEditor);
  t.Field("MaterialEditor", &InspectorWindow::MaterialEditor);
  t.Field("Panel", &InspectorWindow::Panel);
}
