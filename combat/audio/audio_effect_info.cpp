/*
 * Keeps the table from event numbers to sounds. Registration splits the clip names and stores a
 * fresh entry, and Find hands out shared ownership, so an entry a caller holds outlives its
 * replacement or a clear.
 */
#include "combat/audio/audio_effect_info.h"

#include "runtime/engine/statics.h"

RT_STATIC_RESET(AudioEffectInfo, { AudioEffectInfo::audioDict.reset(); });

namespace {

// Every ';' splits, so "a;;b" gives "a", "" and "b", and "a;" gives "a" and "".
std::vector<std::string> SplitNames(const std::string& s) {
  std::vector<std::string> out;
  size_t from = 0;
  for (size_t at; (at = s.find(';', from)) != std::string::npos; from = at + 1)
    out.push_back(s.substr(from, at - from));
  // The piece after the last ';' is added even when empty, so the result has at least one entry.
  out.push_back(s.substr(from));
  return out;
}

}  // namespace

void AudioEffectInfo::RegisterAudioInfo(int audioEventInt, const std::string& path, const std::string& name,
                                        int inQueue, float delay) {
  // The table is made before the arguments are checked, so even a refused registration leaves an
  // empty table instead of null.
  if (!audioDict) audioDict = std::make_unique<Table>();
  if (audioEventInt <= 0 || path.empty() || name.empty()) return;
  auto info = std::make_shared<AudioEffectInfo>();
  info->audioPath = path;
  info->audioNames = SplitNames(name);
  info->playInQueue = inQueue == 1;
  info->delayTime = delay;
  (*audioDict)[AudioEvents(audioEventInt)] = std::move(info);
}

void AudioEffectInfo::ClearAudioInfos() {
  if (audioDict) audioDict->clear();
}

std::shared_ptr<AudioEffectInfo> AudioEffectInfo::Find(AudioEvents e) {
  if (!audioDict) return nullptr;
  auto it = audioDict->find(e);
  return it == audioDict->end() ? nullptr : it->second;
}
