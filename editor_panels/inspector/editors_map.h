#pragma once
// Which editor template serves which type: object and component editors, row editors for member
// values, and material editors per shader. Filled once, at first use, from the built-in resource
// "MapEditorsMap".
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "runtime/engine/component.h"
#include "runtime/engine/object.h"
#include "runtime/engine/template.h"
#include "runtime/engine/type_registry.h"

namespace rt {
class Shader;
}

// The bundle of the inspector's templates, which the shipped storage names.
constexpr const char* kInspectorBundle = "inspector.ab";

// The content record: a component on the template shipped as "MapEditorsMap".
class EditorsMapStorage : public rt::ScriptBehaviour {
 public:
  static constexpr const char* EditorsMapPrefabName = "MapEditorsMap";

  std::vector<rt::Ref<rt::Prefab>> Editors;  // indices 0 to 20
  bool IsDefaultMaterialEditorEnabled = false;
  rt::Ref<rt::Prefab> DefaultMaterialEditor;
  std::vector<rt::Ref<rt::Object>> Shaders;
  std::vector<rt::Ref<rt::Prefab>> MaterialEditors;
  std::vector<bool> IsMaterialEditorEnabled;
};

class EditorsMap {
 public:
  struct EditorDescriptor {
    int Index = 0;
    bool Enabled = false;
    bool IsPropertyEditor = false;
  };
  struct MaterialEditorDescriptor {
    rt::Ref<rt::Prefab> Editor;
    bool Enabled = false;
  };

  static rt::Prefab* GetObjectEditor(const rt::TypeInfo* type, bool strict);
  static rt::Prefab* GetPropertyEditor(const rt::TypeInfo* type, bool strict);
  static rt::Prefab* GetEditor(const rt::TypeInfo* type, bool isPropertyEditor, bool strict);
  static bool IsObjectEditorEnabled(const rt::TypeInfo* type);
  static bool IsPropertyEditorEnabled(const rt::TypeInfo* type);
  static bool IsEditorEnabled(const rt::TypeInfo* type, bool isPropertyEditor, bool strict);
  static std::optional<EditorDescriptor> GetEditorDescriptor(const rt::TypeInfo* type, bool isPropertyEditor,
                                                             bool strict);

  static rt::Prefab* GetMaterialEditor(const rt::Object* shader, bool strict);
  static bool IsMaterialEditorEnabled(const rt::Object* shader);
  static std::optional<MaterialEditorDescriptor> GetEditorDescriptor(const rt::Object* shader);

  static void LoadMap();
  static void Reset();

  // Where LoadMap finds the storage (the built-in resource unless replaced, e.g. by tests).
  using StorageSource = std::function<const EditorsMapStorage*()>;
  static void SetStorageSource(StorageSource source);

 private:
  struct State;
  static State& state();
};
