#pragma once
// Carried by the snake weapon's bullet: on the host it asks the room for one snake of its type at
// its own place and facing, owned by the shooter; on every client it then removes itself.
#include "maps/objects/snake_robot_controller.h"
#include "runtime/engine/component.h"

class PlayerRootScript;

class SnakeBulletSpawner : public rt::ScriptBehaviour {
 public:
  SnakeSpawnType type = SnakeSpawnType::Normal;
  bool hasSpawn = false;
  // The shooter, set by the gun.
  rt::Ref<PlayerRootScript> ownner;

  void Start() override;
};
