// Loader of the audio asset kind: WAV clips.
#include "runtime/assets/asset_kinds.h"
#include "runtime/audio/audio.h"
#include "runtime/engine/log.h"

namespace rt {
namespace {
const bool kRegistered = [] {
  AssetKinds::RegisterLoader("audio", [](const AssetLoadContext& ctx) -> Object* {
    std::string name = ctx.entry.path.substr(ctx.entry.path.rfind('/') + 1);
    if (auto dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
    AudioClip* clip = AudioClip::FromWav(ctx.bytes.data(), ctx.bytes.size(), name);
    if (!clip) Debug::LogErrorFormat("Cannot load audio clip '{}' from {}: not a WAV file", ctx.entry.path, ctx.source);
    return clip;
  });
  return true;
}();
}  // namespace
}  // namespace rt
