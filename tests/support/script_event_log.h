#pragma once
// Records the script events the client fires: a script host whose Events.fire and
// CALL_GLOBAL_EVENT keep their arguments joined by "|". Callbacks read "function" and are kept in
// the script table `buttons`, in order, for a test to press (`buttons[1]()`).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/engine/game_object.h"
#include "runtime/lua/lua_state.h"
#include "ui/lua/lua_mgr.h"

namespace scripttest {

// The script host with the recorder; its start runs on the next frame.
inline LuaMgr* InstallScriptEventLog() {
  LuaMgr* lua = rt::GameObject::Create("LuaMgr")->AddComponent<LuaMgr>();
  EXPECT_TRUE(lua->state()->DoString(R"(
    fired = {}
    buttons = {}
    local function join(...)
      local t = {}
      for i = 1, select('#', ...) do
        local v = (select(i, ...))
        if type(v) == "function" then buttons[#buttons + 1] = v end
        t[i] = type(v) == "function" and "function" or tostring(v)
      end
      return table.concat(t, "|")
    end
    Events = { fire = function(...) fired[#fired + 1] = join(...) end }
    function CALL_GLOBAL_EVENT(...) fired[#fired + 1] = join(...) end
  )"));
  return lua;
}

inline std::vector<std::string> Fired(LuaMgr* lua) {
  std::vector<std::string> out;
  if (!lua) return out;
  auto n = lua->state()->Eval("return #fired");
  const int count = n && !n->empty() ? int((*n)[0].number()) : 0;
  for (int i = 1; i <= count; ++i) {
    auto v = lua->state()->Eval("return fired[" + std::to_string(i) + "]");
    out.push_back(v && !v->empty() && (*v)[0].is<std::string>() ? (*v)[0].as<std::string>() : "");
  }
  return out;
}

// The recorded events whose text starts with `prefix`.
inline std::vector<std::string> FiredStarting(LuaMgr* lua, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& e : Fired(lua))
    if (e.rfind(prefix, 0) == 0) out.push_back(e);
  return out;
}

}  // namespace scripttest
