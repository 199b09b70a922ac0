/*
 * Fills each layer's run-time clips from the authored ones or from a packed list, and looks up the
 * layer mask of an environment.
 */
#include "combat/audio/gun_sound_setting.h"

#include "combat/audio/audio_clip_list.h"
#include "runtime/audio/audio.h"

namespace AimSound {

namespace {

// Slots keep the order of the ids: with ids {2, -1} and three clips, slot 0 gets the third clip
// and slot 1 stays empty.
GunSoundSetting::ClipArray ClipsById(const AudioClipList* list, std::span<const int> ids) {
  GunSoundSetting::ClipArray out(ids.size());
  if (!list) return out;
  for (size_t i = 0; i < ids.size(); ++i)
    if (ids[i] >= 0 && size_t(ids[i]) < list->audioClips.size()) out[i] = list->audioClips[size_t(ids[i])];
  return out;
}

}  // namespace

void GunSoundSetting::GunSoundElement::GetEditorClips() {
  loopClips = loopEditorClips;
  endClips = endEditorClips;
}

void GunSoundSetting::GunSoundElement::Load(const AudioClipList* list) {
  loopClips = ClipsById(list, loopClipIDs);
  endClips = ClipsById(list, endClipIDs);
}

uint64_t GunSoundSetting::GetEnvironmentMask(EnvironmentType type) const {
  size_t i = size_t(type);
  if (i < environments.size()) return environments[i];
  // With no masks at all the result is 0, which selects no layer.
  return environments.empty() ? 0 : environments[0];
}

void GunSoundSetting::GetEditorClips() {
  for (auto& s : sounds) s.GetEditorClips();
}

}  // namespace AimSound
