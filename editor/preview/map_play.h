#pragma once
// What the map preview and the editor's test play share when they play a map offline: the
// cameras and count-in for the level's map record, a character placed on a random start point with
// its identity and the player's skin, held still for a moment, and the restart after a kill.
#include <cstdint>
#include <functional>
#include <string>

#include "runtime/engine/coroutine.h"
#include "runtime/engine/fwd.h"
#include "runtime/engine/object.h"

class GameMgr;
class PlayerRootScript;
class SceneLevelInfo;

namespace MapPlay {

// Who a placed character is.
struct Seat {
  int layer = 20;  // the object, every collider's object and the info's layer
  int64_t luuid = 0;
  std::string uuid;
  std::string name;
  int team = 0;
  // Control (the player's) or a bot driver, given before the character is placed.
  std::function<void(PlayerRootScript*)> control;
  // Run first on the new character (its colours), when given.
  std::function<void(PlayerRootScript*)> colour;
  // The joints shown: those the worn skin leaves visible (stored as the player's), or else the
  // player's stored set as it is.
  bool jointsFromSkin = true;
};

// The player's own seat: the account's ids, the stored name ("PlayerName") and team icon
// ("teamid"), under the player's control.
Seat OwnSeat();
// Wide maps follow with the wild-melee camera and count in for a fight; race maps follow the
// racer (their manager added to `host`) and count in for a race; other maps count in for a fight.
void StartAnimationAndCameras(GameMgr* game, SceneLevelInfo* level, rt::GameObject* host);
// The player's own skin parts, and the joints the skin leaves visible (or the player's stored set).
void AddSkinToCharacter(PlayerRootScript* controller, bool jointsFromSkin = true);
// A new character from the character template with the seat's identity, in the game manager's
// list, moved onto a random start point of the level and dressed; null without a template.
PlayerRootScript* SpawnCharacter(GameMgr* game, SceneLevelInfo* level, const Seat& seat, const char* who);
// Frozen until the end of the frame and 1 s of real time more, then released.
rt::Routine HoldThenRelease(rt::Ref<PlayerRootScript> controller);
// After a kill: 1.5 s of real time in slow motion, normal time, 0.5 s, then `reload`.
rt::Routine RestartAfterKill(std::function<void()> reload);

}  // namespace MapPlay
