// Reflection of the audio components, so templates and the inspector can carry them.
#include "runtime/audio/audio.h"
#include "runtime/engine/type_registry.h"

RT_TYPE(rt::AudioClip, rt::Object) { t.NoFactory(); }

RT_TYPE(rt::AudioRolloffMode) {
  using M = rt::AudioRolloffMode;
  t.Value("Logarithmic", M::Logarithmic).Value("Linear", M::Linear).Value("Custom", M::Custom);
}

RT_TYPE(rt::AudioListener, rt::Behaviour) {}

RT_TYPE(rt::AudioSource, rt::Behaviour) {
  using S = rt::AudioSource;
  t.Property("clip", &S::clip, &S::SetClip).SerializeField();
  t.Property("volume", &S::volume, &S::SetVolume).SerializeField();
  t.Property("pitch", &S::pitch, &S::SetPitch).SerializeField();
  t.Property("loop", &S::loop, &S::SetLoop).SerializeField();
  t.Property("mute", &S::mute, &S::SetMute).SerializeField();
  t.Property("playOnAwake", &S::playOnAwake, &S::SetPlayOnAwake).SerializeField();
  t.Property("priority", &S::priority, &S::SetPriority).SerializeField();
  t.Property("spatialBlend", &S::spatialBlend, &S::SetSpatialBlend).SerializeField();
  // Before the maximum, which is kept at or above it.
  t.Property("minDistance", &S::minDistance, &S::SetMinDistance).SerializeField();
  t.Property("maxDistance", &S::maxDistance, &S::SetMaxDistance).SerializeField();
  t.Property("rolloffMode", &S::rolloffMode, &S::SetRolloffMode).SerializeField();
  t.Property("dopplerLevel", &S::dopplerLevel, &S::SetDopplerLevel).SerializeField();
  t.Property("spread", &S::spread, &S::SetSpread).SerializeField();
  t.Property("outputAudioMixerGroup", &S::outputAudioMixerGroup,
             [](S& s, const std::string& g) { s.SetOutputAudioMixerGroup(g); })
      .SerializeField();
  t.Property("isPlaying", &S::isPlaying);
  t.Property("time", &S::time, &S::SetTime);
  t.Method("Play", &S::Play);
  t.Method("Stop", &S::Stop);
  t.Method("Pause", &S::Pause);
  t.Method("UnPause", &S::UnPause);
}

RT_TYPE(rt::AudioLowPassFilter, rt::Behaviour) {
  t.Field("cutoffFrequency", &rt::AudioLowPassFilter::cutoffFrequency);
  t.Field("lowpassResonanceQ", &rt::AudioLowPassFilter::lowpassResonanceQ);
  t.Field("customCutoffCurve", &rt::AudioLowPassFilter::customCutoffCurve);
}
