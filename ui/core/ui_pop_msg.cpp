#include "ui/core/ui_pop_msg.h"

#include "foundation/core/events.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"
#include "ui/lua/lua_mgr.h"

struct UITipsReset {
  static void Run() { UITips::ins_.reset(); }
};
RT_STATIC_RESET(UITips, { UITipsReset::Run(); });

void UIPopMsg::Show(const std::string& msg) {
  if (!LuaMgr::ins()) return;
  Base::Events::ins()->FireLua("ui", "pop_msg", {rt::Variant(msg)});
}

RT_TYPE(UITips, rt::MonoBehaviour) {
  t.StaticProperty("ins", [] { return UITips::ins(); });
  t.Method("ShowTips", &UITips::ShowTips);
  t.Method("Hide", &UITips::Hide);
}
