// Feeds arbitrary text to the map document reader. An accepted document must write a text that
// reads back to the same text (the writer and the reader agree), with every float finite and every
// piece name inside its folder.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "maps/serializable/serializable.h"
#include "runtime/engine/log.h"
#include "runtime/engine/threads.h"

namespace {
bool Finite(const Serializable::Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    rt::MarkGameThread();
    rt::Debug::SetConsoleOutput(false);
    return true;
  }();
  (void)quiet;
  const std::string text(reinterpret_cast<const char*>(data), size);
  (void)Serializable::Map::IsMapJson(text);
  auto map = Serializable::Map::FromJson(text);
  if (!map) return 0;
  for (const auto* list : {&map->objects, &map->terrain, &map->colliders})
    for (const auto& o : *list) {
      if (!Serializable::IsSafePieceName(o.prefab)) __builtin_trap();
      if (!Finite(o.transform.position) || !Finite(o.transform.rotation) || !Finite(o.transform.scale))
        __builtin_trap();
    }
  const std::string written = map->ToJson();
  auto again = Serializable::Map::FromJson(written);
  if (!again || again->ToJson() != written) __builtin_trap();
  return 0;
}
