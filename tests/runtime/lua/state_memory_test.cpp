// The script state's memory and warnings. Heap calls are counted by this binary's own C allocator
// (operator new and Lua's standard allocator both come through it).
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <thread>

#include "runtime/engine/recycled_blocks.h"
#include "runtime/engine/type_registry.h"
#include "runtime/lua/lua_state.h"
#include "runtime/lua/lua_variant.h"
#include "runtime/lua/type_binder.h"
#include "tests/support/count_heap_calls.h"

namespace memtest {
// A label whose text scripts set, as the battle log's pop-ups do.
class Label {
 public:
  Label() { text_.reserve(64); }
  const std::string& text() const { return text_; }
  void SetText(const std::string& t) { text_ = t; }

 private:
  std::string text_;
};
}  // namespace memtest
RT_TYPE(memtest::Label) {
  t.Plain();
  t.Constructor<>();
  t.Property("text", &memtest::Label::text, &memtest::Label::SetText);
}

namespace luatest {
namespace {

using rt::lua::LuaState;

// What scripts make and drop during a fight: tables of every size, strings built and formatted,
// closures, and coroutines run to their end; all dropped and collected at the end. (Not yields: the
// C++ build of Lua throws an exception for each, which the C++ runtime takes from the heap.)
constexpr const char* kFightLikeWork = R"(
  local kept = {}
  for round = 1, 40 do
    local t = {}
    for i = 1, round * 7 do t[i] = { id = i, name = "unit" .. i, pos = { i, i * 2, i * 3 } } end
    local names = {}
    for i, u in ipairs(t) do names[#names + 1] = string.format("%s@%d", u.name, u.pos[2]) end
    kept[round % 5] = table.concat(names, ",")
    local co = coroutine.wrap(function(a)
      local sum = a
      for i = 1, #t do sum = sum + t[i].pos[3] end
      return sum
    end)
    assert(co(round) == round + 3 * (#t * (#t + 1) // 2))
  end
  kept = nil
  collectgarbage()
)";

TEST(ScriptMemoryTest, ANewStateDoingWhatTheLastOneDidAllocatesNothing) {
  if (!rt::detail::kRecycleBlocks) GTEST_SKIP() << "sanitizer builds leave the state's memory on the heap";
  constexpr int kRuns = 3;
  {
    LuaState last;
    for (int run = 0; run < kRuns; ++run) ASSERT_TRUE(last.DoString(kFightLikeWork));
  }
  // The next fight's state: its scripts' memory comes from the blocks the last one freed as it
  // went and when it closed.
  LuaState next;
  for (int run = 0; run < kRuns; ++run) {
    const long before = testsupport::HeapCalls();
    ASSERT_TRUE(next.DoString(kFightLikeWork));
    EXPECT_EQ(testsupport::HeapCalls() - before, 0) << "run " << run;
  }
}

// Blocks move between size classes (and to and from the heap beyond the recycled sizes) as tables,
// strings and stacks grow and shrink; what they hold comes along.
TEST(ScriptMemoryTest, ValuesSurviveTheirBlocksGrowingAndShrinkingAcrossEverySize) {
  LuaState lua;
  ASSERT_TRUE(lua.DoString(R"(
    -- An array part through every class up to past the largest recycled one (16 bytes a slot).
    local t = {}
    for i = 1, 200000 do t[i] = i * 3 end
    for i = 1, 200000, 997 do assert(t[i] == i * 3, i) end
    -- A hash part growing, then shrinking at a rehash once most keys are gone.
    local h = {}
    for i = 1, 50000 do h["k" .. i] = i end
    for i = 1, 50000 do if i % 100 ~= 0 then h["k" .. i] = nil end end
    h.fresh = true
    local n = 0
    for k, v in pairs(h) do n = n + 1 assert(k == "fresh" or h[k] == tonumber(k:sub(2)), k) end
    assert(n == 501, n)
    -- Strings right around the class and recycling limits.
    for _, len in ipairs({ 15, 16, 17, 4079, 4080, 4081, 4096, 8192, 1048576 - 30, 1048576 + 30, 3000000 }) do
      local s = string.rep("ab", len // 2) .. string.rep("c", len % 2)
      assert(#s == len and s:sub(-2) == (len % 2 == 1 and "bc" or "ab"), len)
    end
    -- A deep stack, grown through many sizes and shrunk by the collector.
    local function deep(k) if k == 0 then return 0 end return 1 + deep(k - 1) end
    assert(deep(150000) == 150000)
    collectgarbage()
    assert(deep(20) == 20)
  )"));
}

// Warnings behave as the standard state's: off until "@on", off again after "@off", written to
// stderr in one line per warning however many pieces it comes in; unknown controls are ignored.
TEST(ScriptMemoryTest, WarningsFollowTheStandardControls) {
  struct Case {
    const char* script;
    const char* stderrText;
  };
  const Case cases[] = {
      {"warn('hidden')", ""},
      {"warn('@on') warn('hello')", "Lua warning: hello\n"},
      {"warn('@on') warn('a', 'b', 'c') warn('d')", "Lua warning: abc\nLua warning: d\n"},
      {"warn('@on') warn('one') warn('@off') warn('gone') warn('@on') warn('back')",
       "Lua warning: one\nLua warning: back\n"},
      {"warn('@on') warn('@loud') warn('x')", "Lua warning: x\n"},
      // A control word as the first of several pieces is text.
      {"warn('@on') warn('@off', '!')", "Lua warning: @off!\n"},
      {"warn('@on') coroutine.wrap(function() warn('from a coroutine') end)()", "Lua warning: from a coroutine\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    LuaState lua;
    testing::internal::CaptureStderr();
    const bool ok = lua.DoString(c.script);
    const std::string text = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ok);
    EXPECT_EQ(text, c.stderrText);
  }
}

// Texts set from scripts reach the setter without copies of their own; a text value still held
// elsewhere keeps what it held.
TEST(ScriptMemoryTest, TextsSetFromScriptsAreNotCopiedOnTheirWayToTheSetter) {
  LuaState lua;
  rt::lua::BindAllTypes(lua, [](const rt::TypeInfo& t) { return t.fullName() == "memtest.Label"; });
  ASSERT_TRUE(lua.DoString(R"(
    label = memtest.Label.New()
    function Show(i) label.text = "Bot" .. i .. " is out (Player1), round " .. i end
    Show(1000)
  )"));
  constexpr int kSets = 200;
  constexpr const char* kShowMany = "for i = 1, 200 do Show(i) end";
  ASSERT_TRUE(lua.DoString(kShowMany));
  const long before = testsupport::HeapCalls();
  ASSERT_TRUE(lua.DoString(kShowMany));
  // A set used to copy the text for the value and again for the setter: two heap calls at least.
  if (rt::detail::kRecycleBlocks) {
    EXPECT_LT(testsupport::HeapCalls() - before, kSets);
  }
  ASSERT_TRUE(lua.DoString("Show(7); last = label.text"));
  auto r = lua.Eval("return last");
  ASSERT_TRUE(r && r->size() == 1);
  ASSERT_TRUE((*r)[0].is<std::string>());
  EXPECT_EQ((*r)[0].as<std::string>(), "Bot7 is out (Player1), round 7");

  // A value read from a script string and kept is not overwritten by the next text read.
  lua_State* L = lua.L();
  lua_pushstring(L, "first text, long enough for the heap");
  rt::Variant held = rt::lua::detail::ToVariantAs(L, -1, rt::TypeOf<std::string>());
  lua_pop(L, 1);
  lua_pushstring(L, "second text, also long enough for the heap");
  rt::Variant next = rt::lua::detail::ToVariantAs(L, -1, rt::TypeOf<std::string>());
  lua_pop(L, 1);
  EXPECT_EQ(held.AsString(), "first text, long enough for the heap");
  EXPECT_EQ(next.AsString(), "second text, also long enough for the heap");
}

// A pop-up's first text on a thread reaches the setter through room the state made: the first
// knock-out mid-fight costs no heap call.
TEST(ScriptMemoryTest, TheFirstTextSetOnAThreadCostsNoHeapCall) {
  if (!testsupport::kHeapCallsCounted) GTEST_SKIP() << "sanitizer builds keep their own allocator";
  long calls = -1;
  std::string shown;
  // A thread of its own: the room is per thread, and this one has set no text before.
  std::thread([&] {
    LuaState lua;
    rt::lua::BindAllTypes(lua, [](const rt::TypeInfo& t) { return t.fullName() == "memtest.Label"; });
    if (!lua.DoString(R"(
      label = memtest.Label.New()
      msg = "Player1 is out (Bot2), the first knock-out of the round"
      function Show() label.text = msg end
    )"))
      return;
    lua_State* L = lua.L();
    lua_getglobal(L, "Show");
    const long before = testsupport::HeapCalls();
    const int status = lua_pcall(L, 0, 0, 0);
    calls = testsupport::HeapCalls() - before;
    if (status != LUA_OK) return;
    auto r = lua.Eval("return label.text");
    if (r && r->size() == 1 && (*r)[0].is<std::string>()) shown = (*r)[0].as<std::string>();
  }).join();
  EXPECT_EQ(shown, "Player1 is out (Bot2), the first knock-out of the round");
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace luatest
