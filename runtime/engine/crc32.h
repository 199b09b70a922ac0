#pragma once
// CRC-32 (the zip/PNG polynomial), over zlib.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace rt {
// Continues `crc` (0 to start) over the bytes.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0);
inline uint32_t Crc32(std::string_view s, uint32_t crc = 0) {
  return Crc32(reinterpret_cast<const uint8_t*>(s.data()), s.size(), crc);
}
}  // namespace rt
