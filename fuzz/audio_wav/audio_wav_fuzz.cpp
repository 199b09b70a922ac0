// WAV bytes from bundles: decoding must fail cleanly and never read out of bounds.
#include <cstddef>
#include <cstdint>

#include "runtime/audio/audio.h"
#include "runtime/engine/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    rt::Debug::SetConsoleOutput(false);
    return true;
  }();
  (void)quiet;
  if (rt::AudioClip* c = rt::AudioClip::FromWav(data, size)) {
    if (size_t(c->samples()) * size_t(c->channels()) != c->data().size()) __builtin_trap();
    rt::Object::DestroyImmediate(c);
  }
  rt::ObjectDB::FlushGraveyard();
  return 0;
}
