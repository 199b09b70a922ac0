#pragma once
// The 32 layers and their name table.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace rt {

struct LayerMask {
  int32_t value = 0;
  constexpr LayerMask() = default;
  constexpr LayerMask(int32_t v) : value(v) {}          // NOLINT
  constexpr operator int32_t() const { return value; }  // NOLINT

  // -1 for an unknown name.
  static int NameToLayer(std::string_view name);
  // "" for an unnamed or out-of-range layer.
  static const std::string& LayerToName(int layer);
  // Mask of the named layers; unknown names are skipped.
  static int32_t GetMask(std::initializer_list<std::string_view> names);
  static void SetLayerName(int layer, std::string name);
};

}  // namespace rt
