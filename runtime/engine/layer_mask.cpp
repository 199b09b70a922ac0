/*
 * Keeps one process-wide table of 32 layer names and answers name, index and bit mask lookups from
 * it; the reset hook puts the built-in names back.
 */
#include "runtime/engine/layer_mask.h"

#include <array>

#include "runtime/engine/statics.h"

namespace rt {
namespace {
std::array<std::string, 32> DefaultNames() {
  std::array<std::string, 32> n;
  n[0] = "Default";
  n[1] = "TransparentFX";
  n[2] = "Ignore Raycast";
  n[4] = "Water";
  n[5] = "UI";
  return n;
}
std::array<std::string, 32>& Names() {
  static std::array<std::string, 32> names = DefaultNames();
  return names;
}
RT_STATIC_RESET(LayerNames, { Names() = DefaultNames(); });
}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
  // Unnamed slots hold empty strings, so an empty name would otherwise match the first of them,
  // slot 3 by default.
  if (name.empty()) return -1;
  auto& n = Names();
  for (int i = 0; i < 32; ++i)
    if (n[i] == name) return i;
  return -1;
}

const std::string& LayerMask::LayerToName(int layer) {
  static const std::string empty;
  return layer >= 0 && layer < 32 ? Names()[layer] : empty;
}

int32_t LayerMask::GetMask(std::initializer_list<std::string_view> names) {
  uint32_t mask = 0;
  for (auto name : names) {
    int l = NameToLayer(name);
    // Unsigned, so that layer 31 can set the top bit; "Water" and "UI" give 16 + 32 = 48 by
    // default.
    if (l >= 0) mask |= 1u << l;
  }
  return int32_t(mask);
}

void LayerMask::SetLayerName(int layer, std::string name) {
  if (layer >= 0 && layer < 32) Names()[layer] = std::move(name);
}

}  // namespace rt
