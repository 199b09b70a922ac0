/*
 * Packs the texts, sort value and callbacks of a request into a list of variants and fires it on
 * the "UI" channel through FireDialog. The Show methods differ only in the event name and the
 * parameters they send. The dialog object holds no request state: it serves as the handle that
 * Awake publishes through ins(). ShowBackToLogin and UIAddPhone do nothing without that handle,
 * while UIShowOK works without it.
 */
#include "ui/widgets/ui_common_dialog.h"

#include <vector>

#include "app/scene/scene_mgr.h"
#include "foundation/core/events.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"
#include "ui/lua/lua_mgr.h"

// As a friend of the dialog class it can clear the private ins_ for the static reset.
struct UICommonDialogReset {
  static void Run() { UICommonDialog::ins_.reset(); }
};
RT_STATIC_RESET(UICommonDialog, { UICommonDialogReset::Run(); });

namespace {

// Wraps a callback so that it can travel in the same list as strings and numbers.
rt::Variant Cb(const VoidFuncVoid& f) { return rt::ValueTraits<VoidFuncVoid>::To(f); }

void FireDialog(const char* name, std::vector<rt::Variant> params) {
  // A dropped request is not queued, and none of its callbacks is run.
  if (!LuaMgr::ins()) return;
  Base::Events::ins()->FireLua("UI", name, params);
}

}  // namespace

void UICommonDialog::Awake() { ins_ = this; }
void UICommonDialog::OnDestroy() { ins_.reset(); }

void UICommonDialog::ShowOK(const std::string& detail, VoidFuncVoid cb_ok, const std::string& str_title) {
  // Title and detail are both strings, so swapping them here would still compile and show each in
  // the other's place.
  FireDialog("ShowDialogOKDefaultSort", {rt::Variant(str_title), rt::Variant(detail), Cb(cb_ok)});
}

void UICommonDialog::ShowOKSort(int32_t sort, const std::string& detail, VoidFuncVoid cb_ok,
                                const std::string& str_title) {
  FireDialog("ShowDialogOKSort", {rt::Variant(sort), rt::Variant(str_title), rt::Variant(detail), Cb(cb_ok)});
}

void UICommonDialog::ShowOKCancle(const std::string& detail, VoidFuncVoid cb_ok, VoidFuncVoid cb_cancle,
                                  const std::string& str_title) {
  FireDialog("ShowDialogOKCancleDefaultSort", {rt::Variant(str_title), rt::Variant(detail), Cb(cb_ok), Cb(cb_cancle)});
}

void UICommonDialog::ShowYesNo(const std::string& str_detail, VoidFuncVoid cb_ok, VoidFuncVoid cb_no,
                               const std::string& str_yes, const std::string& str_no, VoidFuncVoid cb_cancle,
                               const std::string& str_title) {
  // All three callbacks have one type too, so only their position tells yes, no and cancel apart.
  FireDialog("ShowDialogYesNoDefaultSort", {rt::Variant(str_title), rt::Variant(str_detail), rt::Variant(str_yes),
                                            rt::Variant(str_no), Cb(cb_ok), Cb(cb_no), Cb(cb_cancle)});
}

void UICommonDialog::ShowYesNoSort(int32_t sort, const std::string& str_detail, VoidFuncVoid cb_ok, VoidFuncVoid cb_no,
                                   const std::string& str_yes, const std::string& str_no, VoidFuncVoid cb_cancle,
                                   const std::string& str_title) {
  FireDialog("ShowDialogYesNoSort", {rt::Variant(sort), rt::Variant(str_title), rt::Variant(str_detail),
                                     rt::Variant(str_yes), rt::Variant(str_no), Cb(cb_ok), Cb(cb_no), Cb(cb_cancle)});
}

void UICommonDialog::ShowBackToLogin(const std::string& detail) {
  UICommonDialog* dialog = ins();
  if (!dialog) return;
  // The lambda captures nothing, so it stays valid when a button is pressed long after this call
  // has returned.
  auto toLogin = [] { SceneMgr::LoadLevel("GameLogin"); };
  dialog->ShowOKCancle(detail, toLogin, toLogin, "提示");
}

void UIShowOK::Show(const std::string& title, const std::string& detail, VoidFuncVoid cb_ok) {
  FireDialog("ShowDialogOKSort", {rt::Variant(int32_t(2)), rt::Variant(title), rt::Variant(detail), Cb(cb_ok)});
}

void UIAddPhone::OnClick() {
  // The null callback still fills its slot, so the event keeps its three parameters.
  if (UICommonDialog* dialog = UICommonDialog::ins()) dialog->ShowOK("尚未开放此功能，敬请期待", nullptr, "提示");
}

RT_TYPE(UICommonDialog, rt::ScriptBehaviour) {
  using D = UICommonDialog;
  // The lambda is evaluated on each read, so scripts get the current instance and not the one at
  // registration.
  t.StaticProperty("ins", [] { return D::ins(); });
  t.Method("ShowOK", &D::ShowOK);
  t.Method("ShowOKSort", &D::ShowOKSort);
  t.Method("ShowOKCancle", &D::ShowOKCancle);
  t.Method("ShowYesNo", &D::ShowYesNo);
  t.Method("ShowYesNoSort", &D::ShowYesNoSort);
}
RT_TYPE(UIShowOK, rt::ScriptBehaviour) { t.Method("Show", &UIShowOK::Show); }
RT_TYPE(UIAddPhone, rt::ScriptBehaviour) { t.Method("OnClick", &UIAddPhone::OnClick); }
