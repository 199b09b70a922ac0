// Loader of the audio asset kind: WAV clips.
#include "runtime/assets/asset_kinds.h"
#include "runtime/audio/audio.h"

namespace rt {
namespace {
const bool kRegistered = [] {
  AssetKinds::RegisterLoader("audio", [](const AssetLoadContext& ctx) -> Object* {
    std::string name = ctx.entry.path.substr(ctx.entry.path.rfind('/') + 1);
    if (auto dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
    // A bad file is reported by the decoder.
    return AudioClip::FromWav(ctx.bytes.data(), ctx.bytes.size(), name);
  });
  return true;
}();
}  // namespace
}  // namespace rt
