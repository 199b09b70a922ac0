#pragma once
// The lobby's leave confirmation: the back button asks first when the lobby has the confirmation
// panel (the component's first child), and leaves for the login scene at once when it has none.
#include "runtime/engine/component.h"

class ConfirmQuitLobby : public rt::ScriptBehaviour {
 public:
  static ConfirmQuitLobby* ins() { return ins_.get(); }
  // Shows the confirmation panel, when there is one.
  static void Quit();
  // Yes: in a battle scene the scripts hear ("game", "quit", custom map id); then the login scene.
  void OnClickYes();
  void OnClickNo();

  rt::Ref<rt::GameObject> child;

  void Start() override;
  void OnDestroy() override;

 private:
  static inline rt::Ref<ConfirmQuitLobby> ins_;
  friend struct ConfirmQuitLobbyReset;
};

class backToLogin : public rt::ScriptBehaviour {
 public:
  static backToLogin* ins() { return ins_.get(); }
  void OnClickShot();
  void SetVisible(bool visible);

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  static inline rt::Ref<backToLogin> ins_;
  friend struct ConfirmQuitLobbyReset;
};
