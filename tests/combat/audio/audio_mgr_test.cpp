// The audio services: the clip loaders and their caches, the sound preferences' first run, the
// volumes without settings, in-game sounds on an object, explosion batching, the self-removing
// one-shot and the global one-shot player.
#include "combat/audio/audio_mgr.h"
#include "combat/audio/audio_volume.h"
#include "combat/audio/auto_destroy_audio.h"
#include "combat/audio/common_audio.h"
#include "combat/audio/explosion_audio_process.h"
#include "tests/combat/combat_audio_fixture.h"
#include "foundation/config/dev_config.h"

namespace {

using combattest::AudioTest;
using combattest::Logs;
using rt::PlayerPrefs;

// Adds nothing to AudioTest except a suite name of its own.
class AudioMgrTest : public AudioTest {};

TEST_F(AudioMgrTest, AudioLoaderCachesLiveClipsAndRetriesMissingOnes) {
  // Creates the loaders first, because AudioLoader::ins() is read straight afterwards and has to
  // be set.
  MakeLoaders();
  AudioLoader* loader = AudioLoader::ins();
  ASSERT_TRUE(loader);
  rt::AudioClip* a = loader->LoadAudio("Sounds", "count_down_01.wav");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->name(), "count_down_01");
  EXPECT_NEAR(a->length(), 0.15f, 1e-4f);
  // The same pointer comes back, so the second request is served from the cache. Its key joins
  // folder and file name with a slash and keeps the extension, which the clip's own name drops.
  EXPECT_EQ(loader->LoadAudio("Sounds", "count_down_01.wav"), a);
  EXPECT_TRUE(loader->__cache_prototype.count("Sounds/count_down_01.wav"));

  {
    Logs logs;
    // The same missing file is asked for twice and logs twice: a cached null does not count as a
    // hit, so the lookup is repeated. An unknown folder fails earlier, with a message about the
    // bundle.
    EXPECT_FALSE(loader->LoadAudio("Sounds", "none.wav"));
    EXPECT_FALSE(loader->LoadAudio("Sounds", "none.wav"));
    EXPECT_FALSE(loader->LoadAudio("Nowhere", "none.wav"));
    EXPECT_EQ(logs.Errors(), (std::vector<std::string>{"can not find asset Assets/RawResources/Audio/Sounds/none.wav",
                                                       "can not find asset Assets/RawResources/Audio/Sounds/none.wav",
                                                       "can not find ab Nowhere"}));
    EXPECT_TRUE(loader->__cache_prototype.count("Sounds/none.wav")) << "a miss is cached as null";
  }
  // Unloading with the objects kills the clip; the cache keeps the key and loads it anew.
  loader->Unload(true);
  EXPECT_FALSE(rt::IsAlive(a));
  EXPECT_EQ(loader->cachedBundleCount(), 0u);
  rt::AudioClip* again = loader->LoadAudio("Sounds", "count_down_01.wav");
  ASSERT_TRUE(again);
  EXPECT_NE(again, a);
  // Destroy clears both the singleton and the cache, so later callers of ins() get null.
  loader->Destroy();
  EXPECT_FALSE(AudioLoader::ins());
  EXPECT_TRUE(loader->__cache_prototype.empty());
}

TEST_F(AudioMgrTest, WeaponSoundsAreCachedExceptOnTheLowestTier) {
  MakeLoaders();
  WeaponsLoader* loader = WeaponsLoader::ins();
  ASSERT_TRUE(loader);
  rt::AudioClip* a = loader->LoadAudio("Sounds", "explosion_01.wav");
  ASSERT_TRUE(a);
  EXPECT_EQ(loader->LoadAudio("Sounds", "explosion_01.wav"), a);
  EXPECT_EQ(loader->__cache_prototype.size(), 1u);
  // Dropping the bundles empties the clip cache as well, which gives the next part of the test a
  // clean start.
  loader->RemoveAllAssetbundles(false);
  EXPECT_TRUE(loader->__cache_prototype.empty());

  // Set after the cache has been emptied. The load below still returns a clip, but no entry for it
  // appears.
  DevConfig::MemoryUseageType = MemoryUseageType::Tie;
  rt::AudioClip* b = loader->LoadAudio("Sounds", "explosion_01.wav");
  ASSERT_TRUE(b);
  EXPECT_TRUE(loader->__cache_prototype.empty()) << "nothing kept on the lowest tier";
  Logs logs;
  EXPECT_FALSE(loader->LoadAudio("Sounds", "none.wav"));
  EXPECT_EQ(logs.ErrorCount(), 1u);
}

TEST_F(AudioMgrTest, FirstRunOfTheSoundPreferencesWritesTheirDefaults) {
  auto* cam = MakeMainCamera();
  // The music source sits on the main camera's object, which is where AudioVolume looks for it
  // when applying the music volume.
  auto* music = cam->gameObject()->AddComponent<rt::AudioSource>();
  Settings* s = MakeSettings(0, 0);
  // The settings wrote their own defaults; the sound step alone on an empty store:
  PlayerPrefs::DeleteAll();
  rt::GameObject::Create("AudioVolume")->AddComponent<AudioVolume>();
  // One frame lets the new component run its startup, which writes the missing preferences and
  // copies them into the settings.
  Frames(1);
  EXPECT_EQ(PlayerPrefs::GetInt("music_on"), 1);
  EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("volume"), 0.5f);
  EXPECT_EQ(PlayerPrefs::GetInt("music_effect_on"), 1);
  EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("soundEffect"), 0.5f);
  EXPECT_FLOAT_EQ(s->volume, 0.5f);
  EXPECT_FLOAT_EQ(s->soundEffect, 0.5f);
  EXPECT_FLOAT_EQ(music->volume(), 0.5f) << "the music source follows";

  // Stored switches off keep their stored volumes but give 0.
  PlayerPrefs::SetInt("music_on", 0);
  // Music is switched off with 0.8 stored, and effects are switched on with 0.3 stored. A second
  // AudioVolume applies them: music gives 0 while its 0.8 stays in the store, and effects give
  // 0.3.
  PlayerPrefs::SetFloat("volume", 0.8f);
  PlayerPrefs::SetInt("music_effect_on", 1);
  PlayerPrefs::SetFloat("soundEffect", 0.3f);
  rt::GameObject::Create("AudioVolume2")->AddComponent<AudioVolume>();
  Frames(1);
  EXPECT_EQ(s->volume, 0);
  EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("volume"), 0.8f);
  EXPECT_FLOAT_EQ(s->soundEffect, 0.3f);
  EXPECT_EQ(music->volume(), 0);
}

TEST_F(AudioMgrTest, VolumesWithoutSettingsComeFromThePreferencesAndStayCached) {
  auto* mgrObj = rt::GameObject::Create("AudioMgr");
  // The source is on a child and not on the AudioMgr object itself, so finding it requires a
  // search through the children.
  auto* child = rt::GameObject::Create("Speaker", mgrObj->transform());
  auto* speaker = child->AddComponent<rt::AudioSource>();
  mgrObj->AddComponent<AudioMgr>();
  Frames(1);
  EXPECT_EQ(AudioMgr::m_pAudioSource.get(), speaker) << "found among the children";

  PlayerPrefs::SetInt("music_effect_on", 0);
  PlayerPrefs::SetFloat("soundEffect", 0.7f);
  // The first read without settings sees the effect switch off, gives 0 and keeps that answer.
  // Turning the switch on afterwards changes nothing until a Settings object has existed.
  EXPECT_EQ(AudioMgr::GetVolume(), 0);
  EXPECT_EQ(speaker->volume(), 0);
  PlayerPrefs::SetInt("music_effect_on", 1);
  EXPECT_EQ(AudioMgr::GetVolume(), 0) << "kept until settings exist";
  // Live settings take precedence over the kept 0 and over the preferences: effects give 0.9 and
  // music 0.25.
  Settings* s = MakeSettings(0.25f, 0.9f);
  EXPECT_FLOAT_EQ(AudioMgr::GetVolume(), 0.9f);
  EXPECT_FLOAT_EQ(AudioMgr::GetBGMVolume(), 0.25f);
  // With the settings gone the preferences count again. The effect switch is now 1, so the stored
  // 0.7 is returned, neither the earlier 0 nor the settings' 0.9.
  rt::Object::DestroyImmediate(s->gameObject());
  EXPECT_FLOAT_EQ(AudioMgr::GetVolume(), 0.7f) << "read again once the settings went";

  PlayerPrefs::SetFloat("volume", 0.4f);
  // A missing music switch counts as off, so the stored 0.4 is not used. Once the switch is
  // written, the next call returns it at once.
  EXPECT_EQ(AudioMgr::GetBGMVolume(), 0) << "music_on missing";
  PlayerPrefs::SetInt("music_on", 1);
  EXPECT_FLOAT_EQ(AudioMgr::GetBGMVolume(), 0.4f);

  AudioMgr::RegisterSingletonAudio("UI", "click.wav", 0.2f);
  // Sounds are registered by file name alone, so the second call with the same name replaces the
  // first entry's folder instead of adding another.
  AudioMgr::RegisterSingletonAudio("UI2", "click.wav", 0.3f);
  ASSERT_EQ(AudioMgr::m_pAudioInfoDict.size(), 1u);
  EXPECT_EQ(AudioMgr::m_pAudioInfoDict["click.wav"].sAudioClipPath, "UI2");
  // The source and the dictionary are static, so destroying the object has to clear them or they
  // would carry over to the next manager.
  rt::Object::DestroyImmediate(mgrObj);
  EXPECT_FALSE(AudioMgr::m_pAudioSource);
  EXPECT_TRUE(AudioMgr::m_pAudioInfoDict.empty());
}

TEST_F(AudioMgrTest, InGameSoundsNeitherInterruptNorQueue) {
  MakeLoaders();
  MakeSettings(1, 0.6f);
  auto* go = rt::GameObject::Create("Point");
  AudioMgr::PlayInGameSound(go, "count_down_01.wav");
  auto* src = go->GetComponent<rt::AudioSource>();
  ASSERT_TRUE(src) << "a source is added";
  EXPECT_FALSE(src->playOnAwake());
  EXPECT_FLOAT_EQ(src->volume(), 0.6f);
  EXPECT_EQ(Sounding(src), std::vector<std::string>{"count_down_01"});
  // The start time is remembered because the clip name alone could not tell a sound that kept
  // playing from one that was restarted.
  double started = src->voices()[0].startDsp;
  // At 60 frames a second this is 0.05 s, so the 0.15 s clip is still sounding and the second
  // request is dropped. After ten more frames the clip has ended, and nothing starts until the
  // next request.
  Frames(3);
  AudioMgr::PlayInGameSound(go, "parkour_win_text_01.wav");
  EXPECT_EQ(Sounding(src), std::vector<std::string>{"count_down_01"});
  EXPECT_EQ(src->voices()[0].startDsp, started);
  Frames(10);  // the 0.15 s clip is over
  AudioMgr::PlayInGameSound(go, "parkour_win_text_01.wav");
  EXPECT_EQ(Sounding(src), std::vector<std::string>{"parkour_win_text_01"});

  // Lists: a clip drawn from them; nothing for a null or empty list or a missing object.
  auto* other = rt::GameObject::Create("Hit");
  std::vector<rt::Ref<rt::AudioClip>> none;
  // A null list returns before a source is added, while an empty list adds one and leaves it
  // silent.
  AudioMgr::PlayInGameSound(other, nullptr);
  EXPECT_FALSE(other->GetComponent<rt::AudioSource>());
  AudioMgr::PlayInGameSound(other, &none);
  ASSERT_TRUE(other->GetComponent<rt::AudioSource>());
  EXPECT_FALSE(other->GetComponent<rt::AudioSource>()->isPlaying());
  std::vector<rt::Ref<rt::AudioClip>> list = {Clip(1, "a"), Clip(1, "b")};
  // Which of the two clips is drawn is left open, so only the number of sounding clips is checked.
  AudioMgr::PlayInGameSound(other, &list);
  EXPECT_EQ(Sounding(other->GetComponent<rt::AudioSource>()).size(), 1u);
  // Calls with no object, by list and by file name, need only return without harm.
  AudioMgr::PlayInGameSound(nullptr, &list);
  AudioMgr::PlayInGameSound(nullptr, "count_down_01.wav");
  AudioMgr::PlayUISound("ui_button_click_01.wav");
}

TEST_F(AudioMgrTest, SixExplosionsInOneWindowGiveFive) {
  MakeSettings();
  rt::Camera* cam = MakeMainCamera();
  auto* batch = rt::GameObject::Create("Explosions")->AddComponent<ExplosionAudioProcess>();
  std::vector<rt::AudioClip*> clips;
  for (int i = 0; i < 6; ++i) {
    clips.push_back(Clip(0.5f, ("boom" + std::to_string(i)).c_str()));
    // Volumes rise from 0.1 to 0.6 so that each entry can be recognised. The sixth, boom5 at 0.6,
    // arrives when the batch is full and is dropped.
    batch->Add({clips.back(), 0.1f * float(i + 1)});
  }
  EXPECT_EQ(batch->timeBatchAudios.size(), 5u) << "maxCount 4 takes five";
  Frames(6);  // 0.1 s: the window is not over yet
  EXPECT_TRUE(cam->gameObject()->GetComponents<AutoDestroyAudio>().empty());
  Frames(1);
  auto players = cam->gameObject()->GetComponents<AutoDestroyAudio>();
  ASSERT_EQ(players.size(), 5u);
  // The batch is emptied from the back, so the first player holds boom4 with its volume of 0.5 and
  // the last holds boom0.
  EXPECT_EQ(players[0]->clip.get(), clips[4]) << "newest first";
  EXPECT_EQ(players[4]->clip.get(), clips[0]);
  EXPECT_FLOAT_EQ(players[0]->volume, 0.5f);
  EXPECT_TRUE(batch->timeBatchAudios.empty());
  auto* src = cam->GetComponent<rt::AudioSource>();
  ASSERT_TRUE(src);
  // All five players share one source on the camera object, so their clips overlap as separate
  // voices.
  EXPECT_EQ(src->activeVoices().size(), 5u);

  // Each player goes after its clip's length of game time; the object and its source stay.
  Frames(29);
  // After 29 frames, about 0.48 s, the half-second clips are still running; two more frames make
  // about 0.52 s and every player has removed itself.
  EXPECT_EQ(cam->gameObject()->GetComponents<AutoDestroyAudio>().size(), 5u);
  Frames(2);
  EXPECT_TRUE(cam->gameObject()->GetComponents<AutoDestroyAudio>().empty());
  EXPECT_TRUE(cam->GetComponent<rt::AudioSource>());
}

TEST_F(AudioMgrTest, CommonOneShotsNeedAnAudibleEffectVolume) {
  rt::AudioClip* clip = Clip(1);
  // Must be harmless while no CommonAudio exists. The second call has an instance but no settings,
  // and stays silent too.
  CommonAudio::PlayOneShot(clip);  // no instance
  auto* go = rt::GameObject::Create("CommonAudio");
  auto* au = go->AddComponent<rt::AudioSource>();
  go->AddComponent<CommonAudio>();
  CommonAudio::PlayOneShot(clip);  // no settings
  EXPECT_FALSE(au->isPlaying());
  // An effect volume of 0.001 counts as silent and 0.0011 as audible, which pins the limit from
  // both sides.
  Settings* s = MakeSettings(1, 0.001f);
  CommonAudio::PlayOneShot(clip);
  EXPECT_FALSE(au->isPlaying());
  s->soundEffect = 0.0011f;
  CommonAudio::PlayOneShot(clip);
  ASSERT_EQ(au->activeVoices().size(), 1u);
  // The voice takes its volume from the settings' soundEffect at the time of the call.
  EXPECT_FLOAT_EQ(au->activeVoices()[0].volume, 0.0011f);
  // Destroying the object must also clear the static instance, otherwise ins() would hand out a
  // dead player.
  rt::Object::DestroyImmediate(go);
  EXPECT_FALSE(CommonAudio::ins());
}

}  // namespace
