#pragma once
// The modules every state preloads.
struct lua_State;

namespace rt::lua::detail {
// Puts "cjson", "cjson.safe", "lpeg", "socket.core", "mime.core", "struct" and "pb" into
// package.preload. A system module that cannot be loaded is logged once and left out.
void OpenModules(lua_State* L);
int OpenStruct(lua_State* L);
int OpenPb(lua_State* L);
}  // namespace rt::lua::detail
