#include "ui/core/ui_pop_msg.h"

#include "foundation/core/events.h"
#include "ui/lua/lua_mgr.h"

void UIPopMsg::Show(const std::string& msg) {
  if (!LuaMgr::ins()) return;
  Base::Events::ins()->FireLua("ui", "pop_msg", {rt::Variant(msg)});
}
