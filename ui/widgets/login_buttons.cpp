/*
 * Switches bound scene objects on and off in answer to clicks, or at start for ClickToStart.
 * ClickToStart and UIBattleSetting also publish themselves through a static `ins`, set in Awake
 * and given up in OnDestroy. UIBattleSetting hooks itself to the button on its object and asks the
 * scripts to open a panel through an event.
 */
#include "ui/widgets/login_buttons.h"

#include "combat/audio/audio_mgr.h"
#include "foundation/core/events.h"
#include "game/core/game_mgr.h"
#include "net/battle/public_data.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/widgets.h"

// The static references do not belong to any one object, so they are emptied here as well as in
// OnDestroy.
RT_STATIC_RESET(LoginButtons, {
  ClickToStart::ins.reset();
  UIBattleSetting::ins.reset();
});

namespace {

// An empty reference is skipped, so a layout may leave fields unbound.
void Show(const rt::Ref<rt::GameObject>& go, bool on) {
  if (rt::GameObject* g = go.get()) g->SetActive(on);
}

}  // namespace

// The show list is applied last, so an object that is also hidden by an earlier step ends up
// shown.
void btn_ShowLoginAndFriend::OnClick() {
  Show(thisPanel, true);
  Show(otherPanel, false);
  for (const auto& g : gameObjectToHide) Show(g, false);
  for (const auto& g : gameObjectToShow) Show(g, true);
}

void btn_closeInvite::HideThisObject() {
  Show(allInterface, false);
  Show(gameObjectToShow, true);
}

void btn_closePatent::OnClick() { Show(parent, false); }

void btn_closeall::OnClick() {
  for (const auto& g : gameObjectToClose) Show(g, false);
}

// Shows first and hides second, the reverse of btn_closeInvite: an object bound to both fields
// ends up hidden here and shown there.
void btn_invitefriend::ShowInviteFirends() {
  Show(InviteFriends, true);
  Show(gameObjectToHide, false);
}

void ClickToStart::Start() {
  // Hidden first, so objects already shown run their disable and enable reactions once more.
  for (const auto& g : clickToShow) Show(g, false);
  for (const auto& g : clickToShow) Show(g, true);
  for (const auto& g : clickToHide) Show(g, false);
  // With the raycast target off, this image no longer catches taps, so they can reach what lies
  // behind it.
  if (auto* img = GetComponent<rt::Image>()) img->SetRaycastTarget(false);
}

void ClickToStart::OnDestroy() {
  // A newer instance may have taken `ins` in its Awake before this one is destroyed; the test
  // keeps that newer reference.
  if (ins == this) ins.reset();
}

void UIBattleSetting::Start() {
  if (auto* btn = GetComponent<rt::Button>()) {
    // The handler holds a reference it checks at each click instead of a bare `this`. A layout
    // that also binds the registered OnClick would run it twice per click.
    btn->onClick().AddListener([self = rt::Ref<UIBattleSetting>(this)] {
      if (UIBattleSetting* s = self.get()) s->OnClick();
    });
  }
}

void UIBattleSetting::OnDestroy() {
  if (ins == this) ins.reset();
}

void UIBattleSetting::OnClick() {
  AudioMgr::PlayUISound("ui_button_click_01.wav");
  // The parameters go by position: three shared ones, then three more with the room's id last in
  // CreateOrJoinRoom, or two in other modes.
  Base::Events::Params params = {rt::Variant(std::string("UIPanelSettings2")), rt::Variant(3), rt::Variant(true)};
  if (GameMgr::mode == BattleMode::CreateOrJoinRoom) {
    params.insert(params.end(), {rt::Variant(true), rt::Variant(false), rt::Variant(PublicData::ins()->room_vid)});
  } else {
    params.insert(params.end(), {rt::Variant(false), rt::Variant(false)});
  }
  Base::Events::ins()->FireLua("UI", "Show", params);
}

// In Team2V2 the call is ignored both ways, so the object keeps its state. Hiding does not clear
// `ins`, so the object can be shown again through it.
void UIBattleSetting::SetVisible(bool visible) {
  if (GameMgr::mode != BattleMode::Team2V2) gameObject()->SetActive(visible);
}

RT_TYPE(btn_ShowLoginAndFriend, rt::ScriptBehaviour) {
  using B = btn_ShowLoginAndFriend;
  t.Field("thisPanel", &B::thisPanel);
  t.Field("otherPanel", &B::otherPanel);
  t.Field("gameObjectToHide", &B::gameObjectToHide);
  t.Field("gameObjectToShow", &B::gameObjectToShow);
  t.Method("OnClick", &B::OnClick);
}
RT_TYPE(btn_closeInvite, rt::ScriptBehaviour) {
  t.Field("allInterface", &btn_closeInvite::allInterface);
  t.Field("gameObjectToShow", &btn_closeInvite::gameObjectToShow);
  t.Method("HideThisObject", &btn_closeInvite::HideThisObject);
}
RT_TYPE(btn_closePatent, rt::ScriptBehaviour) {
  t.Field("parent", &btn_closePatent::parent);
  t.Method("OnClick", &btn_closePatent::OnClick);
}
RT_TYPE(btn_closeall, rt::ScriptBehaviour) {
  t.Field("gameObjectToClose", &btn_closeall::gameObjectToClose);
  t.Method("OnClick", &btn_closeall::OnClick);
}
RT_TYPE(btn_invitefriend, rt::ScriptBehaviour) {
  t.Field("InviteFriends", &btn_invitefriend::InviteFriends);
  t.Field("gameObjectToHide", &btn_invitefriend::gameObjectToHide);
  // The string repeats the method's own spelling; changing it would break layouts bound to this
  // name.
  t.Method("ShowInviteFirends", &btn_invitefriend::ShowInviteFirends);
}
// OnClick does nothing but stays registered, so a layout that binds it still finds the name.
RT_TYPE(UIKTPlay, rt::ScriptBehaviour) { t.Method("OnClick", &UIKTPlay::OnClick); }
RT_TYPE(ClickToStart, rt::ScriptBehaviour) {
  t.Field("clickToShow", &ClickToStart::clickToShow);
  t.Field("clickToHide", &ClickToStart::clickToHide);
}
RT_TYPE(UIBattleSetting, rt::ScriptBehaviour) {
  t.Method("OnClick", &UIBattleSetting::OnClick);
  t.Method("SetVisible", &UIBattleSetting::SetVisible);
}
