// The scripts' bit and digit helpers, in C++ and through the binding (numbers truncate to int32).
#include <gtest/gtest.h>

#include <cstdint>

#include "runtime/lua/type_binder.h"
#include "tests/runtime/lua/lua_fixture.h"
#include "ui/lua/lua_bits.h"
#include "ui/lua/lua_const.h"

namespace {

// Checks the scripts' int32 helpers twice: by direct C++ calls, where exact edge values can be
// passed, then from Lua once a fixture has bound the types by name. Many expected values are
// written against this constant because results lose bit 31: -8 shifted right by 1 is -4,
// 0xFFFFFFFC, and comes back as 0x7FFFFFFC, kMax - 3. The script cases add what number conversion,
// table access and argument checking do on the way through the binding.
constexpr int32_t kMax = 0x7FFFFFFF;

TEST(LuaBitsTest, ResultsHaveBitThirtyOneClearedAndBitNumbersCountModuloThirtyTwo) {
  struct Case {
    const char* what;
    int32_t got, want;
  } cases[] = {
      {"NOT 0", LuaBits::NOT(0), kMax},
      {"NOT -1", LuaBits::NOT(-1), 0},
      {"SHIFTL 1 by 31", LuaBits::SHIFTL(1, 31), 0},
      {"SHIFTL 1 by 33", LuaBits::SHIFTL(1, 33), 2},
      {"SHIFTL 3 by 30", LuaBits::SHIFTL(3, 30), 0x40000000},
      {"SHIFTR -8 by 1", LuaBits::SHIFTR(-8, 1), kMax - 3},
      {"SHIFTR 8 by 35", LuaBits::SHIFTR(8, 35), 1},
      {"SHIFTR -1 by -1", LuaBits::SHIFTR(-1, -1), kMax},  // -1 mod 32 = 31, sign copied
      {"AND -1 -1", LuaBits::AND(-1, -1), kMax},
      {"AND 12 10", LuaBits::AND(12, 10), 8},
      {"OR 12 10", LuaBits::OR(12, 10), 14},
      {"OR min 1", LuaBits::OR(INT32_MIN, 1), 1},
      {"XOR 12 10", LuaBits::XOR(12, 10), 6},
      {"SetBitOne 0 at 31", LuaBits::SetBitOne(0, 31), 0},
      {"SetBitOne 0 at 36", LuaBits::SetBitOne(0, 36), 16},
      {"SetBitZero 15 at 1", LuaBits::SetBitZero(15, 1), 13},
      {"SetBitZero -1 at 0", LuaBits::SetBitZero(-1, 0), kMax - 1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  // The bit test reads the raw value, so bit 31 of -1 counts as set here although the results
  // above have it cleared; 34 and 33 wrap to bits 2 and 1.
  EXPECT_FALSE(LuaBits::BitIsZero(-1, 31));
  EXPECT_TRUE(LuaBits::BitIsZero(kMax, 31));
  EXPECT_FALSE(LuaBits::BitIsZero(4, 34));
  EXPECT_TRUE(LuaBits::BitIsZero(4, 33));
}

TEST(LuaDecimalTest, DigitsCountFromTheUnitsAndKeepTheSign) {
  EXPECT_EQ(LuaDecimal::Get(12345, 1), 4);
  EXPECT_EQ(LuaDecimal::Get(12345, 4), 1);
  EXPECT_EQ(LuaDecimal::Get(12345, 9), 0);
  EXPECT_EQ(LuaDecimal::Get(12345, 0), 5);
  // An index below zero reads the units digit, while one past the top digit gives 0.
  EXPECT_EQ(LuaDecimal::Get(12345, -3), 5);
  EXPECT_EQ(LuaDecimal::Get(-123, 0), -3);
  EXPECT_EQ(LuaDecimal::Get(-123, 2), -1);
  // -2147483648 / 1000000000 truncates to -2; negating the minimum first would overflow int32.
  EXPECT_EQ(LuaDecimal::Get(INT32_MIN, 9), -2);
  EXPECT_EQ(LuaDecimal::Get(7, INT32_MAX), 0);
  // The long-standing Set: digit `idx` becomes 1 over cleared lower digits; target unused.
  EXPECT_EQ(LuaDecimal::Set(98765, 0, 3), 98760);
  EXPECT_EQ(LuaDecimal::Set(98765, 2, 3), 98100);
  EXPECT_EQ(LuaDecimal::Set(98765, 9, 3), 0);
  EXPECT_EQ(LuaDecimal::index[0], 10);
  EXPECT_EQ(LuaDecimal::index[8], 1000000000);
}

class LuaBitsScriptTest : public luatest::LuaTest {
 protected:
  void SetUp() override {
    LuaTest::SetUp();
    for (const char* name : {"LuaBits", "LuaDecimal", "LuaConst"})
      ASSERT_TRUE(rt::lua::BindTypeByName(lua, name)) << name;
  }
};

TEST_F(LuaBitsScriptTest, ScriptNumbersTruncateAndResultsComeBackExact) {
  EXPECT_EQ(Get<int64_t>("LuaBits.NOT(0)"), kMax);
  EXPECT_EQ(Get<int64_t>("LuaBits.SHIFTL(1.9, 33.7)"), 2);       // 1 by 33
  // Truncation goes toward zero: rounding down to -9 would give kMax - 4.
  EXPECT_EQ(Get<int64_t>("LuaBits.SHIFTR(-8.5, 1)"), kMax - 3);  // -8 by 1
  EXPECT_FALSE(Get<bool>("LuaBits.BitIsZero(-1, 31)"));
  EXPECT_EQ(Get<int64_t>("LuaDecimal.Get(-123, 0)"), -3);
  // Lua counts from 1, so this is the C++ index[0].
  EXPECT_EQ(Get<int64_t>("LuaDecimal.index[1]"), 10);
  EXPECT_EQ(Get<int64_t>("#LuaDecimal.index"), 9);
  EXPECT_EQ(Get<bool>("LuaConst.isX64"), sizeof(void*) == 8);
  EXPECT_TRUE(Get<bool>("LuaConst.openLuaSocket"));
  EXPECT_FALSE(Get<bool>("LuaConst.openLuaDebugger"));
  EXPECT_EQ(ErrorOf("LuaBits.AND(1)"), "invalid arguments to method: LuaBits.AND");
  EXPECT_EQ(ErrorOf("LuaBits.AND(1, true)"), "invalid arguments to method: LuaBits.AND");
  // The refusal is the same whatever kind of value is assigned; the next check rules out two empty
  // strings comparing equal.
  EXPECT_EQ(ErrorOf("LuaConst.isX64 = false"), ErrorOf("LuaConst.isX64 = 1"));
  EXPECT_NE(ErrorOf("LuaConst.isX64 = false"), "");
}

}  // namespace
