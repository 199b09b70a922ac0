#pragma once
// Plays a gun's sound setting. An automatic gun starts each layer's loop at a random shot of the
// recording, scheduled on the audio output clock, and at the end of the burst switches the loop
// to a tail exactly on a shot boundary; a single-shot gun plays a tail per layer at once. Only
// the layers of the current environment sound. All layers follow one distance curve to the
// listener; the objects made for the sounds go when their sounds are over.
//
// Schedule times are seconds of rt::AudioSettings::dspTime(), never frame time, so a burst costs
// a few calls whatever its length and stays in time under frame drops.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "combat/audio/gun_sound_setting.h"
#include "runtime/engine/component.h"
#include "runtime/engine/coroutine.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/animation_curve.h"

namespace AimSound {

class GunSoundSource;

// One layer of a playing source: a hidden child object with the looping source, and the tail
// source on a child "end" while there is one.
class GunSoundSourceElement {
 public:
  GunSoundSourceElement(GunSoundSetting* soundSetting, int index, GunSoundSource* source);

  // The layer record, or null once the setting is gone.
  GunSoundSetting::GunSoundElement* setting() const;

  rt::Ref<GunSoundSetting> soundSetting;
  int index = 0;                     // of the layer in the setting
  GunSoundSource* source = nullptr;  // the owner, which owns this element
  rt::Ref<rt::GameObject> gameObject;
  rt::Ref<rt::AudioSource> loopAudioSource;
  rt::Ref<rt::AudioSource> endAudioSource;
  float _maxEndSoundDuration = 0;  // the longest end clip of the layer
  bool looping = false;            // the loop source is scheduled to play

  // Restarts the loop at `startTime` at a random shot of a random loop clip, fading the current
  // tail out over `interval`.
  void PlayLoopSound(double startTime, float interval);
  // The loop source ends at `switchTime`.
  void MakeLoopOver(double switchTime);
  // Fades out the current tail over 0.1 s and plays a new one now.
  void PlayOneShotSound();
  // A new object `name` under the layer object with a cloned source and a random clip of
  // `clips` (none, and no filter, for an empty list).
  rt::AudioSource* CreateAudioSourceObject(const GunSoundSetting::ClipArray& clips, const std::string& name);
  // The same source on the layer object itself.
  rt::AudioSource* CreateAudioSource(const GunSoundSetting::ClipArray& clips);

  // Layer volume x v on the loop and tail sources.
  void SetVolume(float v);
  void SetOutputAudioMixerGroup(const std::string& group);
  void SetPriority(int priority);
  void SetMaxDistance(float d);
  void SetMinDistance(float d);
  void UpdateAudioSource();
  void UpdateAudioVolume();
  void UpdateLowPassFilter();
  void StopEnd();
  void Destroy();

 private:
  void AddFilter(rt::GameObject* go, const GunSoundSetting::GunSoundElement& layer);
  rt::AudioSource* CreateAudioSourceOn(rt::GameObject* go, const GunSoundSetting::ClipArray& clips);
  template <class F>
  void ForBothSources(F&& f);
};

class GunSoundSource : public rt::ScriptBehaviour {
 public:
  rt::Ref<GunSoundSetting> setting;
  rt::Ref<GunSoundSetting> lastSetting;  // the setting the layers were built for
  int shot = 0;                          // shots of Play(); 0 or less: until Stop()
  float _volume = 1, _reverbVolume = 1;
  rt::AnimationCurve rolloff = rt::AnimationCurve::Linear(0, 1, 1, 0);  // over distance / maxDistance
  EnvironmentType _environmentType = EnvironmentType::outdoor;
  int _priority = 128;
  float _maxDistance = 500;
  std::string _outputAudioMixerGroup;  // "" for none
  bool playOnAwake = false;
  bool destroyAfterStop = false;  // the whole object goes once the sound is over
  float _maxEndSoundDuration = 0;
  bool _needStop = false;  // an endless burst waits for Stop()
  std::vector<std::unique_ptr<GunSoundSourceElement>> elements;
  float lastElementVolume = 1;
  float lastDistanceFromListener = 0;
  uint64_t lastEnvironmentMask = 0;
  double startTime = 0, switchTime = 0;  // output-clock seconds
  static inline rt::Ref<rt::AudioListener> _audioListener;

  const std::string& outputAudioMixerGroup() const { return _outputAudioMixerGroup; }
  void SetOutputAudioMixerGroup(const std::string& group);
  int priority() const { return _priority; }
  void SetPriority(int p);
  float maxDistance() const { return _maxDistance; }
  void SetMaxDistance(float d);
  float volume() const { return _volume; }
  void SetVolume(float v);  // clamped to [0, 1]
  float reverbVolume() const { return _reverbVolume; }
  void SetReverbVolume(float v);  // clamped to [0, 1]
  EnvironmentType environmentType() const { return _environmentType; }
  void SetEnvironmentType(EnvironmentType t) { _environmentType = t; }  // takes effect at the next Play
  float maxEndSoundDuration() const { return _maxEndSoundDuration; }
  float shotLoopInterval() const;
  bool needStop() const { return _needStop; }
  bool needDestroy() const { return destroyAfterStop; }
  rt::AudioListener* audioListener() const { return _audioListener.get(); }

  void Play() { Play(shot); }
  // Fires `shot` shots, or until Stop() for 0 or less; ignored while an endless burst runs.
  void Play(int shot);
  // Ends an endless burst on the next shot boundary; nothing otherwise.
  void Stop();
  // Rebuilds the layers for `s` (none: no layers).
  void SetSetting(GunSoundSetting* s);

  // Authoring.
  rt::AudioSource* _UpdateElementAudioSource(int index);
  void _UpdateElementAudioVolume(int index);
  void _UpdateElementLowpassFilter(int index);
  void _Clear();
  rt::Routine _DestroyInTime(rt::Ref<rt::GameObject> obj, float time);
  void _DestroyAudioSourceObject(rt::GameObject* obj, float time);
  void _FadeOutAndDestroyObject(rt::AudioSource* src, float time);
  rt::Routine _FadeOut(rt::Ref<rt::AudioSource> src, float time, bool destroy);

  // Switches one layer from its loop to a tail at `switchTime`.
  void MakeLoopEndSwitch(GunSoundSourceElement& element, double switchTime);
  // A new audio source on `go` with the layer's settings and the source's own.
  rt::AudioSource* CloneAudioSource(GunSoundSetting::GunSoundElement& layer, rt::GameObject* go);
  // Layer volume x `volume`, custom roll-off and blend curves; the layer's curves are closed in
  // place first.
  static void ParseAudioSource(GunSoundSetting::GunSoundElement& layer, rt::AudioSource* src, float volume);
  // Flattens the curve from its last key to 1 (no change past 1, none on a repeat).
  static void AddCurveEnd(rt::AnimationCurve& curve);
  // The distance to the listener and the layer volumes from it.
  void UpdateDistanceVolume();

  void Awake() override;
  void Update() override;

 private:
  bool TakesPart(size_t index, uint64_t mask) const { return (mask >> (index % 64)) & 1; }
  // Layer volumes from the last known distance.
  void ApplyElementVolumes();
  float ElementVolume(const GunSoundSourceElement& e) const;
};

}  // namespace AimSound
