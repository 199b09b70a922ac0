#pragma once
// The host's dialog requests: the scripts draw every dialog; a request becomes one script event
// carrying the texts and the button callbacks, and is dropped without a script host.
#include <string>

#include "foundation/core/callbacks.h"
#include "runtime/engine/component.h"

class UICommonDialog : public rt::MonoBehaviour {
 public:
  // The dialog service, or null.
  static UICommonDialog* ins() { return ins_.get(); }

  // An OK/cancel dialog: ("UI", "ShowDialogOKCancleDefaultSort", [title, detail, ok, cancel]).
  // A null callback goes to the scripts as an empty value.
  void ShowOKCancle(const std::string& detail, VoidFuncVoid cb_ok, VoidFuncVoid cb_cancle, const std::string& str_title);
  // When the dialog service exists: the "提示" OK/cancel dialog whose both buttons load the menu
  // scene "GameLogin" (how the battle is left after a map could not be had).
  static void ShowBackToLogin(const std::string& detail);

  void Awake() override;
  void OnDestroy() override;

 private:
  static inline rt::Ref<UICommonDialog> ins_;
  friend struct UICommonDialogReset;
};
