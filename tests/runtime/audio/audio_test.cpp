/*
 * Checks playback timing, volume, distance attenuation and WAV decoding through computed values,
 * without listening to any output. A test sets or advances the DSP clock and then asks a source
 * for its state, which follows from the clock and the start, end and offset kept in its voices.
 * The clock and the listener volume are static and shared by all sources, so a test has to move
 * the clock before it reads a new state. The WAV tests build their input bytes in memory.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine_fixture.h"
#include "runtime/audio/audio.h"

namespace {

using namespace rt;

class AudioTest : public enginetest::EngineTest {
 protected:
  // Play-on-awake is switched off so that a source sounds only when the test starts it. Without a
  // clip the source suits one-shots, which bring their own.
  AudioSource* MakeSource(AudioClip* clip = nullptr) {
    auto* s = GameObject::Create("Src")->AddComponent<AudioSource>();
    s->SetPlayOnAwake(false);
    s->SetClip(clip);
    return s;
  }
  static AudioClip* Clip(float seconds, const char* name = "clip") {
    // Mono at 1000 Hz makes one sample one millisecond: 2.0 seconds give 2000 samples.
    return AudioClip::Create(name, int(seconds * 1000), 1, 1000);
  }
};

TEST_F(AudioTest, ScheduledSourcePlaysOnlyFromItsStartTimeUntilItsEnd) {
  auto* src = MakeSource(Clip(2.0f));
  src->SetLoop(true);
  AudioSettings::SetDspTime(10.0);
  src->PlayScheduled(10.5);
  EXPECT_FALSE(src->isPlaying());
  EXPECT_EQ(src->time(), 0);
  // The voice exists as soon as it is scheduled, although the source does not count as playing
  // until the clock reaches 10.5.
  ASSERT_EQ(src->voices().size(), 1u);
  EXPECT_DOUBLE_EQ(src->voices()[0].startDsp, 10.5);
  AudioSettings::AdvanceDspTime(0.49);
  EXPECT_FALSE(src->isPlaying());
  AudioSettings::AdvanceDspTime(0.01);
  EXPECT_TRUE(src->isPlaying()) << "exactly at the start time";
  // The clock is now at 12.75, which is 2.25 seconds after the start; in a loop of 2 seconds that
  // is position 0.25.
  AudioSettings::AdvanceDspTime(2.25);
  EXPECT_NEAR(src->time(), 0.25f, 1e-4f) << "a loop wraps";
  // The end time also stops a looping source, and it is exclusive: 12.999 still plays, 13.0 does
  // not.
  src->SetScheduledEndTime(13.0);
  AudioSettings::SetDspTime(12.999);
  EXPECT_TRUE(src->isPlaying());
  AudioSettings::SetDspTime(13.0);
  EXPECT_FALSE(src->isPlaying());
}

TEST_F(AudioTest, PlayStopPauseAndClipEnd) {
  auto* src = MakeSource(Clip(1.0f));
  src->SetPitch(2);
  src->Play();
  EXPECT_TRUE(src->isPlaying());
  AudioSettings::AdvanceDspTime(0.25);
  EXPECT_NEAR(src->time(), 0.5f, 1e-4f) << "pitch 2 plays twice as fast";
  src->Pause();
  // Clock time that passes during a pause does not move the position, so UnPause continues from
  // 0.5.
  AudioSettings::AdvanceDspTime(5);
  EXPECT_FALSE(src->isPlaying());
  EXPECT_NEAR(src->time(), 0.5f, 1e-4f);
  src->UnPause();
  EXPECT_TRUE(src->isPlaying());
  // At pitch 2 this adds 0.4998 and reaches 0.9998, just inside the one-second clip. The next step
  // adds 0.002 and passes the end.
  AudioSettings::AdvanceDspTime(0.2499);
  EXPECT_TRUE(src->isPlaying());
  AudioSettings::AdvanceDspTime(0.001);
  EXPECT_FALSE(src->isPlaying()) << "a clip without loop ends";
  src->Play();
  src->Stop();
  EXPECT_FALSE(src->isPlaying());
  EXPECT_EQ(src->time(), 0);
  MakeSource()->Play();  // no clip: nothing plays, nothing fails
}

TEST_F(AudioTest, OneShotsOverlapAndCarryTheirVolume) {
  auto* src = MakeSource();
  src->SetVolume(0.5f);
  auto* a = Clip(1.0f, "a");
  auto* b = Clip(0.5f, "b");
  // The one-shot's scale is multiplied by the source volume: 0.8 * 0.5 = 0.4. The second shot
  // gives no scale and plays at the source's 0.5.
  src->PlayOneShot(a, 0.8f);
  AudioSettings::AdvanceDspTime(0.25);
  src->PlayOneShot(b);
  auto v = src->activeVoices();
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0].clip, a);
  EXPECT_FLOAT_EQ(v[0].volume, 0.4f);
  EXPECT_FLOAT_EQ(v[1].volume, 0.5f);
  EXPECT_DOUBLE_EQ(v[1].startDsp, 0.25);
  AudioSettings::AdvanceDspTime(0.5);  // b ended at 0.75
  EXPECT_EQ(src->activeVoices().size(), 1u);
  EXPECT_TRUE(src->isPlaying()) << "a one-shot counts as playing";
  src->PlayOneShot(b);
  // Starting a shot drops the finished ones: a and the new b remain, where keeping the old b would
  // make three.
  EXPECT_EQ(src->voices().size(), 2u) << "one-shots that are over are forgotten";
  src->SetMute(true);
  // Muting keeps the voice running and listed, at volume 0.
  EXPECT_EQ(src->activeVoices()[0].volume, 0);
  src->Stop();
  EXPECT_FALSE(src->isPlaying());
}

TEST_F(AudioTest, DistanceRolloffAndSpatialBlendWithTheListener) {
  auto* src = MakeSource(Clip(1));
  src->transform()->SetPosition({0, 0, 10});
  EXPECT_FLOAT_EQ(src->Attenuation(), 1) << "no listener";
  GameObject::Create("Ears")->AddComponent<AudioListener>();
  EXPECT_FLOAT_EQ(src->Attenuation(), 1) << "2D: distance does not matter";
  src->SetSpatialBlend(1);
  src->SetMinDistance(2);
  // The listener is at the origin and the source 10 away, so 2 / 10 = 0.2.
  EXPECT_FLOAT_EQ(src->Attenuation(), 0.2f) << "logarithmic: min / distance";
  src->SetRolloffMode(AudioRolloffMode::Linear);
  src->SetMaxDistance(12);
  // (12 - 10) / (12 - 2) = 0.2, the same value as before but by another formula.
  EXPECT_FLOAT_EQ(src->Attenuation(), 0.2f) << "linear between min and max";
  src->SetRolloffMode(AudioRolloffMode::Custom);
  src->SetMaxDistance(20);
  // The curve is read at distance / maximum, here 10 / 20 = 0.5, where the line from 1 down to 0
  // gives 0.5.
  src->SetCustomCurve(AudioSourceCurveType::CustomRolloff, AnimationCurve::Linear(0, 1, 1, 0));
  EXPECT_NEAR(src->Attenuation(), 0.5f, 1e-5f);
  src->SetSpatialBlend(0.5f);
  // Half the result ignores distance and half follows it: 0.5 * 1 + 0.5 * 0.5 = 0.75.
  EXPECT_NEAR(src->Attenuation(), 0.75f, 1e-5f);
  AudioListener::SetVolume(0.5f);
  src->SetVolume(1);
  src->Play();
  // Source volume, attenuation and listener volume multiply: 1 * 0.75 * 0.5 = 0.375.
  EXPECT_NEAR(src->activeVoices()[0].volume, 0.375f, 1e-5f);
  // Volume is clamped to at most 1, and priority below to at most 256.
  src->SetVolume(1.5f);
  EXPECT_EQ(src->volume(), 1);
  src->SetPriority(300);
  EXPECT_EQ(src->priority(), 256);
  src->SetOutputAudioMixerGroup("Reverb");
  EXPECT_EQ(src->outputAudioMixerGroup(), "Reverb");
  auto* lp = src->gameObject()->AddComponent<AudioLowPassFilter>();
  lp->lowpassResonanceQ = 2;
  EXPECT_EQ(src->GetComponent<AudioLowPassFilter>()->lowpassResonanceQ, 2);
}

TEST_F(AudioTest, OutputClockFollowsTheEngineClockOrAnInjectedOne) {
  AudioSettings::SetDspTime(10.0);
  Frames(60);
  // The tolerance is one sample, since the output clock need not hit the time more finely than
  // that.
  EXPECT_NEAR(AudioSettings::dspTime(), 11.0, 1.0 / 48000) << "the engine's manual clock moved one second";
  ManualClock audio;
  AudioSettings::SetClock(&audio);
  double at = AudioSettings::dspTime();
  Frames(30);
  EXPECT_EQ(AudioSettings::dspTime(), at) << "an injected clock stands still until moved";
  audio.Advance(0.25);
  EXPECT_NEAR(AudioSettings::dspTime(), at + 0.25, 1.0 / 48000);
  AudioSettings::SetOutputSampleRate(44100);
  EXPECT_NEAR(AudioSettings::dspTime(), at + 0.25, 1.0 / 44100) << "a new rate keeps the time";
  audio.Advance(1e6);  // long runs stay exact
  EXPECT_NEAR(AudioSettings::dspTime(), at + 0.25 + 1e6, 1.0 / 44100);
  // Goes back to the engine's clock, and does so before the local clock goes out of scope. The 30
  // frames that ran meanwhile must not be added, so the time continues from where the injected
  // clock left it.
  AudioSettings::SetClock(nullptr);
  double back = AudioSettings::dspTime();
  EXPECT_NEAR(back, at + 0.25 + 1e6, 1.0 / 44100) << "no jump when the clock changes";
  Frames(6);
  EXPECT_NEAR(AudioSettings::dspTime(), back + 0.1, 1.0 / 44100);
}

TEST_F(AudioTest, TimeSetBeforeAStartIsWhereTheClipBegins) {
  auto* src = MakeSource(Clip(1.0f));
  src->SetLoop(true);
  AudioSettings::SetDspTime(10.0);
  // On a stopped source the position is remembered for the next start while time() still reports
  // 0.
  src->SetTime(0.3f);
  EXPECT_EQ(src->time(), 0) << "stopped";
  src->PlayScheduled(10.5);
  ASSERT_EQ(src->voices().size(), 1u);
  EXPECT_NEAR(src->voices()[0].clipOffset, 0.3, 1e-6);
  AudioSettings::SetDspTime(10.6);
  // 0.1 seconds after the start at 10.5, added to the offset 0.3.
  EXPECT_NEAR(src->time(), 0.4f, 1e-4f);
  src->SetScheduledEndTime(10.8);
  EXPECT_DOUBLE_EQ(src->voices()[0].endDsp, 10.8);
  src->Stop();
  src->Play();
  EXPECT_DOUBLE_EQ(src->voices()[0].clipOffset, 0) << "a stop forgets the position";
}

TEST_F(AudioTest, LowPassCutoffFollowsItsDistanceCurve) {
  auto* src = MakeSource(Clip(1));
  src->SetMaxDistance(100);
  auto* lp = src->gameObject()->AddComponent<AudioLowPassFilter>();
  EXPECT_EQ(lp->EffectiveCutoffFrequency(), 5000) << "no curve";
  lp->customCutoffCurve = AnimationCurve::Linear(0, 1, 1, 0);
  // The curve gives a fraction of 22000 and not a frequency: 1 at distance 0.
  EXPECT_FLOAT_EQ(lp->EffectiveCutoffFrequency(), 22000) << "no listener: distance 0";
  GameObject::Create("Ears")->AddComponent<AudioListener>();
  src->transform()->SetPosition({0, 0, 25});
  // 25 of 100 reads the curve at 0.25, and 0.75 * 22000 = 16500.
  EXPECT_NEAR(lp->EffectiveCutoffFrequency(), 16500, 1);
  src->transform()->SetPosition({0, 0, 500});
  EXPECT_NEAR(lp->EffectiveCutoffFrequency(), 0, 1) << "beyond the maximum the curve's end holds";
}

// Builds a WAV file with the plain 44-byte header, numbers in little-endian order. Nothing is
// validated, so tests can pass unsupported or impossible values on purpose.
std::vector<uint8_t> Wav(int format, int channels, int rate, int bits, const std::vector<uint8_t>& pcm) {
  std::vector<uint8_t> w;
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) w.push_back(uint8_t(v >> (8 * i)));
  };
  auto put16 = [&](uint16_t v) {
    w.push_back(uint8_t(v));
    w.push_back(uint8_t(v >> 8));
  };
  w.insert(w.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size leaves out its own 8-byte chunk header: 44 - 8 = 36 plus the samples.
  put32(uint32_t(36 + pcm.size()));
  w.insert(w.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put32(16);
  put16(uint16_t(format));
  put16(uint16_t(channels));
  put32(uint32_t(rate));
  // Bytes per second, then bytes per frame: stereo 16-bit at 8000 Hz gives 32000 and 4.
  put32(uint32_t(rate * channels * bits / 8));
  put16(uint16_t(channels * bits / 8));
  put16(uint16_t(bits));
  w.insert(w.end(), {'d', 'a', 't', 'a'});
  put32(uint32_t(pcm.size()));
  w.insert(w.end(), pcm.begin(), pcm.end());
  return w;
}

TEST_F(AudioTest, WavClipsDecodeAndBadFilesFailCleanly) {
  // Stereo 16-bit, two frames: (0.5, -0.5), (-1, 0).
  auto wav = Wav(1, 2, 8000, 16, {0x00, 0x40, 0x00, 0xC0, 0x00, 0x80, 0x00, 0x00});
  AudioClip* c = AudioClip::FromWav(wav, "shot");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->channels(), 2);
  // Samples are counted per channel, so four stored values in stereo are 2.
  EXPECT_EQ(c->samples(), 2);
  EXPECT_EQ(c->frequency(), 8000);
  EXPECT_FLOAT_EQ(c->length(), 2.0f / 8000);
  // Values are divided by 32768: 0x4000 is 16384 and gives 0.5, 0x8000 is -32768 and gives exactly
  // -1.
  EXPECT_EQ(c->data(), (std::vector<float>{0.5f, -0.5f, -1.0f, 0.0f}));
  float one = 1.0f;
  std::vector<uint8_t> f(4);
  std::memcpy(f.data(), &one, 4);
  AudioClip* fc = AudioClip::FromWav(Wav(3, 1, 44100, 32, f));
  ASSERT_NE(fc, nullptr);
  EXPECT_EQ(fc->data(), std::vector<float>{1.0f});

  enginetest::EngineTest::ErrorCounter errors;
  // The first 20 bytes end right after the size of the fmt chunk, before any of its fields.
  EXPECT_EQ(AudioClip::FromWav(std::vector<uint8_t>(wav.begin(), wav.begin() + 20)), nullptr);
  EXPECT_EQ(AudioClip::FromWav(Wav(2, 1, 8000, 4, {1, 2})), nullptr) << "ADPCM is not supported";
  EXPECT_EQ(AudioClip::FromWav(Wav(1, 0, 8000, 16, {1, 2})), nullptr);
  EXPECT_EQ(AudioClip::FromWav(std::vector<uint8_t>{}), nullptr);
  // Each of the four bad inputs logs one error, and the good files were decoded before counting
  // began.
  EXPECT_EQ(errors.errors, 4);
  AudioClip* s = AudioClip::FromSamples("tone", {0.1f, 0.2f, 0.3f}, 1, 3);
  ASSERT_NE(s, nullptr);
  EXPECT_FLOAT_EQ(s->length(), 1);
  // Three values cannot be split evenly over two channels.
  EXPECT_EQ(AudioClip::FromSamples("bad", {0.1f, 0.2f, 0.3f}, 2, 3), nullptr);
}

}  // namespace
