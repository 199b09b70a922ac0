#pragma once
// The preference file: encoding and a pure, bounds-checked decoder (also the fuzzer's entry point).
//
// Layout, all integers little-endian:
//   magic     4 bytes  "RTPF"
//   version   u32      1
//   count     u32      number of entries
//   entries   count x { tag u8 (1 int, 2 float, 3 string), key_len u32, key bytes,
//                       value: int -> i32 | float -> IEEE-754 bits u32 | string -> len u32, bytes }
//   crc       u32      CRC-32 (IEEE, the zlib polynomial) of every byte before it
// Keys and strings are raw bytes: empty, NUL and non-UTF-8 content all round-trip.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace rt {

// Index order matches the tag minus one.
using PrefValue = std::variant<int32_t, float, std::string>;
using PrefsMap = std::map<std::string, PrefValue, std::less<>>;

class PrefsFile {
 public:
  static constexpr uint8_t kMagic[4] = {'R', 'T', 'P', 'F'};
  static constexpr uint32_t kVersion = 1;
  static constexpr size_t kHeaderSize = 12;
  static constexpr size_t kTrailerSize = 4;

  // Entries are written in key order, so equal maps give equal bytes.
  static std::vector<uint8_t> Encode(const PrefsMap& prefs);

  // Ignore is for fuzzing only: a checksum gate hides the parser from mutated inputs.
  enum class Checksum { Verify, Ignore };

  // On failure `out` is left empty and `error` (if given) says why. Never reads outside
  // [data, data + size) and never allocates more than the input could hold.
  static bool Decode(const uint8_t* data, size_t size, PrefsMap& out, std::string* error,
                     Checksum checksum = Checksum::Verify);

  // CRC-32 as zlib's crc32(): pass the previous result to continue a running checksum.
  static uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0);

  // Equality that compares floats by bits, so NaN payloads and -0.0 count.
  static bool SameContents(const PrefsMap& a, const PrefsMap& b);
};

}  // namespace rt
