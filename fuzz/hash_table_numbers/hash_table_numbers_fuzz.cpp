// Numbers read from the flat key-value text (server replies, saved tables): any value text reads as
// a number of the asked type or as 0, and the integer reads agree where their ranges overlap.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "foundation/containers/hash_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HashTable t;
  t.Set("v", std::string(reinterpret_cast<const char*>(data), size));
  const int32_t i = t.GetInt("v");
  const int64_t l = t.GetLong("v");
  const uint64_t u = t.GetUlong("v");
  (void)t.GetFloat("v");
  if (i != 0 && l != i) __builtin_trap();
  if (l > 0 && u != uint64_t(l)) __builtin_trap();
  if (u != 0 && u <= uint64_t(std::numeric_limits<int64_t>::max()) && l != int64_t(u)) __builtin_trap();
  if (l >= std::numeric_limits<int32_t>::min() && l <= std::numeric_limits<int32_t>::max() && i != l) __builtin_trap();
  // The same number written back reads the same.
  if (l != 0) {
    t.Set("w", std::to_string(l));
    if (t.GetLong("w") != l) __builtin_trap();
  }
  // Through the flat text form too: a table decoded from fuzzed text answers every key.
  auto decoded = HashTable::CreateWithJson(std::string(reinterpret_cast<const char*>(data), size));
  if (!decoded) __builtin_trap();
  for (const auto& entry : decoded->GetHashtable().entries()) (void)decoded->GetLong(entry.first);
  return 0;
}
