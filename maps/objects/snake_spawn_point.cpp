/*
 * Adds up frame time and raises CanSpawn once startSpawnAfterSecond is reached. After
 * WillSpawnSnake has set isSpawn, Update no longer raises it, which is what limits the point to a
 * single spawn.
 */
#include "maps/objects/snake_spawn_point.h"

#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"

RT_TYPE(SnakeSpawnPoint, rt::ScriptBehaviour) {
  using S = SnakeSpawnPoint;
  t.Field("startSpawnAfterSecond", &S::startSpawnAfterSecond);
  t.Field("CanSpawn", &S::CanSpawn);
  t.Field("time", &S::time);
  t.Field("isSpawn", &S::isSpawn);
  t.Method("WillSpawnSnake", &S::WillSpawnSnake);
}

rt::Vector3 SnakeSpawnPoint::GetSpawnPosition() const { return transform()->position(); }

void SnakeSpawnPoint::Update() {
  time += rt::Time::deltaTime();
  if (!isSpawn && time >= startSpawnAfterSecond) CanSpawn = true;
}
