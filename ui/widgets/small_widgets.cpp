/*
 * Holds small components that work independently of each other. The ping warning polls every
 * frame, taking its value from ReadPing when that is set and from the battle server otherwise; the
 * focus listener passes engine focus changes on as script events; the open-animation player starts
 * an animator state from Awake or OnEnable.
 */
#include "ui/widgets/small_widgets.h"

#include "foundation/core/events.h"
#include "net/battle/battle_server.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"
#include "runtime/render/animator.h"
#include "runtime/ui/canvas.h"

RT_STATIC_RESET(ShowPingHigh, {
  ShowPingHigh::ReadPing = nullptr;
  UISortKingNum::ins.reset();
});

namespace {

bool BattlePing(int32_t& ping) {
  BattleServer* server = BattleServer::ins();
  // On false, ping is left as it was, so the caller must check the result before using it.
  if (!BattleServer::IsNetwork() || !server) return false;
  ping = server->Ping2();
  return true;
}

void FireUi(const std::string& name) { Base::Events::ins()->FireLua("ui", name); }

}  // namespace

void ShowPingHigh::Start() {
  if (rt::GameObject* w = gameObject_.get()) w->SetActive(false);
}

void ShowPingHigh::Update() {
  rt::GameObject* warning = gameObject_.get();
  if (!warning) return;
  int32_t ping = 0;
  const bool up = ReadPing ? ReadPing(ping) : BattlePing(ping);
  // Strictly above: 120 hides the warning, 121 shows "121ms". A connection that is down hides it
  // too.
  if (up && ping > 120) {
    if (!warning->activeSelf()) warning->SetActive(true);
    if (rt::Text* t = text.get()) t->SetText(std::to_string(ping) + "ms");
  } else if (warning->activeSelf()) {
    warning->SetActive(false);
  }
}

void UIPing::Start() {
  if (auto* t = GetComponent<rt::Text>()) t->SetText("");
}

void ApplicationFocusListener::Awake() {
  // The separator is added once here, so "Shop" gives "Application_EnterForeGround_Shop" and an
  // empty parameter leaves no trailing underscore.
  if (!eventParam.empty()) eventParam = "_" + eventParam;
}

void ApplicationFocusListener::OnApplicationFocus(bool focused) {
  FireUi((focused ? "Application_EnterForeGround" : "Application_EnterBackGround") + eventParam);
}

void UIOpenAni::Awake() {
  ani = GetComponent<rt::Animator>();
  // showAniOnEnable picks one of Awake and OnEnable, so the first opening does not start the
  // animation twice.
  if (!showAniOnEnable) PlayOpen();
}

void UIOpenAni::OnEnable() {
  if (showAniOnEnable) PlayOpen();
}

void UIOpenAni::PlayOpen() {
  rt::Animator* a = ani.get();
  if (a && !animationName.empty()) a->Play(animationName);
}

std::string TimeTransactor::SceondToDayHour(int64_t time) {
  if (time < 0) return "Unlimited";
  if (time == 0) return "OutOfDate";
  // Whole days, then the whole hours left over: 100000 seconds give 1 day and 3 hours. Anything
  // from 1 to 3599 seconds reads as 0 days 0 hours.
  return "时长：" + std::to_string(time / 86400) + "天" + std::to_string((time % 86400) / 3600) + "时";
}

RT_TYPE(ShowPingHigh, rt::ScriptBehaviour) {
  t.Field("text", &ShowPingHigh::text);
  // Registered without the underscore that keeps the member apart from the inherited gameObject().
  t.Field("gameObject", &ShowPingHigh::gameObject_);
}
RT_TYPE(UIPing, rt::ScriptBehaviour) {}
RT_TYPE(ApplicationFocusListener, rt::ScriptBehaviour) { t.Field("eventParam", &ApplicationFocusListener::eventParam); }
RT_TYPE(UIOpenAni, rt::ScriptBehaviour) {
  t.Field("animationName", &UIOpenAni::animationName);
  t.Field("showAniOnEnable", &UIOpenAni::showAniOnEnable);
}
RT_TYPE(UIPopupAniSelector, UIOpenAni) {}
RT_TYPE(UIPanelSettings, UILuaPanel) {}
RT_TYPE(UIPanelNetLoading, rt::ScriptBehaviour) {}
RT_TYPE(UISortKingNum, rt::ScriptBehaviour) {}
