#pragma once
// What the offline runners (the map preview, the galleries, offline map play) and the editor's test
// play share when they play a map offline: the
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
  // The seat in the room (0: none). The race counts finishes by seat, so a lone player holds 1.
  int32_t id_in_room = 0;
  // Control (the player's) or a bot driver, given before the character is placed.
  std::function<void(PlayerRootScript*)> control;
  // Run first on the new character (its colours), when given.
  std::function<void(PlayerRootScript*)> colour;
  // The joints shown: those the worn skin leaves visible (stored as the player's), or else the
  // player's stored set as it is.
  bool jointsFromSkin = true;
};

// The player's own seat: the account's ids, the stored name ("PlayerName") and team icon
// ("teamid"), the room's first seat, under the player's control.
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

// How a runner's own character (of OwnSeat) comes into its level.
struct OwnSpawn {
  const char* who = "";
  // As the seat's: the new character's colours, and the joints shown.
  std::function<void(PlayerRootScript*)> colour;
  bool jointsFromSkin = true;
  // The level's cameras and count-in, once the game has started; when empty,
  // StartAnimationAndCameras with the runner's object as host.
  std::function<void(GameMgr*, SceneLevelInfo*)> startLevel;
  // After the hold, while the runner and its character still exist.
  std::function<void()> released;
};
// The runner's old character removed, the game started, the level's cameras and count-in, then
// the own character spawned and kept in `player`; null when none could be made.
rt::Ref<PlayerRootScript> StartGameAndSpawnOwn(GameMgr* game, rt::Ref<rt::GameObject>& player, rt::GameObject* host,
                                               const OwnSpawn& how);
// The offline runners' spawn: 1 s of real time, StartGameAndSpawnOwn with the runner's `mgr` and
// `player`, then the hold. Ends wherever the runner is gone.
template <class Runner>
rt::Routine SpawnOwnCharacter(rt::Ref<Runner> runner, OwnSpawn how) {
  co_await rt::WaitForSecondsRealtime(1);
  if (!runner) co_return;
  rt::Ref<PlayerRootScript> held = StartGameAndSpawnOwn(runner->mgr.get(), runner->player, runner->gameObject(), how);
  if (!held) co_return;
  co_await HoldThenRelease(held);
  if (runner && held && how.released) how.released();
}

// After a kill: 1.5 s of real time in slow motion, normal time, 0.5 s, then `reload`.
rt::Routine RestartAfterKill(std::function<void()> reload);

}  // namespace MapPlay
