#pragma once
// A bot match offline: the managers a battle scene needs, an arena, fighters in seats (bots or
// idle dummies) and the knock-out rule. Shared by the tests, the benchmark and the client's
// practice fight.
#include <vector>

#include "characters/body/character_builder.h"
#include "runtime/engine/fwd.h"
#include "runtime/engine/object.h"

class GameMgr;
class PlayerRootScript;

class BotArena {
 public:
  // Settings, tables, controls, the body-system runner, weapon loader, room client and game
  // manager in the active scene, the physics settings, and an arena of `halfLength` either side:
  // with `platform` false, only its kill zones and walls, around a floor the caller builds.
  static BotArena Build(float halfLength = 14, bool platform = true);

  // A fighter of seat 1-4 standing at `z`, listed by the game manager; a bot gets a driver. The
  // colour id is the seat's unless given.
  PlayerRootScript* AddFighter(int seat, float z, bool bot, int colorId = 0);
  // The same with the hip at `hip` (a start point above the floor, on a step or a platform).
  PlayerRootScript* AddFighter(int seat, const rt::Vector3& hip, bool bot, int colorId = 0);
  // Play starts on the level: the drivers start.
  void StartMatch();
  // Weapon `index` (counted from 1) dropped in at `z`; null when it cannot be spawned.
  rt::GameObject* DropWeapon(int index, float z);
  // Dead (hit points gone, or into a kill zone).
  static bool KnockedOut(const PlayerRootScript* p);
  // The fighters not knocked out.
  int Standing() const;

  rt::Ref<GameMgr> mgr;
  CharacterBuilder::Arena arena;
  std::vector<rt::Ref<PlayerRootScript>> fighters;
};
