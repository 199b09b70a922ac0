#pragma once
// Audio as state: clips, sources, one listener and the output clock. Nothing is heard; a test
// reads what plays, from when, and at what volume.
//
// The output clock (AudioSettings::dspTime) counts output samples. It runs on an injectable
// clock (the engine's clock unless one is set), so a test moves it with its manual clock or sets
// it outright; every start, stop and schedule of a source is a time on that clock.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/engine/clock.h"
#include "runtime/engine/component.h"
#include "runtime/math/animation_curve.h"
#include "runtime/math/math.h"

namespace rt {

class AudioClip final : public Object {
 public:
  // Silence of that many sample frames (channels interleaved); null with an error log on bad sizes.
  static AudioClip* Create(std::string_view name, int lengthSamples, int channels, int frequency, bool stream = false);
  // Bounds a clip must keep: at most 8 channels and about ten minutes of 8 channels at 192 kHz
  // in all (outside bytes must not exhaust memory).
  static constexpr int kMaxChannels = 8;
  static constexpr int64_t kMaxSampleValues = int64_t(600) * 192000 * 8;

  // PCM WAV (8/16/24/32-bit integer or 32-bit float); null with one error log for anything else,
  // naming the clip and what was found. With `whyFailed` the reason is handed back instead of logged.
  static AudioClip* FromWav(const std::vector<uint8_t>& bytes, std::string_view name = "");
  static AudioClip* FromWav(const uint8_t* data, size_t size, std::string_view name = "",
                            std::string* whyFailed = nullptr);
  // From interleaved float samples in [-1, 1].
  static AudioClip* FromSamples(std::string_view name, std::vector<float> samples, int channels, int frequency);

  // Seconds.
  float length() const { return frequency_ > 0 ? float(double(samples_) / frequency_) : 0.0f; }
  double lengthAsDouble() const { return frequency_ > 0 ? double(samples_) / frequency_ : 0.0; }
  int samples() const { return samples_; }
  int channels() const { return channels_; }
  int frequency() const { return frequency_; }
  // Interleaved samples from frame `offset`; false when out of range.
  bool GetData(std::vector<float>& out, int offsetSamples) const;
  bool SetData(const std::vector<float>& data, int offsetSamples);
  const std::vector<float>& data() const { return data_; }

 private:
  int samples_ = 0, channels_ = 1, frequency_ = 44100;
  std::vector<float> data_;
};

class AudioSettings {
 public:
  // Seconds of the output clock: whole output samples, never going back unless set.
  static double dspTime();
  // The clock the output follows (not owned); null follows the engine's clock. The output time
  // carries on from where it was when the clock changes.
  static void SetClock(Clock* clock);
  // Moves the output time on or sets it (tests and the host).
  static void AdvanceDspTime(double seconds);
  static void SetDspTime(double seconds);
  static int outputSampleRate();
  static void SetOutputSampleRate(int rate);
};

enum class AudioRolloffMode { Logarithmic = 0, Linear = 1, Custom = 2 };
enum class AudioSourceCurveType { CustomRolloff = 0, SpatialBlend = 1, ReverbZoneMix = 2, Spread = 3 };

class AudioListener final : public Behaviour {
 public:
  // Master volume and pause.
  static float volume();
  static void SetVolume(float v);
  static bool pause();
  static void SetPause(bool p);
  // The first enabled listener on an active object, or null.
  static AudioListener* current();
};

class AudioLowPassFilter final : public Behaviour {
 public:
  // Hz; used while the custom curve has no keys.
  float cutoffFrequency = 5000;
  float lowpassResonanceQ = 1;
  // Cutoff over the distance to the listener / the source's maximum distance, as a fraction of
  // 22 kHz; takes over from cutoffFrequency when it has keys.
  AnimationCurve customCutoffCurve;
  // The cutoff in force now (Hz).
  float EffectiveCutoffFrequency() const;
};

// One sound a source makes: its main clip or a one-shot.
struct AudioVoice {
  AudioClip* clip = nullptr;
  double startDsp = 0;    // output-clock time it starts (or started)
  double endDsp = 0;      // when it stops (infinity for a loop without scheduled end)
  double clipOffset = 0;  // clip seconds at startDsp
  float volume = 0;       // effective: source volume x one-shot scale x attenuation x listener
  bool oneShot = false;
};

class AudioSource final : public Behaviour {
 public:
  AudioClip* clip() const;
  void SetClip(AudioClip* c) { clip_ = c; }
  float volume() const { return volume_; }
  void SetVolume(float v) { volume_ = Math::Clamp01(v); }
  float pitch() const { return pitch_; }
  void SetPitch(float p) { pitch_ = p; }
  bool loop() const { return loop_; }
  void SetLoop(bool l) { loop_ = l; }
  bool mute() const { return mute_; }
  void SetMute(bool m) { mute_ = m; }
  bool playOnAwake() const { return playOnAwake_; }
  void SetPlayOnAwake(bool p) { playOnAwake_ = p; }
  int priority() const { return priority_; }
  void SetPriority(int p) { priority_ = Math::Clamp(p, 0, 256); }
  float spatialBlend() const { return spatialBlend_; }
  void SetSpatialBlend(float b) { spatialBlend_ = Math::Clamp01(b); }
  float minDistance() const { return minDistance_; }
  void SetMinDistance(float d) { minDistance_ = Math::Max(0.0f, d); }
  float maxDistance() const { return maxDistance_; }
  void SetMaxDistance(float d) { maxDistance_ = Math::Max(minDistance_, d); }
  AudioRolloffMode rolloffMode() const { return rolloff_; }
  void SetRolloffMode(AudioRolloffMode m) { rolloff_ = m; }
  float dopplerLevel() const { return doppler_; }
  void SetDopplerLevel(float d) { doppler_ = Math::Clamp(d, 0.0f, 5.0f); }
  float spread() const { return spread_; }
  void SetSpread(float s) { spread_ = s; }
  // Name of the mixer group the output goes to ("" = master).
  const std::string& outputAudioMixerGroup() const { return mixerGroup_; }
  void SetOutputAudioMixerGroup(std::string_view g) { mixerGroup_ = g; }
  void SetCustomCurve(AudioSourceCurveType type, const AnimationCurve& curve);
  AnimationCurve GetCustomCurve(AudioSourceCurveType type) const;

  // Playback position of the main clip in seconds (0 when stopped). Set while stopped, it is where
  // the next Play or PlayScheduled starts.
  float time() const;
  void SetTime(float seconds);
  // The main clip sounds now (between its start and end on the output clock), or a one-shot does.
  bool isPlaying() const;

  // Starts the clip now from the beginning (after `delaySeconds`).
  void Play();
  void PlayDelayed(float delaySeconds);
  // Starts the clip at output-clock time `dspTime` (past times start at once).
  void PlayScheduled(double dspTime);
  void SetScheduledStartTime(double dspTime);
  // Stops the main clip at output-clock time `dspTime` (also one scheduled but not started).
  void SetScheduledEndTime(double dspTime);
  void PlayOneShot(AudioClip* c, float volumeScale = 1);
  void Stop();
  void Pause();
  void UnPause();

  // What this source plays at the current output time (voices that have started and not ended),
  // and every voice including scheduled ones.
  std::vector<AudioVoice> activeVoices() const;
  std::vector<AudioVoice> voices() const;
  // Gain from the listener's distance, spatial blend and roll-off (1 without a listener).
  float Attenuation() const;
  // Distance to the current listener; negative without one.
  float DistanceToListener() const;

  void Awake() override;

 private:
  enum class State { Stopped, Playing, Paused };
  double MainEnd() const;
  struct OneShot {
    Ref<AudioClip> clip;
    double start;
    float scale;
  };
  Ref<AudioClip> clip_;
  float volume_ = 1, pitch_ = 1;
  bool loop_ = false, mute_ = false, playOnAwake_ = true;
  int priority_ = 128;
  float spatialBlend_ = 0, minDistance_ = 1, maxDistance_ = 500, doppler_ = 1, spread_ = 0;
  AudioRolloffMode rolloff_ = AudioRolloffMode::Logarithmic;
  std::string mixerGroup_;
  AnimationCurve rolloffCurve_ = AnimationCurve::Linear(0, 1, 1, 0);
  AnimationCurve blendCurve_;
  bool hasBlendCurve_ = false;
  AnimationCurve reverbCurve_, spreadCurve_;

  State state_ = State::Stopped;
  double startDsp_ = 0;      // when the main clip (re)starts
  double offset_ = 0;        // clip seconds at startDsp_ (or the paused position)
  double endDsp_ = 0;        // scheduled end; infinity when none
  double startOffset_ = -1;  // where the next start begins (clip seconds); -1: the beginning
  std::vector<OneShot> oneShots_;
};

}  // namespace rt
