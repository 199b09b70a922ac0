/*
 * Holds sample data and works out what should sound at a given output time; it mixes nothing
 * itself. Output time is a sample count derived from a clock, and sources store their start and
 * end on that time line instead of being advanced step by step. The play calls set state, start,
 * offset and end, voices() turns these into intervals with a gain, and activeVoices() keeps the
 * intervals that contain the present moment. One-shots sit in a list beside the main clip, and
 * Pause does not touch them. Clock, rate and listener settings are shared through one state
 * object.
 */
#include "runtime/audio/audio.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/time.h"

namespace rt {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int64_t kMaxSampleValues = AudioClip::kMaxSampleValues;

// The output time is anchorSamples plus what the clock has run since anchorTicks. lastSamples
// remembers the latest result, so that a change of clock can carry on from it.
struct AudioState {
  Clock* clock = nullptr;             // null: the engine's clock
  const Clock* anchoredTo = nullptr;  // the clock `anchorTicks` was read from
  int64_t anchorTicks = 0;
  int64_t anchorSamples = 0;  // output samples at anchorTicks
  int64_t lastSamples = 0;
  int rate = 48000;
  float listenerVolume = 1;
  bool paused = false;
};
AudioState& A() {
  static AudioState s;
  return s;
}

uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// The WAV format tags worth naming when refused.
const char* WavFormatName(int tag) {
  switch (tag) {
    case 1:
      return "PCM";
    case 2:
      return "ADPCM";
    case 3:
      return "IEEE float";
    case 6:
      return "A-law";
    case 7:
      return "mu-law";
    case 0x11:
      return "IMA ADPCM";
    case 0x55:
      return "MP3";
    default:
      return "unknown";
  }
}

// Why a clip of these sizes cannot be made, or empty.
std::string ClipSizeProblem(int64_t lengthSamples, int64_t channels, int64_t frequency) {
  if (channels <= 0 || channels > AudioClip::kMaxChannels)
    return fmt::format("{} channels (1 to {} are supported)", channels, AudioClip::kMaxChannels);
  if (frequency <= 0) return fmt::format("a frequency of {} Hz (it must be positive)", frequency);
  if (lengthSamples < 0) return fmt::format("a length of {} samples (it must not be negative)", lengthSamples);
  // The channel count is already bounded here, so a length that fits an int cannot overflow the
  // 64-bit product.
  if (lengthSamples * channels > kMaxSampleValues)
    return fmt::format(
        "{} samples of {} channels, over the limit of {} sample values (ten minutes of {} channels at "
        "192 kHz)",
        lengthSamples, channels, kMaxSampleValues, AudioClip::kMaxChannels);
  return {};
}

}  // namespace

RT_STATIC_RESET_ORDERED(Audio, -10, { A() = AudioState(); });

// Clips

AudioClip* AudioClip::Create(std::string_view name, int lengthSamples, int channels, int frequency, bool) {
  if (std::string why = ClipSizeProblem(lengthSamples, channels, frequency); !why.empty()) {
    Debug::LogError(fmt::format("AudioClip.Create '{}': {}", name, why));
    return nullptr;
  }
  auto* c = Object::New<AudioClip>();
  c->SetName(name);
  c->samples_ = lengthSamples;
  c->channels_ = channels;
  c->frequency_ = frequency;
  // Values are interleaved, one per channel for each sample, and start as silence.
  c->data_.assign(size_t(lengthSamples) * size_t(channels), 0.0f);
  return c;
}

AudioClip* AudioClip::FromSamples(std::string_view name, std::vector<float> samples, int channels, int frequency) {
  if (channels <= 0 || samples.size() % size_t(channels) != 0) {
    Debug::LogError("AudioClip.FromSamples: the sample count must be a multiple of the channel count");
    return nullptr;
  }
  // The length is counted per channel: 6 values in 2 channels make 3 samples. Create applies the
  // size limits and logs its own error, and the caller's values then replace the silence it made.
  AudioClip* c = Create(name, int(samples.size() / size_t(channels)), channels, frequency);
  if (c) c->data_ = std::move(samples);
  return c;
}

AudioClip* AudioClip::FromWav(const std::vector<uint8_t>& bytes, std::string_view name) {
  return FromWav(bytes.data(), bytes.size(), name);
}

// Walks the chunks first and converts afterwards, so format and data may come in either order; if
// a kind is repeated, the last one counts. With `whyFailed` the reason goes there and is not
// logged, otherwise it is logged.
AudioClip* AudioClip::FromWav(const uint8_t* d, size_t n, std::string_view name, std::string* whyFailed) {
  auto WavFail = [&](std::string why) -> AudioClip* {
    if (whyFailed)
      *whyFailed = std::move(why);
    else
      Debug::LogError(fmt::format("AudioClip '{}': cannot read WAV data: {}", name, why));
    return nullptr;
  };
  if (!d || n < 12 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WAVE", 4) != 0)
    return WavFail("not a RIFF/WAVE file");
  int format = 0, channels = 0, rate = 0, bits = 0;
  bool haveFormat = false;
  const uint8_t* pcm = nullptr;
  size_t pcmSize = 0;
  size_t pos = 12;
  while (pos + 8 <= n) {
    uint32_t size = Le32(d + pos + 4);
    const uint8_t* body = d + pos + 8;
    size_t avail = n - pos - 8;
    if (std::memcmp(d + pos, "fmt ", 4) == 0) {
      if (size < 16 || size > avail)
        return WavFail(
            fmt::format("the format chunk is {} bytes with {} left in the file (16 or more are needed)", size, avail));
      haveFormat = true;
      format = Le16(body);
      channels = Le16(body + 2);
      rate = int(Le32(body + 4));
      bits = Le16(body + 14);
      if (format == 0xFFFE && size >= 26) format = Le16(body + 24);  // extensible: the sub-format
    } else if (std::memcmp(d + pos, "data", 4) == 0) {
      pcm = body;
      pcmSize = std::min<size_t>(size, avail);  // tolerate a data size past the end, as writers truncate
    }
    // A chunk that claims more than is left ends the walk, since stepping over it would put `pos`
    // past the end and make the next `avail` wrap around.
    if (size > avail) break;
    // Chunks are padded to an even length: after a 5-byte body the step is 8 + 5 + 1 = 14.
    pos += 8 + size + (size & 1);
  }
  if (!haveFormat) return WavFail("no format chunk");
  if (!pcm) return WavFail("no data chunk");
  bool isFloat = format == 3;
  if (!((format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) || (isFloat && bits == 32)))
    return WavFail(
        fmt::format("unsupported sample format: {} (format tag {}) at {} bits; PCM of 8, 16, 24 or 32 "
                    "bits and 32-bit float are read",
                    WavFormatName(format), format, bits));
  // Asked with a length of 0 first, because the channel count is a divisor below and must be known
  // to be positive.
  if (std::string why = ClipSizeProblem(0, channels, rate); !why.empty()) return WavFail(why);
  size_t bytesPer = size_t(bits / 8);
  // An incomplete last sample is dropped: 10 bytes of 16-bit stereo give 10 / 4 = 2 samples.
  size_t frames = pcmSize / (bytesPer * size_t(channels));
  if (frames > size_t(std::numeric_limits<int>::max())) frames = size_t(std::numeric_limits<int>::max());
  // Checked again before Create, which would log the problem itself instead of passing it to
  // `whyFailed`.
  if (std::string why = ClipSizeProblem(int64_t(frames), channels, rate); !why.empty()) return WavFail(why);
  AudioClip* c = Create(name, int(frames), channels, rate);
  if (!c) return nullptr;
  for (size_t i = 0; i < frames * size_t(channels); ++i) {
    const uint8_t* s = pcm + i * bytesPer;
    float v;
    switch (bits) {
      case 8:
        // 8-bit samples are unsigned with silence at 128, so 0 becomes -1 and 255 about 0.992.
        v = (float(s[0]) - 128.0f) / 128.0f;
        break;
      case 16:
        v = float(int16_t(Le16(s))) / 32768.0f;
        break;
      case 24:
        // The three bytes fill the top of a 32-bit word, and the shift back down carries the sign
        // along: bytes 00 00 80 give -8388608, which scales to -1.
        v = float(int32_t(uint32_t(s[0]) << 8 | uint32_t(s[1]) << 16 | uint32_t(s[2]) << 24) >> 8) / 8388608.0f;
        break;
      default: {
        uint32_t u = Le32(s);
        if (isFloat)
          std::memcpy(&v, &u, 4);
        else
          v = float(double(int32_t(u)) / 2147483648.0);
      }
    }
    c->data_[i] = std::isfinite(v) ? v : 0.0f;
  }
  return c;
}

// `offset` counts samples per channel, so 3 in a stereo clip starts at value 6. The size of `out`
// says how much is wanted; what lies past the clip's end keeps its old contents. An offset equal
// to the length copies nothing and still succeeds.
bool AudioClip::GetData(std::vector<float>& out, int offset) const {
  if (offset < 0 || offset > samples_) return false;
  size_t from = size_t(offset) * channels_;
  size_t count = std::min(out.size(), data_.size() - from);
  std::copy(data_.begin() + std::ptrdiff_t(from), data_.begin() + std::ptrdiff_t(from + count), out.begin());
  return true;
}

// Uses the same offset as GetData. Values that would run past the end are dropped, so the clip
// keeps its length.
bool AudioClip::SetData(const std::vector<float>& in, int offset) {
  if (offset < 0 || offset > samples_) return false;
  size_t from = size_t(offset) * channels_;
  size_t count = std::min(in.size(), data_.size() - from);
  std::copy(in.begin(), in.begin() + std::ptrdiff_t(count), data_.begin() + std::ptrdiff_t(from));
  return true;
}

// Clock

namespace {

// Output samples now: whole samples of the followed clock since the anchor. A change of clock
// re-anchors where the output stood, so the output time never jumps.
int64_t NowSamples() {
  AudioState& s = A();
  Clock& c = s.clock ? *s.clock : Time::clock();
  int64_t now = c.NowTicks();
  if (&c != s.anchoredTo) {
    s.anchoredTo = &c;
    s.anchorTicks = now;
    s.anchorSamples = s.lastSamples;
  }
  // A clock that reads earlier than the anchor counts as no time passed.
  int64_t t = std::max<int64_t>(0, now - s.anchorTicks);
  // Whole seconds apart so long runs do not overflow.
  int64_t samples = t / kTicksPerSecond * s.rate + t % kTicksPerSecond * s.rate / kTicksPerSecond;
  // For 2.5 s at 48000 Hz the sum is 96000 + 24000 = 120000 samples past the anchor.
  s.lastSamples = s.anchorSamples + samples;
  return s.lastSamples;
}

// Shifts the anchor's sample count by the difference and leaves its ticks alone, so time runs on
// from the new value: from 1000 to 5000, anchorSamples grows by 4000. lastSamples has to follow,
// or a clock change noticed at the next reading would resume from the old time.
void SetNowSamples(int64_t samples) {
  int64_t now = NowSamples();
  A().anchorSamples += std::max<int64_t>(0, samples) - now;
  A().lastSamples = std::max<int64_t>(0, samples);
}

}  // namespace

double AudioSettings::dspTime() { return double(NowSamples()) / A().rate; }
void AudioSettings::SetClock(Clock* clock) {
  NowSamples();  // settle the output time on the old clock first
  A().clock = clock;
}
void AudioSettings::AdvanceDspTime(double s) {
  if (s > 0) SetNowSamples(NowSamples() + int64_t(std::llround(s * A().rate)));
}
void AudioSettings::SetDspTime(double s) { SetNowSamples(int64_t(std::llround(std::max(0.0, s) * A().rate))); }
int AudioSettings::outputSampleRate() { return A().rate; }
void AudioSettings::SetOutputSampleRate(int rate) {
  if (rate <= 0) return;
  // Taken in seconds before the rate changes, because a sample count means another time at another
  // rate: 96000 samples at 48000 Hz are 2 s, which are 88200 samples at 44100 Hz.
  double now = dspTime();
  A().rate = rate;
  A().anchoredTo = nullptr;  // re-anchor at the new rate
  A().lastSamples = 0;
  SetDspTime(now);
}

// Listener

float AudioListener::volume() { return A().listenerVolume; }
void AudioListener::SetVolume(float v) { A().listenerVolume = Math::Clamp01(v); }
bool AudioListener::pause() { return A().paused; }
void AudioListener::SetPause(bool p) { A().paused = p; }
AudioListener* AudioListener::current() {
  for (AudioListener* l : FindObjectsOfType<AudioListener>())
    if (l->isActiveAndEnabled()) return l;
  return nullptr;
}

float AudioLowPassFilter::EffectiveCutoffFrequency() const {
  if (customCutoffCurve.length() == 0) return cutoffFrequency;
  const AudioSource* src = GetComponent<AudioSource>();
  float d = src ? src->DistanceToListener() : -1;
  // A negative distance means there is no source or no listener. Testing it first also keeps a
  // null `src` from being read.
  float x = (d < 0 || src->maxDistance() <= 0) ? 0.0f : Math::Clamp01(d / src->maxDistance());
  return Math::Clamp01(customCutoffCurve.Evaluate(x)) * 22000.0f;
}

// Source

AudioClip* AudioSource::clip() const { return clip_.get(); }

void AudioSource::Awake() {
  if (playOnAwake_ && clip_) Play();
}

void AudioSource::SetCustomCurve(AudioSourceCurveType type, const AnimationCurve& c) {
  switch (type) {
    case AudioSourceCurveType::CustomRolloff:
      rolloffCurve_ = c;
      break;
    case AudioSourceCurveType::SpatialBlend:
      blendCurve_ = c;
      // This flag, not the curve's contents, decides whether the curve takes the place of
      // spatialBlend_.
      hasBlendCurve_ = true;
      break;
    case AudioSourceCurveType::ReverbZoneMix:
      reverbCurve_ = c;
      break;
    case AudioSourceCurveType::Spread:
      spreadCurve_ = c;
      break;
  }
}

AnimationCurve AudioSource::GetCustomCurve(AudioSourceCurveType type) const {
  switch (type) {
    case AudioSourceCurveType::CustomRolloff:
      return rolloffCurve_;
    case AudioSourceCurveType::SpatialBlend:
      return hasBlendCurve_ ? blendCurve_ : AnimationCurve::Constant(0, 1, spatialBlend_);
    case AudioSourceCurveType::ReverbZoneMix:
      return reverbCurve_;
    case AudioSourceCurveType::Spread:
      return spreadCurve_;
  }
  return {};
}

// The main clip ends at its scheduled end or when its samples run out, whichever is first. With 10
// s of clip, offset 4 and pitch 2, that is (10 - 4) / 2 = 3 s after the start. A looping clip, or
// one with a pitch of 0 or less, has only the scheduled end.
double AudioSource::MainEnd() const {
  AudioClip* c = clip_.get();
  double end = endDsp_;
  if (c && !loop_ && pitch_ > 0) end = std::min(end, startDsp_ + (c->lengthAsDouble() - offset_) / pitch_);
  return end;
}

// Derived on demand: the offset plus the output time since the start, times the pitch. Before a
// scheduled start, or while paused, it is just the offset. A looping 4 s clip that has run 9 s at
// pitch 1 reads 1.
float AudioSource::time() const {
  AudioClip* c = clip_.get();
  if (!c || state_ == State::Stopped) return 0;
  double pos = offset_;
  double now = AudioSettings::dspTime();
  if (state_ == State::Playing && now > startDsp_) pos += (std::min(now, endDsp_) - startDsp_) * pitch_;
  double len = c->lengthAsDouble();
  if (len <= 0) return 0;
  if (loop_) pos = std::fmod(pos, len);
  return float(std::clamp(pos, 0.0, len));
}

// On a stopped source the position waits in startOffset_ for the next play. While playing, the
// start moves up to now, or the time already played would be added to the new offset; a start
// still in the future stays.
void AudioSource::SetTime(float t) {
  double at = std::max(0.0, double(t));
  if (state_ == State::Stopped) {
    startOffset_ = at;
    return;
  }
  offset_ = at;
  if (state_ == State::Playing) startDsp_ = std::max(startDsp_, AudioSettings::dspTime());
}

// What activeVoices holds, without building the list (sounds ask before every play).
bool AudioSource::isPlaying() const {
  if (state_ == State::Paused && oneShots_.empty()) return false;
  const double now = AudioSettings::dspTime();
  // The start is included and the end is not, so a clip from 1 s to 3 s plays at 1 but no longer
  // at 3. activeVoices uses the same bounds, and the two must change together.
  if (state_ == State::Playing && clip_ && now >= startDsp_ && now < MainEnd()) return true;
  for (const auto& s : oneShots_)
    if (AudioClip* c = s.clip.get())
      if (now >= s.start && now < s.start + (pitch_ > 0 ? c->lengthAsDouble() / pitch_ : kInf)) return true;
  return false;
}

void AudioSource::Play() { PlayScheduled(AudioSettings::dspTime()); }
void AudioSource::PlayDelayed(float d) { PlayScheduled(AudioSettings::dspTime() + std::max(0.0f, d)); }

// Play and PlayDelayed end here too. A time in the past becomes now, a main clip already running
// starts over, and an earlier scheduled end is dropped.
void AudioSource::PlayScheduled(double t) {
  state_ = State::Playing;
  startDsp_ = std::max(t, AudioSettings::dspTime());
  // A waiting position is used once. The value -1 stands for none, and the clamp turns it into 0.
  offset_ = std::max(0.0, startOffset_);
  startOffset_ = -1;
  endDsp_ = kInf;
}

void AudioSource::SetScheduledStartTime(double t) {
  if (state_ == State::Playing) startDsp_ = std::max(t, AudioSettings::dspTime());
}

void AudioSource::SetScheduledEndTime(double t) {
  if (state_ == State::Playing) endDsp_ = t;
}

// Adds a sound beside the main clip without changing the state. Only its start is stored; the end
// follows from the current pitch, so at a pitch of 0 or less it has no end and is not cleared out
// here.
void AudioSource::PlayOneShot(AudioClip* c, float scale) {
  if (!c) {
    Debug::LogWarning("PlayOneShot was called with a null clip");
    return;
  }
  double now = AudioSettings::dspTime();
  // Forget the one-shots that are over, so a long-lived source does not pile them up.
  std::erase_if(oneShots_, [&](const OneShot& s) {
    AudioClip* sc = s.clip.get();
    return !sc || (pitch_ > 0 && s.start + sc->lengthAsDouble() / pitch_ <= now);
  });
  oneShots_.push_back({c, now, scale});
}

void AudioSource::Stop() {
  state_ = State::Stopped;
  offset_ = 0;
  startOffset_ = -1;
  oneShots_.clear();
}

void AudioSource::Pause() {
  if (state_ != State::Playing) return;
  // Must come before the state change, because time() adds the elapsed part only while the state
  // is Playing.
  offset_ = time();
  state_ = State::Paused;
}

void AudioSource::UnPause() {
  if (state_ != State::Paused) return;
  state_ = State::Playing;
  // Elapsed time counts from now on top of the saved offset, so the pause itself is left out.
  startDsp_ = AudioSettings::dspTime();
}

float AudioSource::DistanceToListener() const {
  AudioListener* l = AudioListener::current();
  return l ? Vector3::Distance(l->transform()->position(), transform()->position()) : -1.0f;
}

float AudioSource::Attenuation() const {
  float d = DistanceToListener();
  if (d < 0) return 1;
  float att;
  switch (rolloff_) {
    case AudioRolloffMode::Linear:
      att = maxDistance_ > minDistance_ ? Math::Clamp01((maxDistance_ - d) / (maxDistance_ - minDistance_))
                                        : (d <= minDistance_ ? 1.0f : 0.0f);
      break;
    case AudioRolloffMode::Custom:
      att = rolloffCurve_.Evaluate(maxDistance_ > 0 ? d / maxDistance_ : 0);
      break;
    default:
      // Past the minimum distance the level falls as its inverse: with a minimum of 2, distance 8
      // gives 0.25.
      att = d <= minDistance_ ? 1.0f : minDistance_ / d;
  }
  float blend =
      hasBlendCurve_ ? Math::Clamp01(blendCurve_.Evaluate(maxDistance_ > 0 ? d / maxDistance_ : 0)) : spatialBlend_;
  return (1 - blend) + blend * att;
}

// Includes sounds scheduled but not yet started. A muted or inactive source keeps its voices at
// gain 0, so their timing runs on. A paused main clip is left out while its one-shots remain.
std::vector<AudioVoice> AudioSource::voices() const {
  std::vector<AudioVoice> out;
  float gain = (mute_ || !isActiveAndEnabled()) ? 0.0f : volume_ * AudioListener::volume() * Attenuation();
  if (state_ == State::Playing && clip_) out.push_back({clip_.get(), startDsp_, MainEnd(), offset_, gain, false});
  for (auto& s : oneShots_)
    if (AudioClip* c = s.clip.get())
      out.push_back(
          {c, s.start, s.start + (pitch_ > 0 ? c->lengthAsDouble() / pitch_ : kInf), 0, gain * s.scale, true});
  return out;
}

std::vector<AudioVoice> AudioSource::activeVoices() const {
  std::vector<AudioVoice> out;
  if (state_ == State::Paused && oneShots_.empty()) return out;
  double now = AudioSettings::dspTime();
  for (auto& v : voices())
    if (now >= v.startDsp && now < v.endDsp) out.push_back(v);
  return out;
}

}  // namespace rt
