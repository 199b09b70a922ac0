#pragma once
// The ready-made nicknames a new player draws from: 840 in a fixed order (seven of them twice, in
// two places side by side), each 2 to 12 UTF-16 units, kept byte for byte (a leading tab, a
// leading space with a combining mark, a trailing U+000E and trailing no-break spaces included).
#include <string>
#include <vector>

class PlayerNameList {
 public:
  // A new list each call.
  static std::vector<std::string> GetPlayerNameList();
};
