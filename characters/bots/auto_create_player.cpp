/*
 * Creates the locally controlled practice character and replaces it after death. Start and the end
 * of the death delay both go through Revive, which builds or reuses the character, makes it the
 * self player, then dresses it. Update polls the cached info for death and does nothing while the
 * character lives. The helpers in PracticeCharacter keep no state of their own; the caller
 * supplies the death timer.
 */
#include "characters/bots/auto_create_player.h"

#include "app/resources/misc_loader.h"
#include "characters/body/player_root_script.h"
#include "characters/combat/player_health.h"
#include "characters/combat/player_info.h"
#include "characters/skins/character_skin.h"
#include "foundation/config/static_data.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/physics/collider.h"

RT_TYPE(AutoCreatePlayer, rt::ScriptBehaviour) { t.Field("pos", &AutoCreatePlayer::pos); }

namespace PracticeCharacter {

namespace {
constexpr float kDeathSlowMotion = 0.3f;
constexpr float kDeathSeconds = 0.5f;
}  // namespace

// Colliders on child objects get the layer too, while children without one keep theirs.
void PutOnLayer(rt::GameObject* go, int layer) {
  go->SetLayer(layer);
  for (rt::Collider* col : go->GetComponentsInChildren<rt::Collider>(true)) col->gameObject()->SetLayer(layer);
}

rt::GameObject* Instantiate(const std::string& who, const std::string& suffix, const rt::Vector3& position, int layer) {
  PlayerRootScript* root = MiscLoader::InstantiateCharacter(who);
  if (!root) return nullptr;
  rt::GameObject* go = root->gameObject();
  if (!suffix.empty()) go->SetName(std::string(go->name()) + suffix);
  // A zero vector means no position was chosen, so the character stays where the loader put it.
  if (position != rt::Vector3::zero) go->transform()->SetPosition(position);
  go->SetActive(true);
  PutOnLayer(go, layer);
  return go;
}

// Old parts come off before the loading check, so when skins may not be loaded the character ends
// up stripped and the result is 0.
int16_t DressInOwnSkins(PlayerRootScript* root) {
  if (!root) return 0;
  Skin::CharacterSkin* skin = root->skin.get();
  if (skin) skin->cskinunload_skin_parts();
  if (!skin || !StaticData::CanLoadSkin()) return 0;
  const SkinIdLists& lists = StaticData::GetSelfSkins();
  for (int type = 1; type <= 20; ++type) {
    const auto& ids = lists[size_t(type)];
    if (!ids) continue;
    for (const std::string& id : *ids) skin->LoadSkinPart(type, id);
  }
  return skin->GetJointVisibleValue();
}

// Call once per frame until it returns true, since only that call restores the time scale and
// clears the timer. The comparison is strict: frames of 0.25 give 0.25, 0.5, then 0.75, so the
// third call ends it.
bool DeathSlowMotion(float& dieTime) {
  rt::Time::SetTimeScale(kDeathSlowMotion);
  dieTime += rt::Time::deltaTime();
  if (dieTime <= kDeathSeconds) return false;
  rt::Time::SetTimeScale(1);
  dieTime = 0;
  return true;
}

}  // namespace PracticeCharacter

PlayerRootScript* AutoCreatePlayer::Root() const {
  return CurrentPlayer ? CurrentPlayer->GetComponent<PlayerRootScript>() : nullptr;
}

void AutoCreatePlayer::Start() { Revive(); }

void AutoCreatePlayer::Revive() {
  if (!CurrentPlayer) {
    CurrentPlayer = PracticeCharacter::Instantiate("AutoCreatePlayer", "", pos, kLayer);
  } else {
    if (pos != rt::Vector3::zero) CurrentPlayer->transform()->SetPosition(pos);
    CurrentPlayer->SetActive(true);
    PracticeCharacter::PutOnLayer(CurrentPlayer.get(), kLayer);
  }
  PlayerRootScript* root = Root();
  if (!root) return;
  info = root->info.get();
  if (PlayerInfo* in = info.get()) in->layer = kLayer;
  healthHandler = root->health.get();
  PlayerRootScript::SetSelf(root);
  root->SetHasControl();
  LoadCurrentPlayerSkin();
  SetCurrentPlayerJointRendererVisible(StaticData::JointRenderVisibleVue);
}

void AutoCreatePlayer::LoadCurrentPlayerSkin() { PracticeCharacter::DressInOwnSkins(Root()); }

void AutoCreatePlayer::SetCurrentPlayerJointRendererVisible(int16_t visibleValue) {
  if (PlayerRootScript* root = Root()) root->SetJointRendererVisible(visibleValue);
}

void AutoCreatePlayer::SetCurrentPlayerLineRendererVisible(bool visible) {
  if (PlayerRootScript* root = Root()) root->SetLineRendererVisible(visible);
}

void AutoCreatePlayer::Update() {
  PlayerInfo* in = info.get();
  if (!in || !in->isNotAlive) return;
  if (!PracticeCharacter::DeathSlowMotion(dieTime)) return;
  if (CurrentPlayer) rt::Object::Destroy(CurrentPlayer.get());
  // Clearing the reference makes Revive build a new character rather than reactivate the destroyed
  // one.
  CurrentPlayer.reset();
  Revive();
}
