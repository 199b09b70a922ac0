/*
 * Removes two kinds of temporary collider: one counts its own solid time frame by frame, the other
 * hands its fixed lifetime to DestroyAfterTime at start.
 */
#include "maps/objects/collider_for_player_spawn.h"

#include "combat/effects/destroy_after_time.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/time.h"
#include "runtime/engine/type_registry.h"
#include "runtime/physics/collider.h"

void ColliderForPlayerSpawn::Start() { collider = GetComponent<rt::BoxCollider>(); }

void ColliderForPlayerSpawn::Update() {
  rt::BoxCollider* box = collider.get();
  // Frames spent as a trigger add nothing: with timeToDestroy 2, a box made solid at 10 s goes
  // just after 12 s.
  if (!box || box->isTrigger()) return;
  time += rt::Time::deltaTime();
  if (time > timeToDestroy) rt::Object::Destroy(gameObject());
}

void ColliderForAntiThrought::Start() { DestroyAfterTime::Set(gameObject(), kLifetime); }

RT_TYPE(ColliderForPlayerSpawn, rt::ScriptBehaviour) {
  t.Field("time", &ColliderForPlayerSpawn::time);
  t.Field("timeToDestroy", &ColliderForPlayerSpawn::timeToDestroy);
}
RT_TYPE(ColliderForAntiThrought, rt::ScriptBehaviour) { t.Field("HasLaunch", &ColliderForAntiThrought::HasLaunch); }
