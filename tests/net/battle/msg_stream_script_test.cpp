// Scripts build and read battle messages of their own through the registry's binding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/battle/msg_stream_reflect.h"
#include "runtime/engine/statics.h"
#include "runtime/lua/type_binder.h"
#include "tests/runtime/lua/lua_fixture.h"

namespace {

namespace lua = rt::lua;
using Bytes = std::vector<uint8_t>;

// The script sees the message types only after they are bound by name, so SetUp binds all five
// before a test body runs. The statics are reset before the Lua fixture starts and again after it
// ends.
class MsgStreamScriptTest : public luatest::LuaTest {
 protected:
  void SetUp() override {
    rt::Statics::ResetAll();
    LuaTest::SetUp();
    // A failed bind is fatal in SetUp, so the test body is skipped rather than failing later on a
    // missing global.
    for (const char* name : {"MsgType", "CustomMsgType", "MsgTypeGameLogic", "MMStream", "MsgStream"})
      ASSERT_TRUE(lua::BindTypeByName(lua, name)) << name;
  }
  void TearDown() override {
    LuaTest::TearDown();
    rt::Statics::ResetAll();
  }
  // The message a script left in the global `m`.
  std::shared_ptr<MsgStream> Global(const char* name) {
    auto r = lua.Eval(std::string("return ") + name);
    EXPECT_TRUE(r && !r->empty());
    lua_State* L = lua.L();
    lua::detail::StackGuard g(L);
    (*r)[0].Push(L);
    // Index -1 is the value just pushed. The pointer refers to the script's own message, not a
    // copy, which lets a test compare identities.
    return lua::Stack<std::shared_ptr<MsgStream>>::Get(L, -1);
  }
};

// Write picks the encoding from the Lua value: 5 goes out as an int32, 2.5 as a double, and a
// table with x, y and z as a vector without its x. The named methods fix the encoding, so
// WriteDouble(1) takes eight bytes.
TEST_F(MsgStreamScriptTest, ScriptWritesChainAndGiveTheSameBytesAsTheHost) {
  Run(R"(
    m = MsgStream.Create(MsgType.LUA_MSG, CustomMsgType.none)
    same = m:WriteInt32(7):WriteByte(2)
    m:Write(5):Write(2.5):Write(true):Write("hi"):Write({x = 9, y = 1.5, z = -2})
    m:WriteShortFloat(1.239):WriteInt64(2^40):WriteInt16(-2):WriteDouble(1)
    logic = MsgStream.Create(MsgTypeGameLogic.set_boss_status):WriteBool(true)
  )");
  std::shared_ptr<MsgStream> m = Global("m");
  ASSERT_TRUE(m);
  // Chained writes return the message itself, so both globals hold one object.
  EXPECT_EQ(Global("same"), m);
  // header | int32 7 | byte 2 | int32 5 | double 2.5 | true | "hi" | vector | short float 1.23 |
  // int64 2^40 | int16 -2 | double 1
  const Bytes expected = {0x01, 0xF0, 7, 0, 0, 0,   2,   5,    0,    0, 0,    0,    0, 0, 0, 0,    0,    0x04, 0x40,
                          1,    3,    0, 0, 0, 'h', 'i', 0,    0,    0, 0xC0, 0x3F, 0, 0, 0, 0xC0, 0x7B, 0,    0,
                          0,    0,    0, 0, 1, 0,   0,   0xFE, 0xFF, 0, 0,    0,    0, 0, 0, 0xF0, 0x3F};
  // The text count is 3 because it includes the closing 0 byte. 1.239 is stored as 123 (7B),
  // hundredths with the rest cut off.
  EXPECT_EQ(Bytes(m->data(), m->data() + m->length()), expected);
  std::shared_ptr<MsgStream> logic = Global("logic");
  ASSERT_TRUE(logic);
  // Game-logic messages have a custom command header, 1 7 2, then the int16 number 8, then the
  // bool.
  EXPECT_EQ(Bytes(logic->data(), logic->data() + logic->length()), (Bytes{1, 7, 2, 8, 0, 1}));
  // A function matches no form of Write, so the call fails naming the method.
  EXPECT_EQ(ErrorOf("MsgStream.Create(MsgType.LUA_MSG, CustomMsgType.none):Write(print)"),
            "invalid arguments to method: MsgStream.Write");
}

TEST_F(MsgStreamScriptTest, ScriptReadsConsumeFieldsAndGiveDefaultsPastTheEnd) {
  std::shared_ptr<MsgStream> built = MsgStream::Create(MsgType::CUSTOM_CMD, CustomMsgType::lua_msg);
  // With the three header bytes this makes 3 + 4 + 8 + 8 + 2 = 25 bytes, the length the script
  // checks.
  built->WriteInt32(-3).Write("abc").Write(rt::Vector3(0, 1.5f, -2)).WriteShortFloat(1.239f);
  std::shared_ptr<MsgStream> received = MsgStream::Parse(built->data(), built->length());
  lua.SetGlobal("m", received);
  // Each property read moves the cursor, so the script stores String and Position in locals before
  // checking them twice. ResetReader goes back to byte 0, ahead of the header, which is why 1, 7
  // and 14 come out first.
  Run(R"(
    assert(m.Type == MsgType.CUSTOM_CMD and m.CustomType == CustomMsgType.lua_msg and m.IsCustomCmd)
    assert(m.Int == -3)
    local s = m.String
    assert(#s == 4 and s:sub(1, 3) == "abc" and s:byte(4) == 0)
    local v = m.Position
    assert(v.x == 0 and v.y == 1.5 and v.z == -2)
    assert(math.abs(m.ShortFloat - 1.23) < 1e-6)
    assert(m.Int == 0 and m.Bool == false and m.String == "")
    assert(m.MsgDataObject == m)
    local st = m.stream
    st:ResetReader()
    assert(st:ReadByte() == 1 and st:ReadByte() == 7 and st:ReadByte() == 14)
    assert(st.read_pos == 3 and st:Length() == 25)
    m:Dispose()
    assert(m.stream == nil and m.Int == 0)
  )");
}

}  // namespace
