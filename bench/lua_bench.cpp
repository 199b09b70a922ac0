// Script call costs through the binding layer against the bare C API, in the same run.
#include <benchmark/benchmark.h>

#include "runtime/engine/type_registry.h"
#include "runtime/lua/class_binder.h"
#include "runtime/lua/lua_state.h"
#include "runtime/lua/type_binder.h"

namespace luabench {
// The same call declared through the type registry.
struct RegHost {
  static int Add(int a, int b) { return a + b; }
};
}  // namespace luabench

RT_TYPE(luabench::RegHost) {
  t.Flags(rt::TypeFlags::Static).NoFactory();
  t.Method("Add", &luabench::RegHost::Add);
}

namespace {

namespace lua = rt::lua;

struct Host {
  static int Add(int a, int b) { return a + b; }
};

int RawAdd(lua_State* L) {
  lua_pushinteger(L, luaL_checkinteger(L, 1) + luaL_checkinteger(L, 2));
  return 1;
}

struct Fixture {
  Fixture() {
    lua::ClassBinder<Host>(state, "Host").Static("Add", &Host::Add);
    lua::BindType(state, *rt::TypeOf<luabench::RegHost>(), "RegHost");
    lua_register(state.L(), "RawAdd", RawAdd);
    state.DoString(R"(
      total = 0
      function OnTwo(a, b) total = total + a + b end
      function BoundLoop(n) for i = 1, n do Host.Add(i, 2) end end
      function RegistryLoop(n) for i = 1, n do RegHost.Add(i, 2) end end
      function RawLoop(n) for i = 1, n do RawAdd(i, 2) end end
      function EmptyLoop(n) for i = 1, n do end end
    )");
    onTwo = state.GetFunction("OnTwo");
  }
  lua::LuaState state;
  lua::LuaFunction onTwo;
};

void BM_HostToScript_Binding(benchmark::State& st) {
  Fixture f;
  for (auto _ : st) benchmark::DoNotOptimize(f.onTwo.Call(1, 2.5));
}
BENCHMARK(BM_HostToScript_Binding);

void BM_HostToScript_BareCApi(benchmark::State& st) {
  Fixture f;
  lua_State* L = f.state.L();
  int ref = f.onTwo.ref();
  for (auto _ : st) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_pushinteger(L, 1);
    lua_pushnumber(L, 2.5);
    benchmark::DoNotOptimize(lua_pcall(L, 2, 0, 0));
  }
}
BENCHMARK(BM_HostToScript_BareCApi);

// Script-to-host: a Lua loop of 1000 calls per iteration; items are single calls.
void RunLoop(benchmark::State& st, const char* name) {
  Fixture f;
  lua::LuaFunction loop = f.state.GetFunction(name);
  for (auto _ : st) benchmark::DoNotOptimize(loop.Call(1000));
  st.SetItemsProcessed(st.iterations() * 1000);
}
void BM_ScriptToHost_Binding(benchmark::State& st) { RunLoop(st, "BoundLoop"); }
void BM_ScriptToHost_Registry(benchmark::State& st) { RunLoop(st, "RegistryLoop"); }
void BM_ScriptToHost_BareCApi(benchmark::State& st) { RunLoop(st, "RawLoop"); }
void BM_ScriptLoop_Empty(benchmark::State& st) { RunLoop(st, "EmptyLoop"); }
BENCHMARK(BM_ScriptToHost_Binding);
BENCHMARK(BM_ScriptToHost_Registry);
BENCHMARK(BM_ScriptToHost_BareCApi);
BENCHMARK(BM_ScriptLoop_Empty);

}  // namespace

BENCHMARK_MAIN();
