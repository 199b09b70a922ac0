#pragma once
// The panels' one-job components: the battle HUD's ping warning, the application-focus events,
// the open-animation players, a duration formatter and components without behaviour of their own.
#include <functional>
#include <string>

#include "runtime/engine/component.h"
#include "ui/lua/ui_lua_panel.h"

namespace rt {
class Animator;
class Text;
}  // namespace rt

// Shows the warning while the battle connection's ping is above 120 ms.
class ShowPingHigh : public rt::ScriptBehaviour {
 public:
  rt::Ref<rt::Text> text;
  // The warning object.
  rt::Ref<rt::GameObject> gameObject_;
  // The ping in milliseconds while the battle connection is up; false when it is not. The battle
  // server's by default; tests put a source of their own.
  static inline std::function<bool(int32_t& ping)> ReadPing;
  void Start() override;
  void Update() override;
};

// Clears the text on its object at start.
class UIPing : public rt::ScriptBehaviour {
 public:
  void Start() override;
};

// Fires ("ui", "Application_EnterForeGround" / "Application_EnterBackGround" + "_" + eventParam).
class ApplicationFocusListener : public rt::ScriptBehaviour {
 public:
  std::string eventParam;
  void Awake() override;
  void OnApplicationFocus(bool focused) override;
};

// Plays a state of the animator on its object once at creation, or at every enabling.
class UIOpenAni : public rt::ScriptBehaviour {
 public:
  rt::Ref<rt::Animator> ani;
  std::string animationName;
  bool showAniOnEnable = false;
  void Awake() override;
  void OnEnable() override;

 private:
  void PlayOpen();
};

// The same for pop-up panels.
class UIPopupAniSelector : public UIOpenAni {};

// A script-bound panel with no behaviour of its own.
class UIPanelSettings : public UILuaPanel {};
class UIPanelNetLoading : public rt::ScriptBehaviour {};
class UISortKingNum : public rt::ScriptBehaviour {
 public:
  // Never set.
  static inline rt::Ref<UISortKingNum> ins;
};

struct TimeTransactor {
  // "Unlimited" below 0, "OutOfDate" at 0, else "时长：" days "天" hours "时".
  static std::string SceondToDayHour(int64_t time);
};
