/*
 * Publishes the loader of miscellaneous assets as a shared instance and builds character copies
 * through it, handing back the character's PlayerRootScript.
 */
#include "app/resources/misc_loader.h"

#include "characters/body/player_root_script.h"
#include "foundation/config/const.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"

struct MiscLoaderReset {
  static void Run() { MiscLoader::ins_.reset(); }
};
RT_STATIC_RESET(MiscLoader, { MiscLoaderReset::Run(); });

void MiscLoader::Awake() { ins_ = this; }

void MiscLoader::Destroy() {
  if (ins_.get() == this) ins_.reset();
  ResourceLoaderBase::Destroy();
}

PlayerRootScript* MiscLoader::InstantiateCharacter(const std::string& who) {
  MiscLoader* misc = ins();
  rt::GameObject* go = misc ? misc->LoadAndInstantiate("Game/Character", ConstData::CHARACTER_PATH()) : nullptr;
  auto* hub = go ? go->GetComponent<PlayerRootScript>() : nullptr;
  if (hub) return hub;
  // A copy without the expected component is destroyed, so a failed call leaves no stray object in
  // the scene. A missing loader or template ends in the same log line.
  if (go) rt::Object::Destroy(go);
  rt::Debug::LogError(who + " can not load the character");
  return nullptr;
}
