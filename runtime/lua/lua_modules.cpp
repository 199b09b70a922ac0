#include "runtime/lua/lua_modules.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

#include <lua.hpp>

#include "runtime/engine/log.h"

namespace rt::lua::detail {

namespace {

// The host's own trusted Lua C modules, from the system paths fixed at configure time. The
// libraries stay loaded for the whole process: states may be created and closed many times.
struct SystemModule {
  const char* name;
  const char* path;
  const char* symbol;
  lua_CFunction open = nullptr;
};

SystemModule g_modules[] = {
    {"cjson", RT_LUA_CJSON_SO, "luaopen_cjson"},
    {"cjson.safe", RT_LUA_CJSON_SO, "luaopen_cjson_safe"},
    {"lpeg", RT_LUA_LPEG_SO, "luaopen_lpeg"},
    {"socket.core", RT_LUA_SOCKET_CORE_SO, "luaopen_socket_core"},
    {"mime.core", RT_LUA_MIME_CORE_SO, "luaopen_mime_core"},
};

void LoadSystemModules() {
  for (SystemModule& m : g_modules) {
    void* lib = dlopen(m.path, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
      Debug::LogError(std::string("cannot load Lua module ") + m.name + ": " + dlerror());
      continue;
    }
    m.open = reinterpret_cast<lua_CFunction>(dlsym(lib, m.symbol));
    if (!m.open) Debug::LogError(std::string("Lua module ") + m.name + " has no " + m.symbol);
  }
}

}  // namespace

// struct.pack / unpack / size with string.pack's formats.
int OpenStruct(lua_State* L) {
  lua_createtable(L, 0, 3);
  lua_getglobal(L, "string");
  lua_getfield(L, -1, "pack");
  lua_setfield(L, -3, "pack");
  lua_getfield(L, -1, "unpack");
  lua_setfield(L, -3, "unpack");
  lua_getfield(L, -1, "packsize");
  lua_setfield(L, -3, "size");
  lua_pop(L, 1);
  return 1;
}

void OpenModules(lua_State* L) {
  static std::once_flag once;
  std::call_once(once, LoadSystemModules);
  luaL_getsubtable(L, LUA_REGISTRYINDEX, LUA_PRELOAD_TABLE);
  for (const SystemModule& m : g_modules) {
    if (!m.open) continue;
    lua_pushcfunction(L, m.open);
    lua_setfield(L, -2, m.name);
  }
  lua_pushcfunction(L, OpenStruct);
  lua_setfield(L, -2, "struct");
  lua_pushcfunction(L, OpenPb);
  lua_setfield(L, -2, "pb");
  lua_pop(L, 1);
}

}  // namespace rt::lua::detail
