#pragma once
// Folding of traditional Chinese characters to simplified ones, one UTF-16 code unit at a time,
// so that a banned word written in either script catches the other.
#include <algorithm>
#include <array>

namespace Tovel::Extensions {

class CharConver {
 public:
  static const char* const traditional;
  static const char* const simplify;
  // Indexed by a character's code; 0 where no folding applies.
  static const std::array<char16_t, 65536>& TradToSimp();
  static char16_t GetSimp(char16_t c) {
    const char16_t s = TradToSimp()[c];
    return s != 0 ? s : c;
  }
};

}  // namespace Tovel::Extensions
