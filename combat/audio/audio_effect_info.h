#pragma once
// Announcer and event sounds: the events game code posts, and the table the scripts fill with
// which clips each event plays, from which folder, queued or not and after what delay.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

enum class AudioEvents : int32_t {
  none = 0,  // never posted: the empty value of the player's slots
  gameStart = 1,
  doubleKill = 2,
  tripleKill = 3,
  leftTow = 4,
  blackHole = 5,
  king = 6,
  firstBlood = 7,
  weaponSpawn = 8,
  exceed = 9,
  quitGame = 10,
  roundTime4 = 11,
  roundTime3 = 12,
  Explosion = 13,  // its clips come through the weapons loader
};

// The sound of one registered event.
class AudioEffectInfo {
 public:
  std::string audioPath;                // the folder: the bundle name given to the loader
  std::vector<std::string> audioNames;  // candidate clip names (empty pieces kept)
  bool playInQueue = false;             // waits for the sound that is playing
  float delayTime = 0;                  // seconds of game time before it is handled; <= 0: at once

  using Table = std::map<AudioEvents, std::shared_ptr<AudioEffectInfo>>;
  // Event to sound; null until the first registration. Replaced entries, never single removals.
  static inline std::unique_ptr<Table> audioDict;

  // Stores (or replaces) the sound of a positive event number; `name` is split at every ';'.
  // Event numbers of 0 or less and an empty path or name change nothing.
  static void RegisterAudioInfo(int audioEventInt, const std::string& path, const std::string& name, int inQueue,
                                float delay);
  static void ClearAudioInfos();
  // The entry of an event, or null.
  static std::shared_ptr<AudioEffectInfo> Find(AudioEvents e);
};

// A clip of the audio manager's table: folder, name and delay.
struct AudioInfo {
  std::string sAudioClipPath;
  std::string sAudioClipName;
  float fDelay = 0;
};
