#include "ui/core/ui_pop_msg.h"

#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"
#include "ui/lua/lua_mgr.h"

struct UITipsReset {
  static void Run() { UITips::ins_.reset(); }
};
RT_STATIC_RESET(UITips, { UITipsReset::Run(); });

void UIPopMsg::Show(std::string_view msg) {
  // The text goes to the scripts as it stands: no parameter list is built for it.
  if (LuaMgr* host = LuaMgr::ins()) host->EventsFireText("ui", "pop_msg", msg);
}

RT_TYPE(UITips, rt::ScriptBehaviour) {
  t.StaticProperty("ins", [] { return UITips::ins(); });
  t.Method("ShowTips", &UITips::ShowTips);
  t.Method("Hide", &UITips::Hide);
}
