/*
 * Switches the sign posts and four portal classes off together; the canwork flags are static and
 * outlive the scene, so OnDestroy has to set them back to true.
 */
#include "game/lobby/hide_change_scene_object.h"

#include "game/lobby/lobby_portals.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"

// Declared a friend in the header because ins_ is private.
struct HideChangeSceneObjectReset {
  static void Run() { HideChangeSceneObject::ins_.reset(); }
};
RT_STATIC_RESET(HideChangeSceneObject, { HideChangeSceneObjectReset::Run(); });
RT_TYPE(HideChangeSceneObject, rt::ScriptBehaviour) { t.Field("SignPosts", &HideChangeSceneObject::SignPosts); }

void HideChangeSceneObject::ShowSignPosts(bool visible) {
  for (const auto& post : SignPosts)
    if (rt::GameObject* go = post.get()) go->SetActive(visible);
}

void HideChangeSceneObject::HideAllThing() {
  ShowSignPosts(false);
  GoMapEditorEntry::canwork = false;
  GoGameSelector::canwork = false;
  GoLanGame::canwork = false;
  GoHeroWay::canwork = false;
}

void HideChangeSceneObject::SetSignPostVisible(bool isVisible) {
  isSignPostVisible = isVisible;
  ShowSignPosts(isVisible);
}

void HideChangeSceneObject::OnDestroy() {
  GoMapEditorEntry::canwork = true;
  GoGameSelector::canwork = true;
  GoLanGame::canwork = true;
  GoHeroWay::canwork = true;
  // A newer instance may already have taken ins_ in its Awake, so only the current holder clears
  // it.
  if (ins_.get() == this) ins_.reset();
}
