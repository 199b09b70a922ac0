/*
 * Turns a map document into level content, read from a numbered file or handed in as text. Both
 * entry points share the one-shot loaded flag, parse the text into a Serializable::Map and pass it
 * to Apply, which lets the save roots rebuild their parts, keeps the document and then dresses the
 * background. LoadBackGround needs only a theme number, so it can also be called without a
 * document.
 */
#include "maps/level/runtime_serialize.h"

#include <string>

#include "app/resources/map_loader.h"
#include "editor/core/map_editor_config.h"
#include "foundation/config/dev_config.h"
#include "maps/level/editor_serialize.h"
#include "maps/level/scene_level_backwards_renderer.h"
#include "maps/serializable/serializable.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/template.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/render/renderer.h"
#include "runtime/render/sprite.h"
#include "runtime/render/texture.h"

RT_TYPE(MapEditor::RuntimeSerialize, rt::ScriptBehaviour) {
  t.Method("Load", &MapEditor::RuntimeSerialize::Load);
  t.Method("LoadFromJson", &MapEditor::RuntimeSerialize::LoadFromJson);
  t.Method("LoadBackGround", &MapEditor::RuntimeSerialize::LoadBackGround);
}

namespace MapEditor {

bool RuntimeSerialize::Load(int64_t customs) {
  if (loaded) return false;
  // A failed read or parse uses up the one try as well: any later Load or LoadFromJson on this
  // object returns false.
  loaded = true;
  std::string file;
  if (customs < 1)
    rt::Debug::LogError("can not find curstom id=" + std::to_string(customs));
  else
    file = std::to_string(customs) + ".json";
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
  // Read before the move below, which leaves map null.
  const int theme = map->theme;
  CurrentSerializeMap = std::move(map);
  LoadBackGround(theme);
}

void RuntimeSerialize::LoadBackGround(int theme) {
  auto* background = gameObject()->GetComponentInChildren<SceneLevelBackwardsRenderer>();
  if (!background) return;
  auto* renderer = background->GetComponent<rt::SpriteRenderer>();
  MapLoader* loader = MapLoader::ins();
  if (!renderer || !loader) return;
  rt::Texture2D* picture = loader->LoadEdotorImageThemeBgV1(theme);
  if (!picture) return;
  renderer->SetSprite(rt::Sprite::Create(picture, rt::Rect(0, 0, float(picture->width()), float(picture->height())),
                                         {0.5f, 0.5f}, 100));
  // Forced, because the new picture may differ in size while the camera size has not changed, and
  // an unforced call would then keep the old scale.
  background->SetScale(true);
  if (DevConfig::MemoryOrCpuUseageTypeIsTie()) return;
  // Found by the name given to the instance below, so that a second call replaces the effect
  // instead of adding another.
  if (rt::Transform* old = background->transform()->Find("BgEffect")) rt::Object::Destroy(old->gameObject());
  if (!MapEditorConfig::GetNeedBgEffect(theme)) {
    background->SetDefaultBgEffect(true);
    return;
  }
  // The fade goes off before the effect is loaded, so without a prefab the background simply shows
  // its plain colours.
  background->SetDefaultBgEffect(false);
  if (rt::Prefab* effect = loader->LoadBgEffectV1(theme)) {
    if (rt::GameObject* go = rt::Object::Instantiate(effect, background->transform(), false)) {
      go->SetName("BgEffect");
      go->transform()->SetLocalPosition({0, 0, 0});
    }
  }
}

}  // namespace MapEditor
