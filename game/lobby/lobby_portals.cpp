/*
 * Turns physics contacts with the lobby's portals into script events, pushes and removals. Trigger
 * and collision callbacks both end in the portal's own Contact, chosen at compile time through
 * Self. The shared Contact lets Accept apply the gap and fire the enter event, then pushes the
 * torso and removes a matching walker. GoMapEditorEntry keeps Accept but has its own response,
 * while GoLanGame does its own gap check. A walker steers its character until it is destroyed, and
 * its OnDestroy then tells the scripts.
 */
#include "game/lobby/lobby_portals.h"

#include <type_traits>

#include "app/scene/scene_mgr.h"
#include "characters/body/player_root_script.h"
#include "characters/body/tags.h"
#include "foundation/core/events.h"
#include "game/lobby/scene_game_login.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/physics.h"
#include "runtime/physics/rigidbody.h"
#include "ui/core/ui_pop_msg.h"
#include "ui/lua/lua_mgr.h"

RT_TYPE(GoGameRoom, rt::ScriptBehaviour) {}
RT_TYPE(GoGameSelector, rt::ScriptBehaviour) {}
RT_TYPE(GoHeroWay, rt::ScriptBehaviour) {}
RT_TYPE(GoMapEditorEntry, rt::ScriptBehaviour) {}
RT_TYPE(GoLanGame, rt::ScriptBehaviour) {}
RT_TYPE(GoGameLogin, rt::ScriptBehaviour) {}
RT_TYPE(LobbyWalker, rt::ScriptBehaviour) {}
RT_TYPE(GoGameSelectAndRemove, LobbyWalker) {}
RT_TYPE(GoHeroWayAndRemove, LobbyWalker) {}

RT_STATIC_RESET(LobbyPortals, {
  GoGameRoom::canwork = true;
  GoGameSelector::canwork = true;
  GoHeroWay::canwork = true;
  GoMapEditorEntry::canwork = true;
  GoLanGame::canwork = true;
});

namespace {

// The walker each portal removes.
template <class Portal>
struct WalkerOf {
  using type = void;
};
template <>
struct WalkerOf<GoGameRoom> {
  using type = GoGameSelectAndRemove;
};
template <>
struct WalkerOf<GoGameSelector> {
  using type = GoGameSelectAndRemove;
};
template <>
struct WalkerOf<GoHeroWay> {
  using type = GoHeroWayAndRemove;
};

PlayerRootScript* CharacterOf(rt::Collider* other) {
  // Colliders sit on body parts, so the character is looked up on the topmost transform; a ball or
  // a wall gives null.
  return other ? other->transform()->root()->GetComponent<PlayerRootScript>() : nullptr;
}

bool IsPracticeCharacterPart(rt::Collider* other) {
  return other && other->gameObject()->layer() == SceneGameLogin::kLocalLayer;
}

void FireMisc(const char* name) {
  if (LuaMgr* lua = LuaMgr::ins()) lua->CallGlobalEvent("Misc", name);
}

void PushTorso(PlayerRootScript* root, float z) {
  if (rt::Rigidbody* torso = root ? root->rigTorso.get() : nullptr)
    torso->AddForce({0, 0, z}, rt::ForceMode::VelocityChange);
}

}  // namespace

template <class Self>
void LobbyPortal<Self>::OnCollisionEnter(const rt::Collision& c) {
  static_cast<Self*>(this)->Contact(c.collider());
}

template <class Self>
void LobbyPortal<Self>::OnCollisionExit(const rt::Collision& c) {
  Exit(c.collider());
}

template <class Self>
bool LobbyPortal<Self>::Accept(rt::Collider* other, PlayerRootScript*& root) {
  const float now = rt::Time::time();
  // With a gap of 2, a contact accepted at 10 s makes one at 11.5 s fail and one at 12 s pass.
  if (now - time < Self::kGap) return false;
  // Any contact, a ball's too, starts a new gap.
  time = now;
  root = CharacterOf(other);
  // canwork gates only the event. A switched-off portal still returns true, so its push and walker
  // removal go on, and they apply to any character, not just the practice one.
  if (canwork && IsPracticeCharacterPart(other) && root && LuaMgr::ins() && Self::kEnter) FireMisc(Self::kEnter);
  return true;
}

template <class Self>
void LobbyPortal<Self>::Contact(rt::Collider* other) {
  PlayerRootScript* root = nullptr;
  if (!Accept(other, root) || !root) return;
  PushTorso(root, Self::kPushZ);
  using Walker = typename WalkerOf<Self>::type;
  if constexpr (!std::is_void_v<Walker>) {
    // The whole character goes, not just the walker component; the walker's OnDestroy then fires
    // the guide event.
    if (root->GetComponent<Walker>()) rt::Object::Destroy(root->gameObject());
  }
}

template <class Self>
void LobbyPortal<Self>::Exit(rt::Collider* other) {
  // No gap applies to leaving: each exit callback that passes these tests fires the event.
  if (!canwork || !IsPracticeCharacterPart(other) || !CharacterOf(other) || !LuaMgr::ins() || !Self::kExit) return;
  FireMisc(Self::kExit);
}

// The member bodies above are visible only in this source file, so every portal class must be
// instantiated here or its users will not link.
template class LobbyPortal<GoGameRoom>;
template class LobbyPortal<GoGameSelector>;
template class LobbyPortal<GoHeroWay>;
template class LobbyPortal<GoMapEditorEntry>;
template class LobbyPortal<GoLanGame>;

void GoMapEditorEntry::Contact(rt::Collider* other) {
  PlayerRootScript* root = nullptr;
  if (!Accept(other, root) || !root) return;
  // Every body part back onto the container's vertical axis, at the heights they had.
  TagPlayerTorso* torso = root->GetComponentInChildren<TagPlayerTorso>(true);
  rt::Transform* container = torso ? torso->transform()->parent() : nullptr;
  if (!container) return;
  // Only direct children of the torso's parent move: a part at (3, 1.2, -2) goes to (0, 1.2, 0).
  for (int i = 0; i < container->childCount(); ++i) {
    rt::Transform* part = container->GetChild(i);
    part->SetLocalPosition({0, part->localPosition().y, 0});
  }
}

void GoLanGame::Contact(rt::Collider* other) {
  if (!canwork) return;
  const float now = rt::Time::time();
  if (now - time < kGap) return;
  // Stamped before the character test, so a contact without a character also starts the gap.
  time = now;
  PlayerRootScript* root = CharacterOf(other);
  if (!root) return;
  PushTorso(root, kPushZ);
  UIPopMsg::Show("尚未开放此功能");
}

void GoGameLogin::OnCollisionEnter(const rt::Collision& c) { Contact(c.collider()); }

void GoGameLogin::Contact(rt::Collider* other) {
  if (hasGo || !CharacterOf(other)) return;
  // Set before the load, so the character's other body parts touching the portal do not request
  // the scene again.
  hasGo = true;
  SceneMgr::LoadLevel("GameLogin");
}

void LobbyWalker::Awake() { controller = GetComponent<PlayerRootScript>(); }

void LobbyWalker::Update() {
  if (PlayerRootScript* c = controller.get()) c->Right();
}

void LobbyWalker::OnDestroy() { Base::Events::ins()->FireLua("ui", "GameLoginGuide_TargetPlayerDestroy"); }
