// Image bytes from bundles and cached files: decoding must fail cleanly, never read out of bounds.
#include <cstddef>
#include <cstdint>

#include "runtime/engine/log.h"
#include "runtime/engine/object.h"
#include "runtime/render/texture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    rt::Debug::SetConsoleOutput(false);
    return true;
  }();
  (void)quiet;
  auto* t = rt::Object::New<rt::Texture2D>(2, 2);
  if (t->LoadImage(data, size)) {
    // A decoded image must round-trip through the encoder.
    auto png = t->EncodeToPNG();
    if (png.empty()) __builtin_trap();
  }
  rt::Object::DestroyImmediate(t);
  rt::ObjectDB::FlushGraveyard();
  return 0;
}
