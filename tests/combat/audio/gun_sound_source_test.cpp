// Gun sounds on the injected audio output clock: loops scheduled at the start, tails on the shot
// boundary, endless bursts ended by Stop, layers per environment, restarts that fade old tails,
// single shots, distance volume, curve closing and the layer objects.
#include <cmath>

#include "combat/audio/gun_sound_source.h"
#include "tests/combat/combat_audio_fixture.h"

namespace {

using AimSound::EnvironmentType;
using AimSound::GunSoundSetting;
using AimSound::GunSoundSource;
using combattest::AudioTest;

// Checks how GunSoundSource schedules, ends and cleans up the sounds of a burst. SetUp builds a
// gun whose setting holds three layers that share one loop clip and have a tail clip each; a test
// calls Play or Stop and then reads the voices scheduled on the layers' sources. Two times run
// side by side: the output clock, which starts at 10.0 and places loops and tails, and the game
// time moved by Frames, which drives fades, volume updates and clean-up. A test must move the one
// its check depends on.
class GunSoundTest : public AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    rt::AudioSettings::SetClock(&audioClock);
    rt::AudioSettings::SetDspTime(10.0);
    loopClip = Clip(1.0f, "loop");  // ten shots at 0.1 s
    setting = MakeSetting(0.1f, 3);
    // Bit i of a mask stands for layer i: 5 is binary 101 and 2 is binary 010. The outdoors mask
    // comes first in the array.
    setting->environments = {5, 2};  // outdoors layers 0 and 2, indoors layer 1
    gun = rt::GameObject::Create("Gun")->AddComponent<GunSoundSource>();
    gun->setting = setting;
  }
  GunSoundSetting* MakeSetting(float interval, int layers) {
    auto* s = rt::GameObject::Create("Setting")->AddComponent<GunSoundSetting>();
    s->shotLoopInterval = interval;
    for (int i = 0; i < layers; ++i) {
      GunSoundSetting::GunSoundElement e;
      e.name = "layer" + std::to_string(i);
      e.loopEditorClips = {loopClip};
      // The tails last 0.4, 0.5 and 0.6 s, so a check can tell them apart and the longest is known
      // to be 0.6 s.
      e.endEditorClips = {Clip(0.4f + 0.1f * float(i), ("tail" + std::to_string(i)).c_str())};
      s->sounds.push_back(e);
    }
    return s;
  }
  // The lists are read after a Play has filled them; at() throws on a layer that does not exist
  // instead of reading past the end.
  rt::AudioSource* Loop(int i) const { return gun->elements.at(size_t(i))->loopAudioSource.get(); }
  rt::AudioSource* Tail(int i) const { return gun->elements.at(size_t(i))->endAudioSource.get(); }
  // The scheduled voice of a source, or null.
  static const rt::AudioVoice* Voice(const rt::AudioSource* s, std::vector<rt::AudioVoice>& keep) {
    if (!s) return nullptr;
    // The returned pointer points into keep, so the caller owns the copy, and the next call with
    // the same vector makes the earlier pointer invalid.
    keep = s->voices();
    return keep.empty() ? nullptr : &keep[0];
  }
  // Layers whose loop is scheduled.
  std::vector<int> LoopingLayers() const {
    std::vector<int> out;
    for (size_t i = 0; i < gun->elements.size(); ++i)
      if (gun->elements[i]->looping) out.push_back(int(i));
    return out;
  }

  rt::ManualClock audioClock;
  rt::AudioClip* loopClip = nullptr;
  GunSoundSetting* setting = nullptr;
  GunSoundSource* gun = nullptr;
};

TEST_F(GunSoundTest, ACountedBurstSchedulesLoopsAtTheStartAndTailsAfterItsShots) {
  gun->Play(5);
  ASSERT_EQ(gun->elements.size(), 3u);
  EXPECT_DOUBLE_EQ(gun->startTime, 10.0);
  // Five shots of 0.1 s after 10.0 give 10.5. The tolerance is needed because the interval is a
  // float and 0.1 has no exact float value.
  EXPECT_NEAR(gun->switchTime, 10.5, 1e-9);
  std::vector<rt::AudioVoice> keep;
  for (int i : {0, 2}) {
    const rt::AudioVoice* loop = Voice(Loop(i), keep);
    ASSERT_TRUE(loop) << i;
    EXPECT_EQ(loop->clip, loopClip);
    EXPECT_DOUBLE_EQ(loop->startDsp, 10.0);
    EXPECT_NEAR(loop->endDsp, 10.5, 1e-9);
    // A random shot of the recording: a whole number of intervals inside the clip.
    double shots = loop->clipOffset / 0.1;
    EXPECT_NEAR(shots, std::round(shots), 1e-4);
    // An offset of 1.0 would be the very end of the 1 s clip, so the ten possible starts are 0.0
    // to 0.9.
    EXPECT_LT(loop->clipOffset, 1.0);
    // This call refills keep, so the checks on the loop voice have to come before it.
    const rt::AudioVoice* tail = Voice(Tail(i), keep);
    ASSERT_TRUE(tail) << i;
    EXPECT_EQ(tail->clip->name(), "tail" + std::to_string(i));
    EXPECT_NEAR(tail->startDsp, 10.5, 1e-9);
  }
  EXPECT_TRUE(Loop(1)->voices().empty()) << "layer 1 sounds indoors only";
  // A loop source exists even for a layer that is not heard, but a tail source is made only for a
  // layer that plays one.
  EXPECT_FALSE(Tail(1));
  EXPECT_FALSE(gun->needStop());
  // The sounds follow the output clock, not frames.
  audioClock.Advance(0.49);
  EXPECT_TRUE(Loop(0)->isPlaying());
  EXPECT_FALSE(Tail(0)->isPlaying());
  // The clock goes from 10.49 to 10.51, across the switch at 10.5 where the loop hands over to the
  // tail.
  audioClock.Advance(0.02);
  EXPECT_FALSE(Loop(0)->isPlaying());
  EXPECT_TRUE(Tail(0)->isPlaying());
}

TEST_F(GunSoundTest, AnEndlessBurstEndsOnTheShotBoundaryAfterStop) {
  // A count of 0 means no known last shot: the loops get an infinite end, and no tail can be
  // scheduled until Stop fixes the time.
  gun->Play(0);
  EXPECT_TRUE(gun->needStop());
  std::vector<rt::AudioVoice> keep;
  EXPECT_TRUE(std::isinf(Voice(Loop(0), keep)->endDsp));
  EXPECT_FALSE(Tail(0)) << "no tail before the stop";
  rt::AudioSettings::SetDspTime(10.1);
  gun->Play(0);
  gun->Play(3);
  EXPECT_DOUBLE_EQ(Voice(Loop(0), keep)->startDsp, 10.0) << "ignored while the burst waits for Stop";

  // 0.234 s after the start is 2.34 intervals. The shot already begun is completed, so the count
  // rounds up to 3 and the burst ends at 10.3.
  rt::AudioSettings::SetDspTime(10.234);
  gun->Stop();
  EXPECT_FALSE(gun->needStop());
  EXPECT_NEAR(gun->switchTime, 10.3, 1e-6);
  // Loop end and tail start must be the same instant, or a gap or an overlap would be heard at the
  // switch.
  for (int i : {0, 2}) {
    EXPECT_NEAR(Voice(Loop(i), keep)->endDsp, 10.3, 1e-6);
    EXPECT_NEAR(Voice(Tail(i), keep)->startDsp, 10.3, 1e-6);
  }
  EXPECT_FALSE(Tail(1));
  double end = gun->switchTime;
  gun->Stop();
  EXPECT_EQ(gun->switchTime, end) << "a second stop does nothing";
}

TEST_F(GunSoundTest, TheEnvironmentMaskPicksTheLayers) {
  gun->Play(0);
  EXPECT_EQ(LoopingLayers(), (std::vector<int>{0, 2}));
  gun->SetEnvironmentType(EnvironmentType::indoor);
  EXPECT_EQ(LoopingLayers(), (std::vector<int>{0, 2})) << "takes effect at the next Play";
  rt::AudioSettings::SetDspTime(10.25);
  gun->Stop();
  // The looping flag is cleared by Stop itself, although the loop voices are scheduled to sound on
  // to the shot boundary at 10.3.
  EXPECT_TRUE(LoopingLayers().empty());
  rt::AudioSettings::SetDspTime(11);
  gun->Play(0);
  EXPECT_EQ(LoopingLayers(), std::vector<int>{1});
  EXPECT_EQ(gun->lastEnvironmentMask, 2u);
  // Switching environment mid-burst: the stop still ends the layers of the burst's own mask.
  gun->SetEnvironmentType(EnvironmentType::outdoor);
  gun->Stop();
  EXPECT_TRUE(LoopingLayers().empty());
  // Layer 1 is in mask 2 but not in the outdoors mask 5, so its tail shows that Stop used the mask
  // remembered by Play.
  EXPECT_TRUE(Tail(1));
  EXPECT_EQ(setting->GetEnvironmentMask(EnvironmentType(9)), 5u) << "outside the array: the first mask";
}

TEST_F(GunSoundTest, ARestartFadesTheOldTailsAndAStopDuringACountedBurstDoesNothing) {
  gun->Play(3);
  rt::AudioSource* oldTail = Tail(0);
  ASSERT_TRUE(oldTail);
  float full = oldTail->volume();
  double end = gun->switchTime;
  gun->Stop();
  EXPECT_EQ(gun->switchTime, end);

  // 10.15 lies inside the first burst, which would end at 10.3. A counted burst can be restarted
  // at this point, unlike an endless one; three new shots end at 10.45.
  rt::AudioSettings::SetDspTime(10.15);
  gun->Play(3);
  std::vector<rt::AudioVoice> keep;
  EXPECT_DOUBLE_EQ(Voice(Loop(0), keep)->startDsp, 10.15) << "the loops restart";
  EXPECT_NEAR(gun->switchTime, 10.45, 1e-6);
  EXPECT_NE(Tail(0), oldTail);
  // The Ref turns false once the object is destroyed, which the raw pointer could not show.
  rt::Ref<rt::AudioSource> old = oldTail;
  Frames(3);  // half the 0.1 s interval of game time
  ASSERT_TRUE(old);
  EXPECT_LT(old->volume(), 0.6f * full);
  EXPECT_GT(old->volume(), 0.3f * full);
  // Eight frames in all are 0.133 s, past the 0.1 s fade.
  Frames(5);
  EXPECT_FALSE(old) << "faded out and its object destroyed";
  EXPECT_TRUE(Tail(0));
}

TEST_F(GunSoundTest, SingleShotsPlayTailsAtOnceAndCleanUp) {
  EXPECT_FALSE(setting->isOneShot());
  setting->shotLoopInterval = 0.0001f;
  EXPECT_FALSE(setting->isOneShot()) << "only exactly 0";
  setting->shotLoopInterval = 0;
  EXPECT_TRUE(setting->isOneShot());
  gun->destroyAfterStop = true;
  gun->Play();
  EXPECT_FALSE(gun->elements[0]->looping);
  EXPECT_EQ(Sounding(Tail(0)), std::vector<std::string>{"tail0"});
  EXPECT_EQ(Sounding(Tail(2)), std::vector<std::string>{"tail2"});
  EXPECT_FALSE(Tail(1));
  // The longest tail of the setting counts, here that of layer 2, even though the layers differ in
  // length.
  EXPECT_FLOAT_EQ(gun->maxEndSoundDuration(), 0.6f);
  rt::Ref<rt::AudioSource> first = Tail(0);
  gun->Play();
  rt::Ref<rt::AudioSource> second = Tail(0);
  EXPECT_NE(first.get(), second.get());
  Frames(7);  // the first is faded out over 0.1 s
  EXPECT_FALSE(first);
  ASSERT_TRUE(second);
  // With the 7 frames before, 29 frames are 0.483 s, just under the 0.5 s after which the tail
  // object goes; two more make 0.517 s.
  Frames(22);  // the 0.4 s clip + 0.1 s are not over
  EXPECT_TRUE(second);
  Frames(2);
  EXPECT_FALSE(second);
  rt::Ref<GunSoundSource> owner = gun;
  Frames(60);  // the longest tail + 1 s after the Play calls is 1.6 s
  EXPECT_TRUE(owner);
  // 91 frames were 1.517 s, still short of 1.6 s; 97 frames are 1.617 s, so the gun object is gone
  // as well.
  Frames(6);
  EXPECT_FALSE(owner);
}

TEST_F(GunSoundTest, ALayerWithoutTailsEndsItsLoopInSilence) {
  setting->sounds[0].endEditorClips.clear();
  gun->Play(4);
  std::vector<rt::AudioVoice> keep;
  EXPECT_NEAR(Voice(Loop(0), keep)->endDsp, 10.4, 1e-6);
  ASSERT_TRUE(Tail(0)) << "an empty tail source";
  EXPECT_FALSE(Tail(0)->clip());
  EXPECT_TRUE(Tail(0)->voices().empty());
  EXPECT_FALSE(Tail(0)->GetComponent<rt::AudioLowPassFilter>());
}

TEST_F(GunSoundTest, VolumesFollowTheDistanceCurveAndTheReverbVolume) {
  setting->sounds[1].isReverb = true;
  setting->sounds[1].volume = 0.5f;
  // Mask 7 is binary 111: all three layers sound, so the reverb layer 1 can be compared with the
  // plain layer 0 in one burst.
  setting->environments = {7, 7};
  // The curve is read at distance divided by maxDistance. At 500 of 500 it gives 0.25; at 250 it
  // gives 1 - 0.5 x 0.75 = 0.625.
  gun->rolloff = rt::AnimationCurve::Linear(0, 1, 1, 0.25f);
  gun->SetVolume(1.5f);
  EXPECT_EQ(gun->volume(), 1) << "clamped";
  gun->SetReverbVolume(-2);
  EXPECT_EQ(gun->reverbVolume(), 0);
  gun->SetReverbVolume(0.4f);
  auto* ears = rt::GameObject::Create("Ears");
  ears->AddComponent<rt::AudioListener>();
  ears->transform()->SetPosition({0, 0, 500});  // at maxDistance
  gun->Play(2);
  EXPECT_FLOAT_EQ(gun->lastDistanceFromListener, 500);
  EXPECT_FLOAT_EQ(gun->lastElementVolume, 0.25f) << "rolloff(1)";
  EXPECT_FLOAT_EQ(Loop(0)->volume(), 0.25f);
  EXPECT_FLOAT_EQ(Tail(0)->volume(), 0.25f);
  EXPECT_FLOAT_EQ(Loop(1)->volume(), 0.5f * 0.25f * 0.4f) << "layer volume x distance volume x reverb volume";
  EXPECT_FLOAT_EQ(Tail(1)->volume(), 0.5f * 0.25f * 0.4f);

  ears->transform()->SetPosition({0, 0, 250});
  // The distance is measured again in a frame, so a moving listener changes the volume of loops
  // that already play.
  Frames(1);
  EXPECT_NEAR(gun->lastElementVolume, 0.625f, 1e-5f);
  EXPECT_NEAR(Loop(0)->volume(), 0.625f, 1e-5f);
  gun->SetVolume(0.5f);
  EXPECT_NEAR(Loop(0)->volume(), 0.3125f, 1e-5f) << "a new volume applies at once";
  ears->SetActive(false);
  Frames(1);
  EXPECT_NEAR(Loop(0)->volume(), 0.3125f, 1e-5f) << "no listener: the last values stay";
  EXPECT_FALSE(gun->audioListener());
}

TEST_F(GunSoundTest, CurvesAreClosedFlatToDistanceOne) {
  using rt::AnimationCurve;
  using rt::Keyframe;
  struct Case {
    AnimationCurve in;
    std::vector<Keyframe> out;
  } cases[] = {
      {AnimationCurve({Keyframe(0, 1, 0, -2), Keyframe(0.5f, 0, -2, -2)}),
       {Keyframe(0, 1, 0, -2), Keyframe(0.5f, 0, -2, 0), Keyframe(1, 0, 0, 0)}},
      {AnimationCurve({Keyframe(0, 1, 0, -1), Keyframe(1, 0, -1, -1)}), {Keyframe(0, 1, 0, -1), Keyframe(1, 0, -1, 0)}},
      {AnimationCurve({Keyframe(0, 1), Keyframe(2, 0, -0.5f, 3)}), {Keyframe(0, 1), Keyframe(2, 0, -0.5f, 3)}},
      {AnimationCurve(), {}},
  };
  // A curve ending before 1 gets its last slope flattened and a flat key of the same value at 1.
  // One ending exactly at 1 only has its outgoing slope flattened. One reaching beyond 1, like the
  // key at 2, and an empty one stay as they are.
  for (auto& c : cases) {
    GunSoundSource::AddCurveEnd(c.in);
    EXPECT_EQ(std::vector<Keyframe>(c.in.keys().begin(), c.in.keys().end()), c.out);
    GunSoundSource::AddCurveEnd(c.in);
    EXPECT_EQ(std::vector<Keyframe>(c.in.keys().begin(), c.in.keys().end()), c.out) << "a repeat changes nothing";
  }
}

TEST_F(GunSoundTest, LayersAreHiddenChildObjectsRebuiltWhenTheSettingChanges) {
  setting->sounds[2].useLowPassFilter = true;
  setting->sounds[2].lowpassResonanceQ = 3;
  // The curve stops at 0.5 on purpose, so that the key found at 1 later can only come from the
  // closing.
  setting->sounds[2].lowPassFilterCurve = rt::AnimationCurve::Linear(0, 1, 0.5f, 0.2f);
  gun->transform()->SetPosition({0, 2, 3});
  gun->SetPriority(40);
  gun->SetOutputAudioMixerGroup("Guns");
  gun->Play(1);
  // Layer 1 has its object too, though it is not heard outdoors. The tail objects are not counted
  // here because they are not direct children of the gun.
  ASSERT_EQ(gun->transform()->childCount(), 3);
  rt::GameObject* layer2 = gun->elements[2]->gameObject.get();
  EXPECT_EQ(layer2->name(), "layer2");
  EXPECT_EQ(layer2->hideFlags, rt::HideFlags::HideAndDontSave);
  EXPECT_EQ(layer2->transform()->position(), (rt::Vector3{0, 2, 3}));
  auto* filter = layer2->GetComponent<rt::AudioLowPassFilter>();
  ASSERT_TRUE(filter);
  EXPECT_EQ(filter->lowpassResonanceQ, 3);
  EXPECT_EQ(filter->customCutoffCurve.keys().back().time, 1) << "closed to distance 1";
  EXPECT_TRUE(Tail(2)->GetComponent<rt::AudioLowPassFilter>()) << "the tail has its own";
  EXPECT_EQ(Tail(2)->gameObject()->name(), "end");
  for (rt::AudioSource* s : {Loop(2), Tail(2)}) {
    EXPECT_EQ(s->priority(), 40);
    EXPECT_EQ(s->outputAudioMixerGroup(), "Guns");
    EXPECT_EQ(s->dopplerLevel(), 0);
    EXPECT_EQ(s->rolloffMode(), rt::AudioRolloffMode::Custom);
    EXPECT_FALSE(s->playOnAwake());
  }
  gun->SetMaxDistance(80);
  EXPECT_EQ(Loop(2)->maxDistance(), 80);
  EXPECT_EQ(Tail(2)->maxDistance(), 80);

  rt::Ref<rt::GameObject> old = layer2;
  // Assigning the field rebuilds nothing by itself; the next Play notices the other setting and
  // replaces the layer objects.
  gun->setting = MakeSetting(0.1f, 1);
  gun->Play(1);
  EXPECT_FALSE(old);
  EXPECT_EQ(gun->elements.size(), 1u);
  EXPECT_EQ(gun->transform()->childCount(), 1);
  gun->_Clear();
  EXPECT_TRUE(gun->elements.empty());
  EXPECT_EQ(gun->transform()->childCount(), 0);
  // After the clearing there is no element 0, and the update reports false for it instead of
  // failing.
  EXPECT_FALSE(gun->_UpdateElementAudioSource(0));
}

}  // namespace
