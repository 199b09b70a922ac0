#pragma once
// Integer helpers for the scripts, whose numbers have no integer bit operations: 31-bit bit
// operations (every result has bit 31 cleared, so a script number holds it exactly; bit numbers
// count modulo 32) and decimal digits.
#include <array>
#include <cstdint>

class LuaBits {
 public:
  static int32_t AND(int32_t a, int32_t b);
  static int32_t OR(int32_t a, int32_t b);
  static int32_t XOR(int32_t a, int32_t b);
  static int32_t NOT(int32_t a);
  // Arithmetic shift (the sign bit is copied), then masked.
  static int32_t SHIFTR(int32_t a, int32_t bit_num);
  static int32_t SHIFTL(int32_t a, int32_t bit_num);
  // Not masked: bit 31 can be tested.
  static bool BitIsZero(int32_t a, int32_t bit_num);
  static int32_t SetBitZero(int32_t a, int32_t bit_num);
  static int32_t SetBitOne(int32_t a, int32_t bit_num);
};

class LuaDecimal {
 public:
  // index[k] = 10^(k+1).
  static constexpr std::array<int32_t, 9> index = {10,      100,      1000,      10000,     100000,
                                                   1000000, 10000000, 100000000, 1000000000};
  // Digit `idx` of `num` (0 = units; 0 or less gives the units), negative for a negative `num`.
  static int32_t Get(int32_t num, int32_t idx);
  // The scripts' long-standing form, kept as they know it: 0 above digit 8; below 1 the units
  // digit cleared; otherwise every digit up to `idx` cleared and digit `idx` set to 1. `target`
  // does not enter the result.
  static int32_t Set(int32_t num, int32_t idx, int32_t target);
};
