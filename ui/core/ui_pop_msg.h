#pragma once
// Short pop-up texts: the scripts draw them; game code asks with one script event.
#include <string>
#include <string_view>

#include "runtime/engine/component.h"

class UIPopMsg {
 public:
  // ("ui", "pop_msg", msg) to the scripts when the script host exists; otherwise nothing.
  static void Show(std::string_view msg);
};

// The tip component of older layouts: only forwards to the pop-up message.
class UITips : public rt::ScriptBehaviour {
 public:
  static UITips* ins() { return ins_.get(); }
  void ShowTips(const std::string& msg) { UIPopMsg::Show(msg); }
  void Hide() {}

  void Awake() override { ins_ = this; }
  void Start() override { ins_ = this; }
  void OnDestroy() override { ins_.reset(); }

 private:
  static inline rt::Ref<UITips> ins_;
  friend struct UITipsReset;
};
