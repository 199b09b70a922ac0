#include "maps/level/runtime_serialize.h"

#include <string>

#include "maps/level/editor_serialize.h"
#include "maps/serializable/serializable.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/type_registry.h"

RT_TYPE(MapEditor::RuntimeSerialize, rt::MonoBehaviour) {
  t.Method("Load", &MapEditor::RuntimeSerialize::Load);
  t.Method("LoadFromJson", &MapEditor::RuntimeSerialize::LoadFromJson);
}

namespace MapEditor {

bool RuntimeSerialize::Load(int64_t customs) {
  if (loaded) return false;
  loaded = true;
  std::string file;
  if (customs < 1) rt::Debug::LogError("can not find curstom id=" + std::to_string(customs));
  else file = std::to_string(customs) + ".json";
  const std::string text = Serializable::LoadFromFile(file);
  if (text.empty()) return false;
  auto map = Serializable::ToObject<Serializable::Map>(text);
  if (!map) return false;
  Apply(std::move(map));
  return true;
}

bool RuntimeSerialize::LoadFromJson(std::string_view json) {
  if (loaded) return false;
  loaded = true;
  auto map = Serializable::ToObject<Serializable::Map>(json);
  if (!map) return false;
  Apply(std::move(map));
  return true;
}

void RuntimeSerialize::Apply(std::shared_ptr<Serializable::Map> map) {
  // Hierarchy order (depth first, children in order) is the same on every client.
  for (EditorSerializeBase* root : gameObject()->GetComponentsInChildren<EditorSerializeBase>(false))
    if (root->isActiveAndEnabled()) root->DeSerializeObject(*map);
  CurrentSerializeMap = std::move(map);
}

}  // namespace MapEditor
