#pragma once
// How a gun sounds: layers of loop clips (continuous fire recorded at shotLoopInterval) and end
// clips (the tail after the last shot), each with its volume, distance curves and low-pass
// filter, and per environment a bit mask of the layers that sound there.
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/engine/block_list.h"
#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/animation_curve.h"

class AudioClipList;

namespace AimSound {

enum class EnvironmentType : int { outdoor = 0, indoor = 1 };

class GunSoundSetting : public rt::ScriptBehaviour {
 public:
  using ClipArray = rt::BlockList<rt::Ref<rt::AudioClip>>;

  // One layer; its index in `sounds` is its bit in the masks (modulo 64).
  struct GunSoundElement {
    std::string name = "new";                   // the name of the layer's child object
    ClipArray loopEditorClips, endEditorClips;  // as authored
    ClipArray loopClips, endClips;              // used at run time
    // Indexes into a packed clip list; a negative index (or one past the list) leaves its slot empty.
    rt::BlockList<int> loopClipIDs, endClipIDs;
    bool useLowPassFilter = false;
    float lowpassResonanceQ = 1;
    rt::AnimationCurve lowPassFilterCurve = rt::AnimationCurve::Linear(0, 1, 1, 1);  // over normalised distance
    bool isReverb = false;  // also scaled by the source's reverb volume
    float volume = 1;       // the layer's own factor
    rt::AnimationCurve volumeCurve = rt::AnimationCurve::Linear(0, 1, 1, 0);        // custom roll-off
    rt::AnimationCurve spatialBlendCurve = rt::AnimationCurve::Linear(0, 0, 1, 1);  // 2D to 3D over distance

    // The run-time clips become the authored ones.
    void GetEditorClips();
    // The run-time clips come from a packed list by their indexes.
    void Load(const AudioClipList* list);
  };

  float shotLoopInterval = 0;  // seconds between two shots of the loop clips; 0: a single-shot gun
  bool needRepack = false;     // authoring flag
  rt::BlockList<GunSoundElement> sounds;
  rt::BlockList<uint64_t> environments = {0, 0};  // index: EnvironmentType

  bool isOneShot() const { return shotLoopInterval == 0; }
  // The mask of an environment; the first mask for an index outside the array.
  uint64_t GetEnvironmentMask(EnvironmentType type) const;
  void GetEditorClips();
  void InitCheck() { GetEditorClips(); }
  void _Load() { GetEditorClips(); }
};

}  // namespace AimSound
