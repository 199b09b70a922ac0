#pragma once
// The own account as the gate login gives it, compared with the account ids of battle pushes.
#include <cstdint>

class PlayerData {
 public:
  // The own account id (the base information's uuid text as a number); 0 before login.
  static inline int64_t AccountID = 0;
};
