// The physics settings decoder takes any bytes without reading out of bounds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "characters/body/character_physics_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CharacterPhysicsSettings s;
  if (CharacterPhysicsSettings::Parse(std::string_view(reinterpret_cast<const char*>(data), size), s)) {
    for (auto [a, b] : s.ignoreLayerCollisions)
      if (a < 0 || a > 31 || b < 0 || b > 31) __builtin_trap();
  }
  return 0;
}
