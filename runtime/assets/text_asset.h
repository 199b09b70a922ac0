#pragma once
// A text or binary file kept as an asset: its bytes, and the same bytes as UTF-8 text.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "runtime/engine/object.h"

namespace rt {

class TextAsset : public Object {
 public:
  TextAsset() = default;
  explicit TextAsset(std::string text) : data_(std::move(text)) {}
  TextAsset(std::span<const uint8_t> bytes)
      : data_(reinterpret_cast<const char*>(bytes.data()), bytes.size()) {}  // NOLINT

  // The contents as text, exactly as stored (no trimming; a byte-order mark is dropped).
  std::string_view text() const;
  std::span<const uint8_t> bytes() const { return {reinterpret_cast<const uint8_t*>(data_.data()), data_.size()}; }
  size_t dataSize() const { return data_.size(); }

 private:
  std::string data_;
};

}  // namespace rt
