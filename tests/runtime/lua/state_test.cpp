// The state: chunks, sandbox, errors, globals, calls with host values and references.
#include <thread>

#include "runtime/lua/lua_callbacks.h"
#include "tests/runtime/lua/lua_fixture.h"

namespace {

using luatest::LuaTest;
namespace lua = rt::lua;

// Dotted names are looked up step by step, so io.open must also come back nil, without an error,
// although io itself is gone.
TEST_F(LuaTest, SandboxedFunctionsAreAbsent) {
  for (const char* name : {"os.execute", "os.exit", "os.remove", "os.getenv", "io", "io.open", "loadfile", "dofile",
                           "package.loadlib", "package.searchpath", "debug.sethook"})
    EXPECT_TRUE(lua.GetGlobal(name).isNil()) << name;
  // require is still there: a module that cannot be supplied ends in an ordinary Lua error, which
  // ErrorOf returns as text.
  EXPECT_NE(ErrorOf("require('io')").find("not found"), std::string::npos);
  EXPECT_EQ(Get<int>("#package.searchers"), 2);  // preload and the host's reader: no C searchers
  // os.date works while os.execute is nil, so functions are taken out one by one and the os table
  // stays.
  EXPECT_FALSE(Get<std::string>("os.date('%Y')").empty());
}

// The same bytecode goes through load, DoString, DoFile, require and Compile, since a check in
// only one of them would leave the others open.
TEST_F(LuaTest, BinaryChunksAreRefusedEverywhere) {
  Run("bin = string.dump(function() return 1 end)");
  // load reports failure by returning nil and a message instead of raising, so the script hands
  // back both. Mode 'b' asks for binary chunks, and the refusal must win over it.
  auto r = lua.Eval("local f, e = load(bin, 'b', 'b') return f == nil, e");
  ASSERT_TRUE(r);
  EXPECT_TRUE((*r)[0].as<bool>());
  EXPECT_NE((*r)[1].as<std::string>().find("binary"), std::string::npos);
  std::string bin = Get<std::string>("bin");
  EXPECT_FALSE(lua.DoString(bin, "bin"));
  // The reader answers every name with the bytecode. It refers to the local bin, so it may only be
  // called while this test body runs.
  lua.SetChunkReader([&](const std::string&) { return std::optional<std::string>(bin); });
  EXPECT_FALSE(lua.DoFile("x.lua"));
  EXPECT_NE(ErrorOf("require('m')").find("binary"), std::string::npos);
  std::string error;
  EXPECT_FALSE(lua.Compile(bin, "@bin", error));
  EXPECT_NE(error.find("binary"), std::string::npos) << error;
  // Compiling runs nothing; a chunk that does not compile says where.
  EXPECT_TRUE(lua.Compile("ran = true", "@ok", error));
  EXPECT_TRUE(lua.GetGlobal("ran").isNil());
  // The @ in front of a chunk name marks it as a file name in Lua, so the message begins with
  // bad:1: and not with a quoted piece of source.
  EXPECT_FALSE(lua.Compile("x = = 1", "@bad", error));
  EXPECT_NE(error.find("bad:1:"), std::string::npos) << error;
  // Text chunks still load with an environment.
  EXPECT_EQ(Get<int>("load('return v', 'c', 'b', {v = 4})()"), 4);
}

TEST_F(LuaTest, ChunksRunByNameThroughTheHostReader) {
  std::vector<std::string> asked;
  // An empty optional means that there is no such chunk; both DoFile and require go through this
  // one reader.
  lua.SetChunkReader([&](const std::string& name) -> std::optional<std::string> {
    asked.push_back(name);
    if (name == "Main.lua") return "main_ran = require('UI.Panel.login').value";
    // require turns the dots of a module name into slashes and adds no extension, while DoFile
    // passes its name on unchanged.
    if (name == "UI/Panel/login") return "return { value = 42 }";
    return std::nullopt;
  });
  ASSERT_TRUE(lua.DoFile("Main.lua")) << LastLog();
  EXPECT_EQ(Get<int>("main_ran"), 42);
  EXPECT_EQ(asked, (std::vector<std::string>{"Main.lua", "UI/Panel/login"}));
  EXPECT_FALSE(lua.DoFile("missing.lua"));
  EXPECT_EQ(LastLog(), "cannot open missing.lua: No such file or directory");
  // A try block instead of EXPECT_THROW, because the text has to equal the line that DoFile logged
  // for the same name.
  try {
    lua.DoFileRaising("missing.lua");
    ADD_FAILURE() << "no exception";
  } catch (const lua::LuaError& e) {
    EXPECT_STREQ(e.what(), "cannot open missing.lua: No such file or directory");
  }
}

TEST_F(LuaTest, ProtectedCallsLogTheTracebackAndRaisingCallsThrow) {
  Run("function inner() error('bad thing') end function outer() inner() end");
  lua::LuaFunction outer = lua.GetFunction("outer");
  EXPECT_FALSE(outer.Call());
  // Asserted before the text is read, so that LastLog is known to be the one error of this call.
  ASSERT_EQ(Count(rt::LogType::Error), 1);
  EXPECT_NE(LastLog().find("bad thing"), std::string::npos);
  EXPECT_NE(LastLog().find("stack traceback"), std::string::npos);
  EXPECT_NE(LastLog().find("inner"), std::string::npos);
  EXPECT_THROW(outer.CallRaising(), lua::LuaError);
  EXPECT_THROW(lua.DoStringRaising("error('x')"), lua::LuaError);
  EXPECT_FALSE(lua.DoString("this is not lua"));
  // The host goes on and the stack stays balanced.
  EXPECT_EQ(lua_gettop(lua.L()), 0);
  EXPECT_EQ(Get<int>("1 + 1"), 2);
  EXPECT_EQ(lua.CheckStack(), 0);
  // A value left behind on purpose: CheckStack must report it, which shows that the zero above was
  // a real count.
  lua_pushnil(lua.L());
  EXPECT_EQ(lua.CheckStack(), 1);
}

TEST_F(LuaTest, MissingGlobalFunctionIsSkippedWithOneLogLine) {
  lua::LuaFunction f = lua.GetFunction("NoSuchFunction");
  EXPECT_FALSE(f.valid());
  // Live references are numbered from 1, so anything lower means that the handle holds none.
  EXPECT_LT(f.ref(), 1);
  EXPECT_FALSE(f.Call(1, "a"));
  // Counts lines of every log type: the failed lookup and the failed call may add only one between
  // them.
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_NE(logs[0].text.find("NoSuchFunction"), std::string::npos);
}

TEST_F(LuaTest, DottedPathsFindFunctionsAndTables) {
  Run("TBX = { component_config = { [1] = { name = 'box' } }, util = { twice = function(v) return v * 2 end } }");
  EXPECT_EQ(lua.GetFunction("TBX.util.twice").CallR<int>(21), 42);
  lua::LuaTable t = lua.GetTable("TBX.component_config");
  ASSERT_TRUE(t.valid());
  auto entries = t.Entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].first.as<int64_t>(), 1);
  EXPECT_FALSE(lua.GetTable("TBX.nothing.here").valid());
  EXPECT_FALSE(lua.GetFunction("TBX.component_config").valid());  // a table is not a function
  // This test has made neither A nor b, so the setter must create the tables on the way to c.
  lua.SetGlobal("A.b.c", 7);
  EXPECT_EQ(Get<int>("A.b.c"), 7);
  // Lookups through a raising __index are protected.
  Run("setmetatable(_G, { __index = function(_, k) error('strict: ' .. k) end })");
  // The metatable stays on _G, so this check comes last: from here on, reading a missing global
  // raises inside Lua.
  EXPECT_FALSE(lua.GetFunction("Undefined").valid());
}

TEST_F(LuaTest, CallsCarryHostValuesBothWays) {
  // math.type yields nothing for values that are not numbers, so type(v) takes over for them.
  // select('#') also counts nil arguments, which the length of a table would not do reliably.
  Run(R"(
    function describe(...)
      local out = {}
      for i = 1, select('#', ...) do
        local v = select(i, ...)
        out[#out + 1] = math.type(v) or type(v)
      end
      return table.concat(out, ','), select('#', ...)
    end
    function echo(...) return ... end
  )");
  lua::LuaFunction describe = lua.GetFunction("describe");
  const char* nullText = nullptr;
  // The null text pointer arrives as nil and keeps its place, which gives nine arguments in all.
  // Bytes arrive as a string, the vector as a table.
  auto r = describe.CallMulti(int32_t(1), int64_t(2), 1.5f, 2.5, true, std::string("s"), nullText, lua::Bytes{0, 1, 2},
                              std::vector<int>{1, 2});
  ASSERT_TRUE(r);
  EXPECT_EQ((*r)[0].as<std::string>(), "integer,integer,float,float,boolean,string,nil,string,table");
  EXPECT_EQ((*r)[1].as<int64_t>(), 9);

  lua::LuaFunction echo = lua.GetFunction("echo");
  EXPECT_EQ(echo.CallR<lua::Bytes>(lua::Bytes{0, 255, 0}), (lua::Bytes{0, 255, 0}));
  EXPECT_EQ(echo.CallR<std::vector<std::string>>(std::vector<std::string>{"a", "b"}),
            (std::vector<std::string>{"a", "b"}));
  // Two optionals lie inside each other: the outer one tells whether the call and the conversion
  // worked, the inner one is empty because the script returned nil.
  auto none = echo.CallR<std::optional<std::string>>(nullText);
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  EXPECT_EQ(echo.CallR<float>(0.25f), 0.25f);
  EXPECT_FALSE(echo.CallR<int>(std::string("not a number")));  // does not convert
  // Values known only at run time.
  ASSERT_TRUE(lua.DoString("function sum(a, b, c) total = a + b + c end"));
  // The total is read from a global that the script sets: 1 + 2.5 + 3 = 6.5.
  EXPECT_TRUE(lua.GetFunction("sum").CallList({lua::LuaValue(1), lua::LuaValue(2.5), lua::LuaValue(int64_t(3))}));
  EXPECT_DOUBLE_EQ(Get<double>("total"), 6.5);
}

TEST_F(LuaTest, ReferencesStayValidUntilReleasedAndDroppedOnesGoAtCollect) {
  Run("function f() return 3 end");
  // Counts are compared with this base, so references held before the test do not matter.
  int base = lua.refCount();
  {
    lua::LuaFunction a = lua.GetFunction("f");
    lua::LuaFunction b = a.Clone();
    EXPECT_GE(a.ref(), 1);
    EXPECT_NE(a.ref(), b.ref());
    EXPECT_EQ(lua.refCount(), base + 2);
    b.Release();
    EXPECT_FALSE(b.valid());
    EXPECT_EQ(a.CallR<int>(), 3);
  }
  EXPECT_EQ(lua.refCount(), base + 2);  // queued, not yet released
  // One reference comes from Release and one from the destructor of a. The destructor of b must
  // not queue its reference again, or the count would be 3.
  EXPECT_EQ(lua.Collect(), 2);
  EXPECT_EQ(lua.refCount(), base);
}

TEST_F(LuaTest, ReferencesDroppedOnAWorkerThreadAreReleasedOnTheGameThread) {
  Run("function f() end");
  int base = lua.refCount();
  auto held = std::make_shared<lua::LuaFunction>(lua.GetFunction("f"));
  // The pointer is moved into the lambda, so the last owner is dropped on the worker and not here;
  // mutable allows the reset.
  std::thread worker([h = std::move(held)]() mutable { h.reset(); });
  worker.join();
  // The worker's drop has only queued the reference; the count falls when Collect runs on this
  // thread.
  EXPECT_EQ(lua.refCount(), base + 1);
  EXPECT_EQ(lua.Collect(), 1);
  EXPECT_EQ(lua.refCount(), base);
}

TEST_F(LuaTest, ReferencesOutlivingTheStateAreHarmless) {
  // A state of its own, because this one has to be destroyed while a handle to its function is
  // still alive.
  auto state = std::make_unique<lua::LuaState>();
  state->DoString("function f() return 1 end");
  lua::LuaFunction f = state->GetFunction("f");
  state.reset();
  EXPECT_FALSE(f.valid());
  EXPECT_FALSE(f.Call());
  f.Release();
}

TEST_F(LuaTest, GarbageCollectionAndMemoryInUse) {
  size_t before = lua.memoryInUse();
  Run("junk = {} for i = 1, 20000 do junk[i] = { i } end");
  size_t grown = lua.memoryInUse();
  // A loose lower bound: 200000 bytes for 20000 tables is only ten bytes each.
  EXPECT_GT(grown, before + 200000);
  Run("junk = nil");
  lua.FullGC();
  EXPECT_LT(lua.memoryInUse(), grown / 2);
  bool finished = false;
  Run("junk = {} for i = 1, 1000 do junk[i] = { i } end junk = nil");
  // StepGC returns true once a collection cycle is complete. The limit of 10000 steps turns a
  // collector that never finishes into a failure instead of a hang.
  for (int i = 0; i < 10000 && !finished; ++i) finished = lua.StepGC(64);
  EXPECT_TRUE(finished);
}

}  // namespace
