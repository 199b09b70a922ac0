#include "ui/widgets/ui_common_dialog.h"

#include <span>

#include "app/scene/scene_mgr.h"
#include "foundation/core/events.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"
#include "ui/lua/lua_mgr.h"

struct UICommonDialogReset {
  static void Run() { UICommonDialog::ins_.reset(); }
};
RT_STATIC_RESET(UICommonDialog, { UICommonDialogReset::Run(); });

RT_TYPE(UICommonDialog, rt::MonoBehaviour) {}

namespace {

// A button callback as the scripts receive it; none stays an empty value.
rt::Variant Button(VoidFuncVoid cb) {
  if (!cb) return rt::Variant();
  return rt::Variant::FromCallback([cb = std::move(cb)](std::span<const rt::Variant>) {
    cb();
    return rt::Variant();
  });
}

}  // namespace

void UICommonDialog::Awake() { ins_ = this; }

void UICommonDialog::OnDestroy() { ins_.reset(); }

void UICommonDialog::ShowOKCancle(const std::string& detail, VoidFuncVoid cb_ok, VoidFuncVoid cb_cancle,
                                  const std::string& str_title) {
  if (!LuaMgr::ins()) return;
  Base::Events::ins()->FireLua("UI", "ShowDialogOKCancleDefaultSort",
                               {rt::Variant(str_title), rt::Variant(detail), Button(std::move(cb_ok)),
                                Button(std::move(cb_cancle))});
}

void UICommonDialog::ShowBackToLogin(const std::string& detail) {
  UICommonDialog* dialog = ins();
  if (!dialog) return;
  auto toLogin = [] { SceneMgr::LoadLevel("GameLogin"); };
  dialog->ShowOKCancle(detail, toLogin, toLogin, "提示");
}
