/*
 * Computes the scripts' bit and decimal helpers and registers them together with a few client
 * switches. Each integer result of a bit operation passes through one mask, so NOT(0) gives
 * 0x7FFFFFFF and not -1; the decimal functions use no mask.
 */
#include "ui/lua/lua_bits.h"

#include "runtime/engine/type_registry.h"
#include "ui/lua/lua_const.h"

namespace {
constexpr uint32_t kMask = 0x7FFFFFFFu;
inline int32_t Masked(uint32_t v) { return int32_t(v & kMask); }
// Keeps a shift count within 0 to 31, since C++ leaves wider shifts undefined: 33 becomes 1, -1
// becomes 31.
inline uint32_t Bit(int32_t bit_num) { return uint32_t(bit_num) & 31u; }
}  // namespace

int32_t LuaBits::AND(int32_t a, int32_t b) { return Masked(uint32_t(a) & uint32_t(b)); }
int32_t LuaBits::OR(int32_t a, int32_t b) { return Masked(uint32_t(a) | uint32_t(b)); }
int32_t LuaBits::XOR(int32_t a, int32_t b) { return Masked(uint32_t(a) ^ uint32_t(b)); }
int32_t LuaBits::NOT(int32_t a) { return Masked(~uint32_t(a)); }
int32_t LuaBits::SHIFTR(int32_t a, int32_t bit_num) { return Masked(uint32_t(a >> Bit(bit_num))); }
int32_t LuaBits::SHIFTL(int32_t a, int32_t bit_num) { return Masked(uint32_t(a) << Bit(bit_num)); }
bool LuaBits::BitIsZero(int32_t a, int32_t bit_num) { return (uint32_t(a) & (1u << Bit(bit_num))) == 0; }
int32_t LuaBits::SetBitZero(int32_t a, int32_t bit_num) { return Masked(uint32_t(a) & ~(1u << Bit(bit_num))); }
int32_t LuaBits::SetBitOne(int32_t a, int32_t bit_num) { return Masked(uint32_t(a) | (1u << Bit(bit_num))); }

int32_t LuaDecimal::Get(int32_t num, int32_t idx) {
  // Get(-472, 1) divides once to -47 and returns -7. Stopping at 0 keeps a huge idx cheap.
  for (int32_t i = 0; i < idx && num != 0; ++i) num /= 10;
  return num % 10;
}

int32_t LuaDecimal::Set(int32_t num, int32_t idx, int32_t target) {
  (void)target;
  // index ends at entry 8, so a larger idx has no power to read.
  if (idx > 8) return 0;
  if (idx < 1) return num / 10 * 10;
  // Set(4725, 2, t) takes 725 off to leave 4000, then adds index[1] for 4100.
  return num - num % index[size_t(idx)] + index[size_t(idx - 1)];
}

RT_TYPE(LuaBits) {
  t.Method("AND", &LuaBits::AND);
  t.Method("OR", &LuaBits::OR);
  t.Method("XOR", &LuaBits::XOR);
  t.Method("NOT", &LuaBits::NOT);
  t.Method("SHIFTR", &LuaBits::SHIFTR);
  t.Method("SHIFTL", &LuaBits::SHIFTL);
  t.Method("BitIsZero", &LuaBits::BitIsZero);
  t.Method("SetBitZero", &LuaBits::SetBitZero);
  t.Method("SetBitOne", &LuaBits::SetBitOne);
}

RT_TYPE(LuaDecimal) {
  t.StaticProperty("index", [] { return std::vector<int32_t>(LuaDecimal::index.begin(), LuaDecimal::index.end()); });
  t.Method("Get", &LuaDecimal::Get);
  t.Method("Set", &LuaDecimal::Set);
}

RT_TYPE(LuaConst) {
  t.Constant("isX64", LuaConst::isX64);
  // LuaClient::OpenLibs reads this switch before Main.lua runs, so a script cannot change it in
  // time for its own state.
  t.StaticField("openLuaSocket", &LuaConst::openLuaSocket);
  t.StaticField("openLuaDebugger", &LuaConst::openLuaDebugger);
}
