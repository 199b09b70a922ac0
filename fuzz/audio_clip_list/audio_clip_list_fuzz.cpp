// Packed clip lists are outside bytes: reading must refuse bad ones whole, never read out of
// bounds and never loop forever; a list that loads holds consistent clips.
#include <cstddef>
#include <cstdint>

#include "combat/audio/audio_clip_list.h"
#include "runtime/audio/audio.h"
#include "runtime/engine/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    rt::Debug::SetConsoleOutput(false);
    return true;
  }();
  (void)quiet;
  auto* list = rt::DataAsset::CreateInstance<AudioClipList>();
  if (list->Load(data, size)) {
    size_t values = 0;
    for (const auto& ref : list->audioClips) {
      rt::AudioClip* c = ref.get();
      if (!c || size_t(c->samples()) * size_t(c->channels()) != c->data().size()) __builtin_trap();
      values += c->data().size();
      rt::Object::DestroyImmediate(c);
    }
    // 16-bit samples are the densest: no clip holds more values than the bytes allow.
    if (values > size / 2) __builtin_trap();
  }
  rt::Object::DestroyImmediate(list);
  rt::ObjectDB::FlushGraveyard();
  return 0;
}
