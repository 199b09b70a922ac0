// Feeds arbitrary text to the flat table decoders; a decoded table must encode back to a text that
// decodes to the same table.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/containers/hash_table.h"
#include "foundation/containers/json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto t = Json::Decode(text);
  if (!t) __builtin_trap();
  const std::string encoded = Json::Encode(*t);
  auto again = Json::Decode(encoded);
  if (again->GetHashtable().entries() != t->GetHashtable().entries()) __builtin_trap();
  if (auto list = Json::MultiDecode(text)) {
    for (const auto& table : *list)
      if (!table) __builtin_trap();
  }
  return 0;
}
