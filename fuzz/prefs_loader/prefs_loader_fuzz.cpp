// Feeds arbitrary bytes to the preference file decoder; whatever it accepts must survive an
// encode/decode round trip unchanged, and re-encoding must be stable.
#include <cstddef>
#include <cstdint>

#include "runtime/prefs/prefs_file.h"

namespace {

void Check(const uint8_t* data, size_t size, rt::PrefsFile::Checksum mode) {
  rt::PrefsMap first;
  std::string error;
  if (!rt::PrefsFile::Decode(data, size, first, &error, mode)) {
    if (!first.empty() || error.empty()) __builtin_trap();
    return;
  }
  const auto encoded = rt::PrefsFile::Encode(first);
  rt::PrefsMap second;
  if (!rt::PrefsFile::Decode(encoded.data(), encoded.size(), second, &error)) __builtin_trap();
  if (!rt::PrefsFile::SameContents(first, second)) __builtin_trap();
  if (rt::PrefsFile::Encode(second) != encoded) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Check(data, size, rt::PrefsFile::Checksum::Verify);
  // Also past the checksum, so mutations reach the entry parser.
  Check(data, size, rt::PrefsFile::Checksum::Ignore);
  return 0;
}
