// Background music: the track choice by mode, restarts on a firing level change, the silencing
// and resuming of the voice panel, the lobby starter and a second player removing itself.
#include <set>

#include "combat/audio/battle_bg_audio.h"
#include "tests/combat/combat_audio_fixture.h"
#include "foundation/config/dev_config.h"

namespace {

using combattest::AudioTest;

class MusicTest : public AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    cam = MakeMainCamera();
    for (const char* n : {"first", "second", "third"}) tracks.push_back(Clip(3, n));
  }
  // A music player with the first `n` tracks, through its first frame.
  BattleBgAudio* MakePlayer(size_t n, const char* name = "BattleBgAudio") {
    auto* go = rt::GameObject::Create(name);
    go->SetActive(false);
    auto* music = go->AddComponent<BattleBgAudio>();
    for (size_t i = 0; i < n; ++i) music->clips.push_back(tracks[i]);
    go->SetActive(true);
    Frames(1);
    return music;
  }
  rt::AudioSource* Source() const { return cam->GetComponent<rt::AudioSource>(); }
  std::string Playing() const {
    auto s = Sounding(Source());
    return s.empty() ? "" : s[0];
  }
  // When the music last started; -1 while silent.
  double StartedAt() const {
    auto v = Source()->voices();
    return v.empty() ? -1 : v[0].startDsp;
  }
  // Calls ChangeLevel until the draw fires (about 1 in 10); every call before it leaves the
  // music alone.
  int ChangeLevelUntilItFires(BattleBgAudio* music) {
    for (int i = 1; i <= 500; ++i) {
      double before = StartedAt();
      rt::AudioSettings::AdvanceDspTime(0.5);
      music->ChangeLevel();
      if (StartedAt() != before) return i;
    }
    return 0;
  }

  rt::Camera* cam = nullptr;
  std::vector<rt::AudioClip*> tracks;
};

TEST_F(MusicTest, TheModeChoosesTheTrack) {
  struct Case {
    int mode;
    size_t tracks;
    const char* plays;
  } cases[] = {{1, 2, "first"}, {2, 3, "second"}, {0, 1, "first"}, {2, 1, "first"}, {1, 3, "first"}};
  for (const auto& c : cases) {
    DevConfig::BackGroundMusicMode = c.mode;
    BattleBgAudio* music = MakePlayer(c.tracks);
    EXPECT_EQ(Playing(), c.plays) << "mode " << c.mode << ", " << c.tracks << " tracks";
    EXPECT_TRUE(Source()->loop());
    rt::Object::DestroyImmediate(music->gameObject());
  }
  // Mode 0 draws among all tracks.
  DevConfig::BackGroundMusicMode = 0;
  BattleBgAudio* music = MakePlayer(3);
  std::set<std::string> heard;
  for (int i = 0; i < 60; ++i) {
    music->Play();
    heard.insert(Playing());
  }
  EXPECT_EQ(heard.size(), 3u);
  // Another mode leaves the clip as it is.
  DevConfig::BackGroundMusicMode = 7;
  Source()->SetClip(tracks[2]);
  music->PlayLobby();
  EXPECT_EQ(Playing(), "third");
}

TEST_F(MusicTest, AFiringChangeLevelRestartsTheTrackFromItsBeginning) {
  DevConfig::BackGroundMusicMode = 1;
  BattleBgAudio* music = MakePlayer(2);
  ASSERT_EQ(Playing(), "first");
  int calls = ChangeLevelUntilItFires(music);
  ASSERT_GT(calls, 0);
  EXPECT_LT(calls, 100);
  EXPECT_EQ(Playing(), "first");
  EXPECT_DOUBLE_EQ(StartedAt(), rt::AudioSettings::dspTime());
  EXPECT_EQ(Source()->time(), 0) << "from its beginning";
}

TEST_F(MusicTest, StopSilencesAndAChangeLevelOrResumeStartsAgain) {
  DevConfig::BackGroundMusicMode = 2;
  BattleBgAudio* music = MakePlayer(3);
  music->Stop();
  EXPECT_EQ(Playing(), "");
  EXPECT_FALSE(music->stop);
  EXPECT_GT(ChangeLevelUntilItFires(music), 0) << "Stop leaves the flag: the music can start again";
  EXPECT_EQ(Playing(), "second");

  music->stop = true;
  music->Stop();
  music->PlayLobby();
  music->Play();
  EXPECT_EQ(Playing(), "") << "nothing starts while stopped";
  music->Resume();
  EXPECT_FALSE(music->stop);
  EXPECT_EQ(Playing(), "second");

  // With no tracks: the lobby start leaves what plays, a new pick silences.
  music->clips.clear();
  music->PlayLobby();
  EXPECT_EQ(Playing(), "second");
  music->Play();
  EXPECT_EQ(Playing(), "");
}

TEST_F(MusicTest, ASecondPlayerRemovesItselfAndTheLobbyStarterUsesTheFirst) {
  DevConfig::BackGroundMusicMode = 1;
  BattleBgAudio* first = MakePlayer(2);
  double started = StartedAt();
  auto* later = rt::GameObject::Create("LaterMusic");
  EXPECT_FALSE(later->AddComponent<BattleBgAudio>());
  EXPECT_FALSE(rt::IsAlive(later)) << "its whole object goes at once";
  EXPECT_EQ(BattleBgAudio::ins(), first);
  Frames(2);
  EXPECT_EQ(StartedAt(), started) << "the first keeps playing";

  rt::AudioSettings::AdvanceDspTime(1);
  rt::GameObject::Create("Login")->AddComponent<GameLiginAudioPlay>();
  Frames(1);
  EXPECT_DOUBLE_EQ(StartedAt(), rt::AudioSettings::dspTime()) << "the lobby music starts anew";
  rt::Object::DestroyImmediate(first->gameObject());
  EXPECT_FALSE(BattleBgAudio::ins());
}

TEST_F(MusicTest, WithoutAMainCameraNothingStarts) {
  rt::Object::DestroyImmediate(cam->gameObject());
  BattleBgAudio* music = MakePlayer(2);
  music->PlayLobby();
  music->Play();
  music->Stop();
  music->Resume();
  EXPECT_TRUE(rt::FindObjectsOfType<rt::AudioSource>().empty());
}

}  // namespace
