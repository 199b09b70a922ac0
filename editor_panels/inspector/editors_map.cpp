/*
 * Finds the editor template the inspector shows for a runtime type or a material's shader, and
 * tells whether that editor is enabled. The type rows are fixed in code and hold an index; the
 * templates come from a storage object, supplied by a callback or copied from a built-in resource.
 * Lookups first run LoadMap, which fills one shared state, then search it: types by climbing from
 * the type towards the root of all types, shaders by object id. Reset empties the state so that
 * the next lookup loads again.
 */
#include "editor_panels/inspector/editors_map.h"

#include <utility>

#include "editor_panels/inspector/property_editor.h"
#include "editor_panels/inspector/reflection.h"
#include "maps/level/customer_property.h"
#include "maps/serializable/serializable_vector3.h"
#include <filesystem>

#include "runtime/assets/asset_bundle.h"
#include "runtime/assets/resources.h"
#include "runtime/engine/application.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/transform.h"
#include "runtime/math/geometry.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/joint.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/render/camera.h"
#include "runtime/render/light.h"
#include "runtime/render/renderer.h"

namespace {

// The roots the type registry has no type for: the root of all types, of enumerations, of
// arrays, and the generic list definition.
enum class Root : uint8_t { None, Any, Enum, Array, ListDefinition };

// Holds either a registered type or one of the roots, with the other part at its default. With
// both at default there is nothing left to climb to, which ends the lookup loop.
struct Key {
  const rt::TypeInfo* type = nullptr;
  Root root = Root::None;
  bool present() const { return type != nullptr || root != Root::None; }
  bool operator<(const Key& o) const { return std::pair(type, root) < std::pair(o.type, o.root); }
};

Key BaseOf(const Key& k) {
  switch (k.root) {
    case Root::Any:
      return {};
    case Root::Enum:
    case Root::Array:
    case Root::ListDefinition:
      return {nullptr, Root::Any};
    case Root::None:
      break;
  }
  // A registered base wins; the roots apply only when there is none. An enumeration without a
  // registered base climbs from its type to Root::Enum, then Root::Any, then the empty key.
  if (const rt::TypeInfo* b = Reflection::BaseType(k.type)) return {b};
  if (Reflection::IsEnum(k.type)) return {nullptr, Root::Enum};
  if (Reflection::IsArray(k.type)) return {nullptr, Root::Array};
  return {nullptr, Root::Any};
}

}  // namespace

struct EditorsMap::State {
  bool m_isLoaded = false;
  std::map<Key, EditorDescriptor> m_map;
  // Indexed by EditorDescriptor::Index, so the order of the storage's list must match the row
  // numbers in LoadMap.
  std::vector<rt::Ref<rt::Prefab>> m_editors;
  struct ById {
    bool operator()(rt::ObjectId a, rt::ObjectId b) const {
      // Ids with the same index but different generations are different keys.
      return std::pair(a.index, a.generation) < std::pair(b.index, b.generation);
    }
  };
  std::map<rt::ObjectId, MaterialEditorDescriptor, ById> m_materialMap;
  rt::Ref<rt::Prefab> m_defaultMaterialEditor;
  StorageSource source;
};

namespace {

// The built-in resource's storage: its template is copied once, inactive, and kept for the run;
// the templates it names live in the inspector's bundle, opened here when nothing has yet.
const EditorsMapStorage* LoadStorage() {
  static rt::Ref<EditorsMapStorage> kept;
  if (EditorsMapStorage* s = kept.get()) return s;
  if (rt::AssetBundle::FindLoaded(kInspectorBundle) == nullptr) {
    const std::string path = rt::Application::packagePath() + "/AssetBundles/" + kInspectorBundle;
    if (std::filesystem::is_regular_file(path)) rt::AssetBundle::LoadFromFile(path);
  }
  auto* prefab = rt::Resources::Load<rt::Prefab>(EditorsMapStorage::EditorsMapPrefabName);
  // Returning before the holder is created leaves no object behind, and as kept is still empty, a
  // later call tries again.
  if (prefab == nullptr) return nullptr;
  rt::GameObject* holder = rt::GameObject::Create("MapEditorsMap");
  // The holder is deactivated before the copy goes under it, so the copy does not become active in
  // the scene on creation.
  holder->SetActive(false);
  rt::Object::KeepAcrossScenes(holder);
  rt::GameObject* copy = prefab->Instantiate(holder->transform(), false);
  kept = copy ? copy->GetComponent<EditorsMapStorage>() : nullptr;
  return kept.get();
}

}  // namespace

EditorsMap::State& EditorsMap::state() {
  static State s;
  return s;
}

// Takes effect at the next load: set it before the first lookup, or call Reset afterwards. An
// empty source selects the built-in resource.
void EditorsMap::SetStorageSource(StorageSource source) { state().source = std::move(source); }

void EditorsMap::LoadMap() {
  State& s = state();
  if (s.m_isLoaded) return;
  // Set before the storage is fetched, so a lookup made from inside the source callback returns
  // here instead of loading again.
  s.m_isLoaded = true;
  using rt::TypeOf;
  // The index picks the template in the storage's list; the last flag separates property editors
  // from object editors. Several types may share a template, as the joints do with 17.
  const auto row = [](int index, bool enabled, bool property) { return EditorDescriptor{index, enabled, property}; };
  s.m_map = {
      {{TypeOf<rt::GameObject>()}, row(0, true, false)},
      {{nullptr, Root::Any}, row(1, true, true)},
      {{TypeOf<rt::Object>()}, row(2, true, true)},
      {{TypeOf<bool>()}, row(3, true, true)},
      {{nullptr, Root::Enum}, row(4, true, true)},
      {{nullptr, Root::ListDefinition}, row(5, true, true)},
      {{nullptr, Root::Array}, row(6, true, true)},
      {{TypeOf<std::string>()}, row(7, true, true)},
      {{TypeOf<int32_t>()}, row(8, true, true)},
      {{TypeOf<float>()}, row(9, true, true)},
      {{TypeOf<rt::Vector2>()}, row(11, true, true)},
      {{TypeOf<Serializable::Vector3>()}, row(20, true, true)},
      {{TypeOf<rt::Vector3>()}, row(12, true, true)},
      {{TypeOf<rt::Vector4>()}, row(13, true, true)},
      {{TypeOf<rt::Quaternion>()}, row(14, true, true)},
      {{TypeOf<rt::Color>()}, row(15, true, true)},
      {{TypeOf<rt::Bounds>()}, row(16, true, true)},
      // A descriptor carrying a range asks for the range record: the slider row.
      {{TypeOf<::Range>()}, row(10, true, true)},
      {{TypeOf<rt::Component>()}, row(17, true, false)},
      {{TypeOf<rt::BoxCollider>()}, row(18, true, false)},
      {{TypeOf<rt::Camera>()}, row(17, false, false)},
      {{TypeOf<rt::CapsuleCollider>()}, row(18, true, false)},
      {{TypeOf<rt::FixedJoint>()}, row(17, true, false)},
      {{TypeOf<rt::HingeJoint>()}, row(17, true, false)},
      {{TypeOf<rt::Light>()}, row(17, true, false)},
      {{TypeOf<rt::MeshCollider>()}, row(17, true, false)},
      {{TypeOf<rt::MeshFilter>()}, row(17, true, false)},
      {{TypeOf<rt::MeshRenderer>()}, row(17, true, false)},
      {{TypeOf<rt::ScriptBehaviour>()}, row(17, false, false)},
      {{TypeOf<rt::Rigidbody>()}, row(17, true, false)},
      {{TypeOf<rt::SkinnedMeshRenderer>()}, row(17, true, false)},
      {{TypeOf<rt::SphereCollider>()}, row(18, true, false)},
      {{TypeOf<rt::SpringJoint>()}, row(17, true, false)},
      {{TypeOf<rt::Transform>()}, row(19, true, false)},
      {{TypeOf<CustomerPropertyBase>()}, row(17, true, false)},
  };

  const EditorsMapStorage* storage = s.source ? s.source() : LoadStorage();
  // The type rows stay in place and the state counts as loaded, so enabled checks still answer
  // while GetEditor returns null, and the error is not repeated until Reset.
  if (storage == nullptr) {
    rt::Debug::LogError("Editors map is null");
    return;
  }
  s.m_editors = storage->Editors;
  for (size_t i = 0; i < storage->MaterialEditors.size(); ++i) {
    // The content keeps the parallel arrays at least as long; a short one ends the list here.
    if (i >= storage->Shaders.size() || i >= storage->IsMaterialEditorEnabled.size()) break;
    // If a shader is listed twice, the first entry is kept.
    s.m_materialMap.try_emplace(
        storage->Shaders[i].id(),
        MaterialEditorDescriptor{storage->MaterialEditors[i], storage->IsMaterialEditorEnabled[i]});
    s.m_defaultMaterialEditor = storage->DefaultMaterialEditor;
  }
}

// Keeps the storage source, so the next load asks the same one again.
void EditorsMap::Reset() {
  State& s = state();
  if (!s.m_isLoaded) return;
  s.m_map.clear();
  s.m_materialMap.clear();
  s.m_editors.clear();
  s.m_defaultMaterialEditor.reset();
  s.m_isLoaded = false;
}

std::optional<EditorsMap::EditorDescriptor> EditorsMap::GetEditorDescriptor(const rt::TypeInfo* type,
                                                                            bool isPropertyEditor, bool strict) {
  LoadMap();
  if (type == nullptr) return std::nullopt;
  const auto& map = state().m_map;
  const rt::TypeInfo* base = Reflection::BaseType(type);
  // A strict lookup normally accepts only the type's own row. A class whose direct base is
  // CustomerPropertyBase may still climb, and so reaches that base's row 17; a class two levels
  // down may not.
  const bool walk = (base != nullptr && base == rt::TypeOf<CustomerPropertyBase>()) || !strict;
  Key k{type};
  while (k.present()) {
    if (auto it = map.find(k); it != map.end()) {
      // A row of the other kind does not end a climb. Asking for the property editor of rt::Light
      // meets its object row 17 and moves on to the bases, reaching Root::Any at the latest.
      if (it->second.IsPropertyEditor == isPropertyEditor) return it->second;
      if (!walk) return std::nullopt;
      k = BaseOf(k);
      continue;
    }
    // A generic type without its own row goes to the list row before its base is considered, even
    // in a strict lookup.
    if (k.root == Root::None && Reflection::IsGenericType(k.type)) {
      k = {nullptr, Root::ListDefinition};
      continue;
    }
    if (!walk) return std::nullopt;
    k = BaseOf(k);
  }
  return std::nullopt;
}

rt::Prefab* EditorsMap::GetEditor(const rt::TypeInfo* type, bool isPropertyEditor, bool strict) {
  const auto d = GetEditorDescriptor(type, isPropertyEditor, strict);
  const auto& editors = state().m_editors;
  // A storage list shorter than the rows expect gives null: index 20 needs at least 21 entries.
  if (!d || d->Index < 0 || size_t(d->Index) >= editors.size()) return nullptr;
  return editors[size_t(d->Index)].get();
}

rt::Prefab* EditorsMap::GetObjectEditor(const rt::TypeInfo* type, bool strict) {
  return GetEditor(type, false, strict);
}
rt::Prefab* EditorsMap::GetPropertyEditor(const rt::TypeInfo* type, bool strict) {
  return GetEditor(type, true, strict);
}

bool EditorsMap::IsEditorEnabled(const rt::TypeInfo* type, bool isPropertyEditor, bool strict) {
  const auto d = GetEditorDescriptor(type, isPropertyEditor, strict);
  return d && d->Enabled;
}
// Strict, so a component type without its own row counts as disabled, unless CustomerPropertyBase
// is its direct base.
bool EditorsMap::IsObjectEditorEnabled(const rt::TypeInfo* type) { return IsEditorEnabled(type, false, true); }
// Not strict, so a type without a closer property row ends at the enabled row of Root::Any.
bool EditorsMap::IsPropertyEditorEnabled(const rt::TypeInfo* type) { return IsEditorEnabled(type, true, false); }

std::optional<EditorsMap::MaterialEditorDescriptor> EditorsMap::GetEditorDescriptor(const rt::Object* shader) {
  LoadMap();
  if (shader == nullptr) return std::nullopt;
  const auto& m = state().m_materialMap;
  const auto it = m.find(shader->id());
  if (it == m.end()) return std::nullopt;
  return it->second;
}

// A listed shader gets its own entry's editor even when that entry is disabled; the default serves
// only unlisted or null shaders, and only when not strict.
rt::Prefab* EditorsMap::GetMaterialEditor(const rt::Object* shader, bool strict) {
  if (const auto d = GetEditorDescriptor(shader)) return d->Editor.get();
  return strict ? nullptr : state().m_defaultMaterialEditor.get();
}

bool EditorsMap::IsMaterialEditorEnabled(const rt::Object* shader) {
  const auto d = GetEditorDescriptor(shader);
  return d && d->Enabled;
}

RT_TYPE(rt::Bounds) {
  t.Field("center", &rt::Bounds::center);
  t.Field("extents", &rt::Bounds::extents);
}
RT_TYPE(EditorsMapStorage, rt::ScriptBehaviour) {
  t.Field("Editors", &EditorsMapStorage::Editors);
  t.Field("IsDefaultMaterialEditorEnabled", &EditorsMapStorage::IsDefaultMaterialEditorEnabled);
  t.Field("DefaultMaterialEditor", &EditorsMapStorage::DefaultMaterialEditor);
  // Shaders, MaterialEditors and IsMaterialEditorEnabled are parallel: entry i of each describes
  // the same shader.
  t.Field("Shaders", &EditorsMapStorage::Shaders);
  t.Field("MaterialEditors", &EditorsMapStorage::MaterialEditors);
  t.Field("IsMaterialEditorEnabled", &EditorsMapStorage::IsMaterialEditorEnabled);
}
