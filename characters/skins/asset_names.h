#pragma once
// Names from the scripts that become parts of asset paths are one plain name each.
#include <algorithm>
#include <string>

// Letters, digits, '_' or '-', at least one.
inline bool IsPlainAssetName(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '-';
  });
}
