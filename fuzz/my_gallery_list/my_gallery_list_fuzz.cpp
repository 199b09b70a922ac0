// Feeds arbitrary reply text to the own gallery's list reader: every id it takes is above 0,
// appears once and, followed by a comma, in the text.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "editor_panels/gallery/map_gallery_runner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  bool comma = false;
  const auto ids = MapEditor::MapMyGalleryRunner::ParseList(text, &comma);
  if (comma != (text.find(',') != std::string::npos)) __builtin_trap();
  std::set<int64_t> seen;
  for (int64_t id : ids) {
    if (id < 1 || !seen.insert(id).second) __builtin_trap();
    if (text.find(std::to_string(id) + ",") == std::string::npos) __builtin_trap();
  }
  return 0;
}
