/*
 * Applies the physics settings, then builds two objects that outlive scene changes, one with the
 * loaders and one with the script host, and ends by loading the component table.
 */
#include "bench/support/editor_loaders.h"

#include "app/resources/effects_loader.h"
#include "app/resources/map_loader.h"
#include "app/resources/misc_loader.h"
#include "app/resources/scene_loader.h"
#include "app/resources/ui_resources_loader.h"
#include "characters/body/character_builder.h"
#include "foundation/config/config_loader.h"
#include "maps/level/map_level_templates.h"
#include "runtime/engine/game_object.h"
#include "ui/lua/lua_mgr.h"

bool StartEditorLoaders(bool panels) {
  // Comes first, so a failure here returns before an object has been created.
  if (!CharacterBuilder::ApplyPhysicsSettings()) return false;
  rt::GameObject* keep = rt::GameObject::Create("Loaders");
  keep->AddComponent<ConfigLoader>();
  keep->AddComponent<MiscLoader>();
  keep->AddComponent<MapLoader>();
  keep->AddComponent<SceneLoader>();
  keep->AddComponent<EffectsLoader>();
  if (panels) keep->AddComponent<UIResourcesLoader>();
  rt::Object::KeepAcrossScenes(keep);
  rt::Object::KeepAcrossScenes(rt::GameObject::Create("LuaMgr")->AddComponent<LuaMgr>()->gameObject());
  // A failure here still leaves both kept objects in place.
  return MapLevelTemplates::LoadComponentTable();
}
