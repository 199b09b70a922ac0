// Script call costs through the binding layer against the bare Lua C API doing the same work, each
// pair run alternately in one process (see bench/support/pairs.h), with allocations per call.
// "The same work" includes the script's own: a static reached as Class.Name(...) pairs with a C
// function in a table field (the C API's form of a class's statics, luaL_setfuncs); the pairs
// against a global C function (lua_register) are kept for reference.
#include <benchmark/benchmark.h>

#include "bench/support/pairs.h"
#include "foundation/config/settings.h"
#include "runtime/engine/rt_engine.h"
#include "runtime/engine/type_registry.h"
#include "runtime/lua/class_binder.h"
#include "runtime/lua/lua_state.h"
#include "runtime/lua/type_binder.h"
#include "ui/lua/lua_code_bridge.h"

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

constexpr long kCalls = 1000;  // per chunk; script-side pairs loop in Lua

struct Host {
  static int Add(int a, int b) { return a + b; }
};

struct HostFixed {
  static int Add(int a, int b) { return a + b; }
};

// A plain class with a method, bound with ClassBinder.
struct Counter {
  int total = 0;
  int Add(int i) { return total += i; }
  int AddWithAVeryLongName(int i) { return total += i; }
};

int RawAdd(lua_State* L) {
  lua_pushinteger(L, luaL_checkinteger(L, 1) + luaL_checkinteger(L, 2));
  return 1;
}

// The C API's own form of a class: a userdata with a metatable whose __index is its method table.
constexpr const char* kRawCounter = "RawCounter";
int RawCounterAdd(lua_State* L) {
  auto* c = static_cast<Counter*>(luaL_checkudata(L, 1, kRawCounter));
  lua_pushinteger(L, c->Add(int(luaL_checkinteger(L, 2))));
  return 1;
}
// An engine object the same way: the userdata holds the pointer.
constexpr const char* kRawTransform = "RawTransform";
int RawTransformSiblingIndex(lua_State* L) {
  auto* t = *static_cast<rt::Transform**>(luaL_checkudata(L, 1, kRawTransform));
  lua_pushinteger(L, t->GetSiblingIndex());
  return 1;
}

// The script facade's functions as bare C functions over the same host code.
int RawGetStringLength(lua_State* L) {
  size_t n = 0;
  const char* s = luaL_checklstring(L, 1, &n);
  lua_pushinteger(L, LuaCodeBridge::GetStringLength(std::string_view(s, n)));
  return 1;
}
int RawIsSameDayUtc8(lua_State* L) {
  lua_pushboolean(L, LuaCodeBridge::IsSameDayUTC_8_Hour(int(luaL_checkinteger(L, 1)), int(luaL_checkinteger(L, 2))));
  return 1;
}
int RawQualityLevel(lua_State* L) {
  lua_pushinteger(L, LuaCodeBridge::SettingsGetQualityLevel());
  return 1;
}

void RawClass(lua_State* L, const char* name, const char* method, lua_CFunction fn) {
  luaL_newmetatable(L, name);
  lua_newtable(L);
  lua_pushcfunction(L, fn);
  lua_setfield(L, -2, method);
  lua_setfield(L, -2, "__index");
  lua_pop(L, 1);
}

struct Fixture {
  Fixture() {
    rt::Statics::ResetAll();
    rt::Engine::Init();
    lua_State* L = state.L();
    lua::ClassBinder<Host>(state, "Host").Static("Add", &Host::Add);
    // The same function bound at compile time.
    lua::ClassBinder<HostFixed>(state, "HostFixed").Static<&HostFixed::Add>("Add");
    lua::BindType(state, *rt::TypeOf<luabench::RegHost>(), "RegHost");
    lua::ClassBinder<Counter>(state, "Counter")
        .Constructor<>()
        .Method("Add", &Counter::Add)
        .Method("AddWithAVeryLongName", &Counter::AddWithAVeryLongName)
        .Field("total", &Counter::total);
    lua::BindType(state, *rt::TypeOf<rt::Transform>());
    lua::BindType(state, *rt::TypeOf<LuaCodeBridge>());
    const luaL_Reg rawBridge[] = {{"GetStringLength", RawGetStringLength},
                                  {"IsSameDayUTC_8_Hour", RawIsSameDayUtc8},
                                  {"SettingsGetQualityLevel", RawQualityLevel},
                                  {nullptr, nullptr}};
    luaL_newlib(L, rawBridge);
    lua_setglobal(L, "RawBridge");
    lua_register(L, "RawAdd", RawAdd);
    const luaL_Reg rawHost[] = {{"Add", RawAdd}, {nullptr, nullptr}};
    luaL_newlib(L, rawHost);
    lua_setglobal(L, "RawHost");
    RawClass(L, kRawCounter, "Add", RawCounterAdd);
    RawClass(L, kRawTransform, "GetSiblingIndex", RawTransformSiblingIndex);
    new (lua_newuserdatauv(L, sizeof(Counter), 0)) Counter();
    luaL_setmetatable(L, kRawCounter);
    lua_setglobal(L, "rawCounter");
    // An object among others at the root, so that its sibling index is a real search.
    for (int i = 0; i < 8; ++i) rt::GameObject::Create("Other");
    transform = rt::GameObject::Create("Node")->transform();
    *static_cast<rt::Transform**>(lua_newuserdatauv(L, sizeof(rt::Transform*), 0)) = transform;
    luaL_setmetatable(L, kRawTransform);
    lua_setglobal(L, "rawTr");
    state.SetGlobal("tr", transform);
    state.DoString(R"(
      total = 0
      counter = Counter.New()
      function OnTwo(a, b) total = total + a + b end
      function StaticBinder(n) for i = 1, n do Host.Add(i, 2) end end
      function StaticFixed(n) for i = 1, n do HostFixed.Add(i, 2) end end
      function StaticRegistry(n) for i = 1, n do RegHost.Add(i, 2) end end
      function StaticBare(n) for i = 1, n do RawHost.Add(i, 2) end end
      function StaticBareGlobal(n) for i = 1, n do RawAdd(i, 2) end end
      function MethodBinder(n) local c = counter for i = 1, n do c:Add(i) end end
      function LongNameBinder(n) local c = counter for i = 1, n do c:AddWithAVeryLongName(i) end end
      function MethodBare(n) local c = rawCounter for i = 1, n do c:Add(i) end end
      function EngineRegistry(n) local t = tr for i = 1, n do t:GetSiblingIndex() end end
      function EngineBare(n) local t = rawTr for i = 1, n do t:GetSiblingIndex() end end
      -- 40 bytes: Latin letters and CJK characters (three bytes each)
      text40 = "player 玩家名字 in the room, ok!!!!!"
      assert(#text40 == 40)
      function LengthFacade(n) local s = text40 for i = 1, n do LuaCodeBridge.GetStringLength(s) end end
      function LengthBare(n) local s = text40 for i = 1, n do RawBridge.GetStringLength(s) end end
      function SameDayFacade(n) for i = 1, n do LuaCodeBridge.IsSameDayUTC_8_Hour(57599, i) end end
      function SameDayBare(n) for i = 1, n do RawBridge.IsSameDayUTC_8_Hour(57599, i) end end
      function QualityFacade(n) for i = 1, n do LuaCodeBridge.SettingsGetQualityLevel() end end
      function QualityBare(n) for i = 1, n do RawBridge.SettingsGetQualityLevel() end end
    )");
    // The quality level is read from a live settings object.
    rt::GameObject::Create("Settings")->AddComponent<Settings>();
    onTwo = state.GetFunction("OnTwo");
  }
  ~Fixture() { rt::Statics::ResetAll(); }
  lua::LuaState state;
  lua::LuaFunction onTwo;
  rt::Transform* transform = nullptr;
};

// A script loop of n calls.
struct LoopSide final : bench::Side {
  LoopSide(Fixture& f, const char* name) : fn(f.state.GetFunction(name)) {}
  void Run(long n) override { fn.Call(n); }
  lua::LuaFunction fn;
};

void ScriptToHost(benchmark::State& st, const char* label, const char* ours, const char* bare) {
  Fixture f;
  LoopSide o(f, ours), b(f, bare);
  bench::RunPair(st, label, kCalls, o, b, false);
}

void BM_HostToScript(benchmark::State& st) {
  Fixture f;
  lua_State* L = f.state.L();
  const int ref = f.onTwo.ref();
  auto ours = bench::MakeSide([&](long n) {
    for (long i = 0; i < n; ++i) benchmark::DoNotOptimize(f.onTwo.Call(1, 2.5));
  });
  auto bare = bench::MakeSide([&](long n) {
    for (long i = 0; i < n; ++i) {
      lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
      lua_pushinteger(L, 1);
      lua_pushnumber(L, 2.5);
      benchmark::DoNotOptimize(lua_pcall(L, 2, 0, 0));
    }
  });
  bench::RunPair(st, "lua.host_to_script", kCalls, ours, bare, false);
}
BENCHMARK(BM_HostToScript)->Apply(bench::PairOptions);

void BM_ScriptToHostStatic_Binder(benchmark::State& st) {
  ScriptToHost(st, "lua.static_binder", "StaticBinder", "StaticBare");
}
void BM_ScriptToHostStatic_Registry(benchmark::State& st) {
  ScriptToHost(st, "lua.static_registry", "StaticRegistry", "StaticBare");
}
void BM_ScriptToHostStatic_BinderGlobal(benchmark::State& st) {
  ScriptToHost(st, "lua.static_binder_vs_global", "StaticBinder", "StaticBareGlobal");
}
void BM_ScriptToHostStatic_RegistryGlobal(benchmark::State& st) {
  ScriptToHost(st, "lua.static_registry_vs_global", "StaticRegistry", "StaticBareGlobal");
}
void BM_ScriptToHostStatic_Fixed(benchmark::State& st) {
  ScriptToHost(st, "lua.static_binder_fixed", "StaticFixed", "StaticBare");
}
void BM_ScriptToHostStatic_FixedGlobal(benchmark::State& st) {
  ScriptToHost(st, "lua.static_binder_fixed_vs_global", "StaticFixed", "StaticBareGlobal");
}
void BM_Method_Binder(benchmark::State& st) { ScriptToHost(st, "lua.method_binder", "MethodBinder", "MethodBare"); }
void BM_MethodLongName_Binder(benchmark::State& st) {
  ScriptToHost(st, "lua.method_long_name_binder", "LongNameBinder", "MethodBare");
}
void BM_EngineMethod_Registry(benchmark::State& st) {
  ScriptToHost(st, "lua.engine_method_registry", "EngineRegistry", "EngineBare");
}
// The script facade's cheap functions, each against a bare C function doing the same: goal at most
// 1.3 times the bare instructions (scripts/callgrind.sh), no allocation.
void BM_Facade_GetStringLength(benchmark::State& st) {
  ScriptToHost(st, "lua.facade_string_length", "LengthFacade", "LengthBare");
}
void BM_Facade_IsSameDay(benchmark::State& st) {
  ScriptToHost(st, "lua.facade_same_day", "SameDayFacade", "SameDayBare");
}
void BM_Facade_QualityLevel(benchmark::State& st) {
  ScriptToHost(st, "lua.facade_quality_level", "QualityFacade", "QualityBare");
}
BENCHMARK(BM_Facade_GetStringLength)->Apply(bench::PairOptions);
BENCHMARK(BM_Facade_IsSameDay)->Apply(bench::PairOptions);
BENCHMARK(BM_Facade_QualityLevel)->Apply(bench::PairOptions);
BENCHMARK(BM_ScriptToHostStatic_Binder)->Apply(bench::PairOptions);
BENCHMARK(BM_ScriptToHostStatic_Registry)->Apply(bench::PairOptions);
BENCHMARK(BM_ScriptToHostStatic_BinderGlobal)->Apply(bench::PairOptions);
BENCHMARK(BM_ScriptToHostStatic_RegistryGlobal)->Apply(bench::PairOptions);
BENCHMARK(BM_ScriptToHostStatic_Fixed)->Apply(bench::PairOptions);
BENCHMARK(BM_ScriptToHostStatic_FixedGlobal)->Apply(bench::PairOptions);
BENCHMARK(BM_Method_Binder)->Apply(bench::PairOptions);
BENCHMARK(BM_MethodLongName_Binder)->Apply(bench::PairOptions);
BENCHMARK(BM_EngineMethod_Registry)->Apply(bench::PairOptions);

}  // namespace

BENCHMARK_MAIN();
