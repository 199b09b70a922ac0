// Loader of the audio asset kind: WAV clips.
#include "runtime/assets/asset_kinds.h"
#include "runtime/audio/audio.h"
#include "runtime/engine/log.h"

namespace rt {
namespace {
const bool kRegistered = [] {
  AssetKinds::RegisterLoader("audio", [](const AssetLoadContext& ctx) -> Object* {
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is kept;
    // "sfx/hit.v2.wav" becomes "hit.v2".
    std::string name = ctx.entry.path.substr(ctx.entry.path.rfind('/') + 1);
    if (auto dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
    std::string why;
    // Passing `why` keeps FromWav from logging, so a failure gives one error, with path and
    // source.
    AudioClip* clip = AudioClip::FromWav(ctx.bytes.data(), ctx.bytes.size(), name, &why);
    if (!clip) Debug::LogError(fmt::format("Cannot load audio clip '{}' from {}: {}", ctx.entry.path, ctx.source, why));
    return clip;
  });
  return true;
}();
}  // namespace
}  // namespace rt
