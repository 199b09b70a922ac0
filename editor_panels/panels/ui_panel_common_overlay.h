#pragma once
// The editor's common overlay: navigation buttons and one-second tips the scripts show.
#include <string>

#include "runtime/engine/component.h"
#include "runtime/engine/coroutine.h"
#include "runtime/engine/object.h"

class UIPanelCommonOverlay : public rt::ScriptBehaviour {
 public:
  static UIPanelCommonOverlay* ins() { return ins_.get(); }
  // The tip box (set in the template); its first active label shows the tip.
  rt::Ref<rt::GameObject> tips;

  void Awake() override { ins_ = this; }
  void OnDestroy() override {
    if (ins_.get() == this) ins_ = nullptr;
  }
  void OnClickNext();
  void OnClickBack();
  // Asks the scripts to open the editor settings, as the main panel's save button does.
  void OnClickReturn();
  void OnClickHelp() {}
  void SetVisible(bool visible);
  // Shows the tip for 1 s of game time; nothing without a live, active overlay. Not queued: a
  // later tip replaces the text, and the box closes 1 s after the earlier one.
  static void ShowTip(const std::string& txt);

 private:
  rt::Routine Tip(std::string txt);
  static inline rt::Ref<UIPanelCommonOverlay> ins_;
};

// Two collapsible sides (up, left), each shown by one object while open and another while
// collapsed.
class UIPanelShowHide : public rt::ScriptBehaviour {
 public:
  rt::Ref<rt::GameObject> _obj_up_hide, _obj_up_show, _obj_left_show, _obj_left_hide;

  void Start() override {
    OnClickShowPanelLeft();
    OnClickShowPanelUp();
  }
  void OnClickShowPanelLeft() { Set(_obj_left_hide, _obj_left_show, true); }
  void OnClickShowPanelUp() { Set(_obj_up_hide, _obj_up_show, true); }
  void OnClickHidePanelUp() { Set(_obj_up_hide, _obj_up_show, false); }
  void OnClickHidePanelLeft() { Set(_obj_left_hide, _obj_left_show, false); }
  void OnTestAddLayer() {}

 private:
  static void Set(const rt::Ref<rt::GameObject>& open, const rt::Ref<rt::GameObject>& collapsed, bool isOpen);
};
