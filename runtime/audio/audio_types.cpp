// Reflection of the audio components, so templates and the inspector can carry them.
#include "runtime/audio/audio.h"
#include "runtime/engine/type_registry.h"

RT_TYPE(rt::AudioClip, rt::Object) { t.NoFactory(); }

RT_TYPE(rt::AudioRolloffMode) {
  using M = rt::AudioRolloffMode;
  RT_ENUM_VALUES(t, M, Logarithmic, Linear, Custom);
}

RT_TYPE(rt::AudioListener, rt::Behaviour) {}

RT_TYPE(rt::AudioSource, rt::Behaviour) {
  using S = rt::AudioSource;
  t.Property("clip", &S::clip, &S::SetClip).Serialized();
  t.Property("volume", &S::volume, &S::SetVolume).Serialized();
  t.Property("pitch", &S::pitch, &S::SetPitch).Serialized();
  t.Property("loop", &S::loop, &S::SetLoop).Serialized();
  t.Property("mute", &S::mute, &S::SetMute).Serialized();
  t.Property("playOnAwake", &S::playOnAwake, &S::SetPlayOnAwake).Serialized();
  t.Property("priority", &S::priority, &S::SetPriority).Serialized();
  t.Property("spatialBlend", &S::spatialBlend, &S::SetSpatialBlend).Serialized();
  // Before the maximum, which is kept at or above it.
  t.Property("minDistance", &S::minDistance, &S::SetMinDistance).Serialized();
  // The setter compares with the minimum of that moment, and SetMinDistance never lifts the
  // maximum. For 10 and 3, minimum first gives a maximum of 10; the other order would leave it at
  // 3.
  t.Property("maxDistance", &S::maxDistance, &S::SetMaxDistance).Serialized();
  t.Property("rolloffMode", &S::rolloffMode, &S::SetRolloffMode).Serialized();
  t.Property("dopplerLevel", &S::dopplerLevel, &S::SetDopplerLevel).Serialized();
  t.Property("spread", &S::spread, &S::SetSpread).Serialized();
  // The setter takes a string_view while the getter returns a const std::string&, so the lambda
  // gives both the same value type.
  t.Property("outputAudioMixerGroup", &S::outputAudioMixerGroup, [](S& s, const std::string& g) {
     s.SetOutputAudioMixerGroup(g);
   }).Serialized();
  // Playback state is not marked Serialized, unlike the settings above; isPlaying has no setter
  // because it follows from the output clock.
  t.Property("isPlaying", &S::isPlaying);
  t.Property("time", &S::time, &S::SetTime);
  t.Method("Play", &S::Play);
  t.Method("Stop", &S::Stop);
  t.Method("Pause", &S::Pause);
  t.Method("UnPause", &S::UnPause);
}

RT_TYPE(rt::AudioLowPassFilter, rt::Behaviour) {
  // Plain members without setters: what is written is stored as it is, with no clamp.
  t.Field("cutoffFrequency", &rt::AudioLowPassFilter::cutoffFrequency);
  t.Field("lowpassResonanceQ", &rt::AudioLowPassFilter::lowpassResonanceQ);
  t.Field("customCutoffCurve", &rt::AudioLowPassFilter::customCutoffCurve);
}
