#pragma once
// Shared harness: a fresh state per test, a log recorder and a helper to run script text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/engine/rt_engine.h"
#include "runtime/lua/class_binder.h"
#include "runtime/lua/lua_state.h"

namespace luatest {

struct LogLine {
  rt::LogType type;
  std::string text;
};

class LuaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::Debug::SetConsoleOutput(false);
    token_ = rt::LogEvents::AddThreaded([this](const std::string& c, const std::string&, rt::LogType t) {
      logs.push_back({t, c});
    });
  }
  void TearDown() override {
    rt::LogEvents::Remove(token_);
    rt::Debug::SetConsoleOutput(true);
  }
  // Runs text that must succeed.
  void Run(const std::string& text) { ASSERT_TRUE(lua.DoString(text)) << LastLog(); }
  // The message of the error `text` raises when run through pcall, or "" when it runs clean.
  std::string ErrorOf(const std::string& text) {
    auto r = lua.Eval("local ok, e = pcall(function() " + text + " end) if ok then return '' end return tostring(e)");
    return r && !r->empty() && (*r)[0].is<std::string>() ? (*r)[0].as<std::string>() : "<no result>";
  }
  template <class T>
  T Get(const std::string& expr) {
    auto r = lua.Eval("return " + expr);
    EXPECT_TRUE(r && !r->empty()) << expr;
    lua_State* L = lua.L();
    rt::lua::detail::StackGuard g(L);
    (*r)[0].Push(L);
    EXPECT_TRUE(rt::lua::Stack<T>::Is(L, -1)) << expr;
    return rt::lua::Stack<T>::Get(L, -1);
  }
  int Count(rt::LogType type) const {
    int n = 0;
    for (const auto& l : logs) n += l.type == type;
    return n;
  }
  std::string LastLog() const { return logs.empty() ? "" : logs.back().text; }

  rt::lua::LuaState lua;
  std::vector<LogLine> logs;

 private:
  int token_ = 0;
};

}  // namespace luatest
