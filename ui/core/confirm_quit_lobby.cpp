/*
 * Takes the user from the lobby back to the login scene. A press on backToLogin's button ends in
 * OnClickShot, which looks for a registered ConfirmQuitLobby: without one it loads the scene
 * itself, with one it leaves the decision to that component's yes and no handlers. The two meet
 * only through their static ins_ references.
 */
#include "ui/core/confirm_quit_lobby.h"

#include "app/scene/scene_mgr.h"
#include "foundation/core/events.h"
#include "game/core/game_mgr.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"
#include "runtime/ui/widgets.h"

struct ConfirmQuitLobbyReset {
  static void Run() {
    ConfirmQuitLobby::ins_.reset();
    backToLogin::ins_.reset();
  }
};
RT_STATIC_RESET(ConfirmQuitLobby, { ConfirmQuitLobbyReset::Run(); });

namespace {
constexpr const char* kLoginScene = "GameLogin";
}

void ConfirmQuitLobby::Start() {
  ins_ = this;
  rt::Transform* t = transform();
  // The component sits on the parent, so hiding this child leaves the component itself active and
  // able to show it again.
  child = t->childCount() > 0 ? t->GetChild(0)->gameObject() : nullptr;
  if (child) child->SetActive(false);
}

void ConfirmQuitLobby::OnDestroy() { ins_.reset(); }

void ConfirmQuitLobby::Quit() {
  ConfirmQuitLobby* self = ins_.get();
  if (self && self->child) self->child->SetActive(true);
}

void ConfirmQuitLobby::OnClickYes() {
  // Sent before the scene load, while the game manager is there to supply the id; without a
  // manager only the load happens.
  if (GameMgr* game = GameMgr::ins())
    Base::Events::ins()->FireLua("game", "quit", {rt::Variant(game->GetCurrentCustomId())});
  SceneMgr::LoadLevel(kLoginScene);
}

void ConfirmQuitLobby::OnClickNo() {
  if (child) child->SetActive(false);
}

void backToLogin::Awake() { ins_ = this; }

void backToLogin::Start() {
  if (auto* button = gameObject()->GetComponent<rt::Button>()) {
    // The listener holds a reference that turns null with the component, so a click after its
    // destruction does nothing.
    rt::Ref<backToLogin> self(this);
    button->onClick().AddListener([self] {
      if (backToLogin* b = self.get()) b->OnClickShot();
    });
  }
}

void backToLogin::OnDestroy() {
  // When a newer button has already registered itself, the old one's destruction must leave that
  // registration alone.
  if (ins_.get() == this) ins_.reset();
}

void backToLogin::OnClickShot() {
  if (!ConfirmQuitLobby::ins()) {
    SceneMgr::LoadLevel(kLoginScene);
    return;
  }
  ConfirmQuitLobby::Quit();
}

void backToLogin::SetVisible(bool visible) { gameObject()->SetActive(visible); }

RT_TYPE(ConfirmQuitLobby, rt::ScriptBehaviour) {
  t.StaticProperty("ins", [] { return ConfirmQuitLobby::ins(); });
  t.Field("child", &ConfirmQuitLobby::child);
  t.Method("Quit", &ConfirmQuitLobby::Quit);
  t.Method("OnClickYes", &ConfirmQuitLobby::OnClickYes);
  t.Method("OnClickNo", &ConfirmQuitLobby::OnClickNo);
}
RT_TYPE(backToLogin, rt::ScriptBehaviour) {
  t.StaticProperty("ins", [] { return backToLogin::ins(); });
  t.Method("OnClickShot", &backToLogin::OnClickShot);
  t.Method("SetVisible", &backToLogin::SetVisible);
}
