#pragma once
// Buttons the login and lobby scenes bind in their layouts: panel switches and close buttons, the
// tap-to-start screen, and the battle HUD's settings button that opens the scripts' settings panel.
#include <vector>

#include "runtime/engine/component.h"

class btn_ShowLoginAndFriend : public rt::ScriptBehaviour {
 public:
  rt::Ref<rt::GameObject> thisPanel, otherPanel;
  std::vector<rt::Ref<rt::GameObject>> gameObjectToHide, gameObjectToShow;
  void OnClick();
};

class btn_closeInvite : public rt::ScriptBehaviour {
 public:
  rt::Ref<rt::GameObject> allInterface, gameObjectToShow;
  void HideThisObject();
};

class btn_closePatent : public rt::ScriptBehaviour {
 public:
  rt::Ref<rt::GameObject> parent;
  void OnClick();
};

class btn_closeall : public rt::ScriptBehaviour {
 public:
  std::vector<rt::Ref<rt::GameObject>> gameObjectToClose;
  void OnClick();
};

class btn_invitefriend : public rt::ScriptBehaviour {
 public:
  rt::Ref<rt::GameObject> InviteFriends, gameObjectToHide;
  void ShowInviteFirends();
};

class UIKTPlay : public rt::ScriptBehaviour {
 public:
  void OnClick() {}
};

class ClickToStart : public rt::ScriptBehaviour {
 public:
  std::vector<rt::Ref<rt::GameObject>> clickToShow, clickToHide;
  static inline rt::Ref<ClickToStart> ins;
  void Awake() override { ins = this; }
  void Start() override;
  void OnDestroy() override;
};

class UIBattleSetting : public rt::ScriptBehaviour {
 public:
  static inline rt::Ref<UIBattleSetting> ins;
  void OnClick();
  // Not in a team battle: its own object shows or hides.
  void SetVisible(bool visible);
  void Awake() override { ins = this; }
  void Start() override;
  void OnDestroy() override;
};
