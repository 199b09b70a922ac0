/*
 * Plays the click sound of the overlay's buttons, passes the settings request to the scripts as an
 * event and shows short tips. ShowTip is static and reaches the overlay through ins(), then starts
 * Tip as a routine that opens the box, writes the text and closes the box after the wait.
 * UIPanelShowHide changes its pairs of objects through one helper, Set.
 */
#include "editor_panels/panels/ui_panel_common_overlay.h"

#include "combat/audio/audio_mgr.h"
#include "foundation/core/events.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"
#include "runtime/ui/canvas.h"

namespace {
constexpr const char* kClick = "ui_button_click_01.wav";
}

void UIPanelCommonOverlay::OnClickNext() { AudioMgr::PlayUISound(kClick); }
void UIPanelCommonOverlay::OnClickBack() { AudioMgr::PlayUISound(kClick); }

void UIPanelCommonOverlay::OnClickReturn() {
  AudioMgr::PlayUISound(kClick);
  Base::Events::ins()->FireLua("map_editor", "open_settings");
}

void UIPanelCommonOverlay::SetVisible(bool visible) { gameObject()->SetActive(visible); }

void UIPanelCommonOverlay::ShowTip(const std::string& txt) {
  UIPanelCommonOverlay* overlay = ins();
  // activeInHierarchy also refuses an overlay whose own flag is on but whose parent is hidden.
  if (!overlay || !overlay->gameObject()->activeInHierarchy()) return;
  overlay->StartRoutine(overlay->Tip(txt));
}

// Takes the text by value, so the coroutine frame owns a copy; a reference could dangle once the
// caller's string is gone.
rt::Routine UIPanelCommonOverlay::Tip(std::string txt) {
  rt::GameObject* box = tips.get();
  if (!box) co_return;
  box->SetActive(true);
  for (rt::Text* label : box->GetComponentsInChildren<rt::Text>())
    if (label->gameObject()->activeInHierarchy()) {
      label->SetText(txt);
      break;
    }
  co_await rt::WaitForSeconds{1};
  // Read from the Ref again, because the box may have been destroyed during the wait.
  if (rt::GameObject* b = tips.get()) b->SetActive(false);
}

// Keeps the two objects opposite: one is active exactly when the other is not. The callers pass
// the _hide object as open and the _show object as collapsed.
void UIPanelShowHide::Set(const rt::Ref<rt::GameObject>& open, const rt::Ref<rt::GameObject>& collapsed, bool isOpen) {
  if (rt::GameObject* o = open.get()) o->SetActive(isOpen);
  if (rt::GameObject* c = collapsed.get()) c->SetActive(!isOpen);
}

RT_TYPE(UIPanelCommonOverlay, rt::ScriptBehaviour) {
  using O = UIPanelCommonOverlay;
  t.Field("tips", &O::tips);
  t.Method("OnClickNext", &O::OnClickNext);
  t.Method("OnClickBack", &O::OnClickBack);
  t.Method("OnClickReturn", &O::OnClickReturn);
  t.Method("OnClickHelp", &O::OnClickHelp);
  t.Method("SetVisible", &O::SetVisible);
}

RT_TYPE(UIPanelShowHide, rt::ScriptBehaviour) {
  using S = UIPanelShowHide;
  t.Field("_obj_up_hide", &S::_obj_up_hide);
  t.Field("_obj_up_show", &S::_obj_up_show);
  t.Field("_obj_left_show", &S::_obj_left_show);
  t.Field("_obj_left_hide", &S::_obj_left_hide);
  t.Method("OnClickShowPanelLeft", &S::OnClickShowPanelLeft);
  t.Method("OnClickShowPanelUp", &S::OnClickShowPanelUp);
  t.Method("OnClickHidePanelUp", &S::OnClickHidePanelUp);
  t.Method("OnClickHidePanelLeft", &S::OnClickHidePanelLeft);
  t.Method("OnTestAddLayer", &S::OnTestAddLayer);
}
