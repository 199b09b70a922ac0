#pragma once
// A level's snake spawn point: ready a few seconds after its creation, used by its one spawn.
#include "runtime/engine/component.h"
#include "runtime/math/vector.h"

class SnakeSpawnPoint : public rt::ScriptBehaviour {
 public:
  // Seconds from creation until the point may spawn.
  float startSpawnAfterSecond = 3;
  // Ready and not used yet.
  bool CanSpawn = false;
  // Seconds since creation.
  float time = 0;
  // The one snake was spawned.
  bool isSpawn = false;

  void WillSpawnSnake() {
    isSpawn = true;
    CanSpawn = false;
  }
  rt::Vector3 GetSpawnPosition() const;
  void Update() override;
};
