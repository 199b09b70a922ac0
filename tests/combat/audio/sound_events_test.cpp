// The event player: the registration table, the current and next slots with the newest queued
// post winning, abandonment after waiting in real time, the repeat drop of explosions and weapon
// spawns, delays in game time and the random choice among names.
#include <map>

#include "combat/audio/audio_effect_info.h"
#include "combat/audio/audio_effect_mgr.h"
#include "tests/combat/combat_audio_fixture.h"

namespace {

using combattest::AudioTest;
using E = AudioEvents;

// Posts events to an AudioEffectMgr and checks what its one audio source sounds and which events
// its two slots hold. SetUp creates the loaders, the settings with the volumes, and the manager on
// an object that already has a source. A test first registers names for its events, then posts
// them and runs frames, in which the manager notices that the current clip is over and serves the
// next slot. Clip ends and waiting follow real time, while delays follow game time.
class SoundEventsTest : public AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    MakeLoaders();
    // The two volumes differ, so a voice at 0.8 shows that the effect volume was taken and not the
    // music volume.
    settings = MakeSettings(0.6f, 0.8f);
    auto* go = rt::GameObject::Create("AudioEffectMgr");
    src = go->AddComponent<rt::AudioSource>();
    src->SetPlayOnAwake(false);
    mgr = go->AddComponent<AudioEffectMgr>();
    Frames(1);  // the first frame takes the source
  }
  // Announcer clips are 0.62 s; the music tracks 2 s.
  static void Register(E e, const char* name, bool queued, float delay = 0, const char* folder = "Announcer") {
    AudioEffectInfo::RegisterAudioInfo(int(e), folder, name, queued ? 1 : 0, delay);
  }
  // Frames until the current clip is over and the next slot has been served.
  void UntilCurrentEnds() {
    // The limit of 600 frames is 10 s, longer than the clips used here, so an event that never
    // ends fails a later check instead of hanging the test.
    for (int i = 0; i < 600 && mgr->curAudioEvent != E::none; ++i) {
      E before = mgr->curAudioEvent;
      float started = mgr->curAudioStartTime;
      Frames(1);
      // The start time is compared as well, because the same event may follow itself and the event
      // alone would then look unchanged.
      if (mgr->curAudioEvent != before || mgr->curAudioStartTime != started) return;
    }
  }

  Settings* settings = nullptr;
  rt::AudioSource* src = nullptr;
  AudioEffectMgr* mgr = nullptr;
};

TEST_F(SoundEventsTest, RegistrationKeepsValidEntriesAndSplitsNamesAtEverySemicolon) {
  EXPECT_FALSE(AudioEffectInfo::audioDict) << "created by the first registration";
  struct Case {
    int event;
    const char* path;
    const char* names;
  } ignored[] = {{0, "Announcer", "a.wav"}, {-3, "Announcer", "a.wav"}, {5, "", "a.wav"}, {5, "Announcer", ""}};
  for (const auto& c : ignored) AudioEffectInfo::RegisterAudioInfo(c.event, c.path, c.names, 1, 0);
  // Even a rejected registration creates the table; it just adds no entry.
  ASSERT_TRUE(AudioEffectInfo::audioDict);
  EXPECT_TRUE(AudioEffectInfo::audioDict->empty());

  AudioEffectInfo::RegisterAudioInfo(2, "Announcer", "a.wav", 1, 0);
  AudioEffectInfo::RegisterAudioInfo(2, "Other", "a;;b;", 0, 1.5f);
  AudioEffectInfo::RegisterAudioInfo(99, "Announcer", "x", 1, 0);  // no member: still kept
  auto info = AudioEffectInfo::Find(E::doubleKill);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->audioPath, "Other") << "the second registration replaces the first";
  // Two neighbouring semicolons and a final one each yield an empty name, so "a;;b;" gives four
  // names. The empty ones stay in the list and can be drawn.
  EXPECT_EQ(info->audioNames, (std::vector<std::string>{"a", "", "b", ""}));
  EXPECT_FALSE(info->playInQueue) << "queued only for 1";
  EXPECT_FLOAT_EQ(info->delayTime, 1.5f);
  EXPECT_TRUE(AudioEffectInfo::Find(AudioEvents(99)));
  AudioEffectInfo::ClearAudioInfos();
  EXPECT_FALSE(AudioEffectInfo::Find(E::doubleKill));
}

TEST_F(SoundEventsTest, TheSecondQueuedEventWinsAndPlaysWhenTheClipEnds) {
  Register(E::firstBlood, "first_blood.wav", true);
  Register(E::doubleKill, "double_kill.wav", true);
  Register(E::tripleKill, "triple_kill.wav", true);
  mgr->PostAudioEvent(E::firstBlood);
  EXPECT_EQ(Sounding(src), std::vector<std::string>{"first_blood"}) << "nothing playing: at once";
  ASSERT_EQ(src->activeVoices().size(), 1u);
  EXPECT_FLOAT_EQ(src->activeVoices()[0].volume, 0.8f) << "at the effect volume";
  mgr->PostAudioEvent(E::doubleKill);
  Frames(6);
  // There is a single next slot, so this post overwrites the double kill that has waited there for
  // 6 frames.
  mgr->PostAudioEvent(E::tripleKill);
  EXPECT_EQ(mgr->nextAudioEvent, E::tripleKill);
  EXPECT_EQ(Sounding(src), std::vector<std::string>{"first_blood"}) << "queued posts wait";

  // The clip is 0.62 s of real time, also in slow motion.
  rt::Time::SetTimeScale(0.3f);
  int frames = 0;
  while (mgr->curAudioEvent == E::firstBlood && frames < 100) Frames(1), ++frames;
  // The 38th frame is the first one past 37.2, and 38 - 6 = 32. Were the clip timed in game time,
  // the scale of 0.3 would make this wait much longer.
  EXPECT_EQ(frames, 32) << "37.2 frames of 1/60 s after the start, less the 6 already run";
  EXPECT_EQ(mgr->curAudioEvent, E::tripleKill);
  EXPECT_EQ(mgr->nextAudioEvent, E::none);
  EXPECT_EQ(Sounding(src), std::vector<std::string>{"triple_kill"}) << "the double kill was replaced";
  UntilCurrentEnds();
  EXPECT_EQ(mgr->curAudioEvent, E::none);
  EXPECT_TRUE(Sounding(src).empty());
}

TEST_F(SoundEventsTest, AQueuedEventThatWaitedTooLongIsDropped) {
  Register(E::gameStart, "lobby_01.wav", true, 0, "Music");  // a 2 s clip
  Register(E::firstBlood, "first_blood.wav", true);
  // The event waits for whatever is left of the 2 s clip. Queued at once it waits the full 2 s and
  // is dropped; one frame later it waits a frame less and still plays; after 30 frames it waits
  // 1.5 s. The limit is thus pinned to within a frame.
  struct Case {
    int framesBeforeQueueing;  // into the 2 s clip
    bool plays;
  } cases[] = {{0, false}, {30, true}, {1, true}};
  for (const auto& c : cases) {
    mgr->PostAudioEvent(E::gameStart);
    ASSERT_EQ(mgr->curAudioEvent, E::gameStart);
    Frames(c.framesBeforeQueueing);
    mgr->PostAudioEvent(E::firstBlood);
    UntilCurrentEnds();
    EXPECT_EQ(mgr->curAudioEvent, c.plays ? E::firstBlood : E::none) << c.framesBeforeQueueing;
    EXPECT_EQ(mgr->nextAudioEvent, E::none);
    // Lets the first blood play out when it was served, and returns at once when nothing is
    // current, so the next case starts idle.
    UntilCurrentEnds();
    ASSERT_EQ(mgr->curAudioEvent, E::none) << "idle afterwards";
  }
}

TEST_F(SoundEventsTest, RepeatedExplosionsAndWeaponSpawnsAreDroppedWhileTheyPlay) {
  Register(E::Explosion, "explosion_01.wav", true, 0, "Sounds");  // through the weapons loader
  Register(E::weaponSpawn, "first_blood.wav", true);
  mgr->PostAudioEvent(E::Explosion);
  EXPECT_EQ(Sounding(src), std::vector<std::string>{"explosion_01"});
  mgr->PostAudioEvent(E::Explosion);
  EXPECT_EQ(mgr->nextAudioEvent, E::none) << "a repeat is dropped";
  mgr->PostAudioEvent(E::weaponSpawn);
  EXPECT_EQ(mgr->nextAudioEvent, E::weaponSpawn) << "another event takes the next slot";
  UntilCurrentEnds();
  ASSERT_EQ(mgr->curAudioEvent, E::weaponSpawn);
  mgr->PostAudioEvent(E::weaponSpawn);
  EXPECT_EQ(mgr->nextAudioEvent, E::none);
  // Only a repeat of the current event is dropped. The explosion is no longer current, so it is
  // accepted again.
  mgr->PostAudioEvent(E::Explosion);
  EXPECT_EQ(mgr->nextAudioEvent, E::Explosion);
}

TEST_F(SoundEventsTest, AnUnqueuedEventPlaysOverTheCurrentOneAndItsEndServesTheNextSlot) {
  Register(E::gameStart, "lobby_01.wav", true, 0, "Music");
  Register(E::king, "king_is_missing.wav", false);
  Register(E::doubleKill, "double_kill.wav", false);
  Register(E::firstBlood, "first_blood.wav", true);
  mgr->PostAudioEvent(E::gameStart);
  mgr->PostAudioEvent(E::firstBlood);
  {
    EngineTest::ErrorCounter errors;
    mgr->PostAudioEvent(E::king);
    EXPECT_EQ(errors.errors, 1) << "the loader reports the missing clip";
  }
  EXPECT_EQ(mgr->curAudioEvent, E::gameStart) << "no clip: the slots stay";
  // 60 frames are 1 s, half of the music track, so the track still sounds under the double kill.
  Frames(60);
  mgr->PostAudioEvent(E::doubleKill);
  EXPECT_EQ(Sounding(src), (std::vector<std::string>{"lobby_01", "double_kill"})) << "overlapping";
  // The unqueued event takes over the current slot but leaves the next one alone, so the first
  // blood goes on waiting.
  EXPECT_EQ(mgr->curAudioEvent, E::doubleKill);
  UntilCurrentEnds();  // 0.62 s after the double kill, long before the 2 s track ends
  EXPECT_EQ(mgr->curAudioEvent, E::firstBlood);
  // The queueing time is still readable after the slot was served. The wait is 1 s of frames plus
  // the 0.62 s clip, rounded up to whole frames, and so below the 2 s at which a post is dropped.
  EXPECT_NEAR(rt::Time::realtimeSinceStartup() - mgr->nextAudioInQueueTime, 1.65f, 0.02f);
}

TEST_F(SoundEventsTest, DelayedPostsAreHandledEachAfterItsOwnDelayOfGameTime) {
  Register(E::doubleKill, "double_kill.wav", false, 1.5f);
  rt::Time::SetTimeScale(0.5f);
  float posted = rt::Time::time();
  mgr->PostAudioEvent(E::doubleKill);
  // 60 frames at half speed are 0.5 s, so the second post is due at 0.5 + 1.5 = 2.0 s after the
  // first one.
  Frames(60);  // 0.5 s of game time
  mgr->PostAudioEvent(E::doubleKill);
  std::vector<float> started;
  // A voice stays active over many frames; only one with a later start than the last seen counts
  // as new.
  double lastStart = -1;
  for (int i = 0; i < 600 && started.size() < 2; ++i) {
    Frames(1);
    for (const auto& v : src->activeVoices())
      if (v.startDsp > lastStart) {
        lastStart = v.startDsp;
        started.push_back(rt::Time::time() - posted);
      }
  }
  ASSERT_EQ(started.size(), 2u);
  EXPECT_NEAR(started[0], 1.5f, 0.01f);
  EXPECT_NEAR(started[1], 2.0f, 0.01f);

  // An entry cleared while the delay runs is not played.
  mgr->PostAudioEvent(E::doubleKill);
  // The entry is looked up again when the delay is over, so clearing the table cancels the post.
  // The 400 frames are 3.3 s of game time, well past the 1.5 s.
  AudioEffectInfo::ClearAudioInfos();
  Frames(400);
  EXPECT_EQ(src->activeVoices().size(), 0u);
}

TEST_F(SoundEventsTest, NamesAreDrawnUniformlyAndBadNamesPlayNothing) {
  Register(E::king, "double_kill.wav;triple_kill.wav", false);
  std::map<std::string, int> counts;
  for (int i = 0; i < 400; ++i) {
    mgr->PlayAudio(E::king);
    auto voices = src->activeVoices();
    ASSERT_FALSE(voices.empty());
    // The newest voice is the last one in the list; older ones may still sound because the calls
    // overlap.
    counts[voices.back().clip->name()]++;
  }
  EXPECT_EQ(counts.size(), 2u);
  // 200 of the 400 draws are expected for each name. The fixture seeds the random generator, so
  // the counts repeat from run to run.
  EXPECT_GT(counts["double_kill"], 160);
  EXPECT_GT(counts["triple_kill"], 160);

  // An empty drawn name, a missing settings instance or source: nothing, silently.
  src->Stop();
  mgr->curAudioEvent = E::none;
  // A lone semicolon gives two empty names, so whichever is drawn is empty.
  Register(E::exceed, ";", false);
  EngineTest::ErrorCounter errors;
  mgr->PostAudioEvent(E::exceed);
  mgr->PostAudioEvent(E::none);
  rt::Object::DestroyImmediate(settings->gameObject());
  // The king still has two good clips registered, so the silence comes from the missing settings.
  mgr->PostAudioEvent(E::king);
  EXPECT_TRUE(Sounding(src).empty());
  EXPECT_EQ(mgr->curAudioEvent, E::none);
  EXPECT_EQ(errors.errors, 0);
}

}  // namespace
