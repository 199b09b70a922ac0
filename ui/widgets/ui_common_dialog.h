#pragma once
// Dialogs: the client draws none of its own. Each request becomes one script event carrying the
// texts and the button callbacks; the scripts draw the dialog and call the pressed button's
// callback. Without the script host a request is dropped. The operations take the detail first
// and the title last; the events carry the title first (the scripts rely on these orders).
#include <string>

#include "foundation/core/callbacks.h"
#include "runtime/engine/component.h"

class UICommonDialog : public rt::ScriptBehaviour {
 public:
  static UICommonDialog* ins() { return ins_.get(); }

  // ("UI", "ShowDialogOKDefaultSort", title, detail, cb_ok)
  void ShowOK(const std::string& detail, VoidFuncVoid cb_ok, const std::string& str_title);
  // ("UI", "ShowDialogOKSort", sort, title, detail, cb_ok)
  void ShowOKSort(int32_t sort, const std::string& detail, VoidFuncVoid cb_ok, const std::string& str_title);
  // ("UI", "ShowDialogOKCancleDefaultSort", title, detail, cb_ok, cb_cancle)
  void ShowOKCancle(const std::string& detail, VoidFuncVoid cb_ok, VoidFuncVoid cb_cancle,
                    const std::string& str_title);
  // ("UI", "ShowDialogYesNoDefaultSort", title, detail, yes text, no text, cb_ok, cb_no, cb_cancle)
  void ShowYesNo(const std::string& str_detail, VoidFuncVoid cb_ok, VoidFuncVoid cb_no, const std::string& str_yes,
                 const std::string& str_no, VoidFuncVoid cb_cancle, const std::string& str_title);
  // ("UI", "ShowDialogYesNoSort", sort, title, detail, yes text, no text, cb_ok, cb_no, cb_cancle)
  void ShowYesNoSort(int32_t sort, const std::string& str_detail, VoidFuncVoid cb_ok, VoidFuncVoid cb_no,
                     const std::string& str_yes, const std::string& str_no, VoidFuncVoid cb_cancle,
                     const std::string& str_title);

  // When the dialog service exists: the "提示" OK/cancel dialog whose both buttons load the menu
  // scene "GameLogin" (how the battle is left after a map could not be had).
  static void ShowBackToLogin(const std::string& detail);

  void Awake() override;
  void OnDestroy() override;

 private:
  static inline rt::Ref<UICommonDialog> ins_;
  friend struct UICommonDialogReset;
};

class UIShowOK : public rt::ScriptBehaviour {
 public:
  // ("UI", "ShowDialogOKSort", 2, title, detail, cb_ok)
  static void Show(const std::string& title, const std::string& detail, VoidFuncVoid cb_ok);
};

// A button for a feature that is not open yet.
class UIAddPhone : public rt::ScriptBehaviour {
 public:
  void OnClick();
};
