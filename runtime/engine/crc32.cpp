#include "runtime/engine/crc32.h"

#include <zlib.h>

namespace rt {
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc) {
  // zlib takes lengths as uInt: feed large inputs in pieces.
  uLong c = crc;
  while (size > 0) {
    uInt n = size > (1u << 30) ? (1u << 30) : uInt(size);
    c = crc32(c, data, n);
    data += n;
    size -= n;
  }
  return uint32_t(c);
}
}  // namespace rt
