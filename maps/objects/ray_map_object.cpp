/*
 * Casts laser rays every physics step, strikes characters on the host and fits the beam and spark
 * to the result. CastAndStrike classifies the hit and deals the damage; SizeBeam, PlaceSpark and
 * ShowLongBeam only change the picture. The three emitters share these functions and differ in
 * what drives them. The synced two change state in OnSyncMapCustomCmd: one is knocked loose by a
 * touch, the other blinks and is turned by the host. The standalone one reacts to no commands.
 */
#include "maps/objects/ray_map_object.h"

#include "characters/body/player_root_script.h"
#include "characters/combat/player_health.h"
#include "characters/combat/rigidbodies_body_unit.h"
#include "maps/level/map_ray_line.h"
#include "net/battle/battle_server.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/math/math.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/physics.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/render/particle_system.h"

RT_TYPE(RayLineDirection) { RT_ENUM_VALUES(t, RayLineDirection, Up, Down); }
RT_TYPE(ConfigMapRayObject::ShowMode) { RT_ENUM_VALUES(t, ConfigMapRayObject::ShowMode, Blink, None); }
RT_TYPE(ConfigMapRayObject::RotateAlwaysDirection) {
  RT_ENUM_VALUES(t, ConfigMapRayObject::RotateAlwaysDirection, LeftToRight, RightToLeft);
}
RT_TYPE(RayMapObject, SyncableMapObject) {
  using S = RayMapObject;
  t.Field("direction", &S::direction);
  t.Field("r_z", &S::r_z);
  t.Field("speed", &S::speed);
  t.Field("AutoResetAble", &S::AutoResetAble);
  t.Field("part", &S::part);
  t.Field("time", &S::time);
  t.Field("t", &S::t);
  t.Field("AutoResetRotation", &S::AutoResetRotation);
  t.Field("RayLineMaskForDistance", &S::RayLineMaskForDistance);
  t.Field("hasHit", &S::hasHit);
}
RT_TYPE(ConfigMapRayObject, SyncableMapObject) {
  using S = ConfigMapRayObject;
  t.Field("showMode", &S::showMode);
  t.Field("ShowModeBlinkTimeShow", &S::ShowModeBlinkTimeShow);
  t.Field("ShowModeBlinkTimeHide", &S::ShowModeBlinkTimeHide);
  t.Field("ShowModeShowFirst", &S::ShowModeShowFirst);
  t.Field("time", &S::time);
  t.Field("RayLineMaskForDistance", &S::RayLineMaskForDistance);
  t.Field("child", &S::child);
  t.Field("part", &S::part);
  t.Field("SpeedForHostRotation", &S::SpeedForHostRotation);
  t.Field("direction", &S::direction);
  t.Field("RotationDelayTime", &S::RotationDelayTime);
  t.Field("timeBlink", &S::timeBlink);
  t.Field("ShowLine", &S::ShowLine);
  t.Field("hasHit", &S::hasHit);
}
RT_TYPE(RayMapObjectStandalone, rt::ScriptBehaviour) {
  using S = RayMapObjectStandalone;
  t.Field("fixedRotation", &S::fixedRotation);
  t.Field("ignoreDistance", &S::ignoreDistance);
  t.Field("SyncRaycastInterval", &S::SyncRaycastInterval);
  t.Field("time", &S::time);
  t.Field("StaticRayLine", &S::StaticRayLine);
  t.Field("direction", &S::direction);
  t.Field("RayLineMaskForDistance", &S::RayLineMaskForDistance);
  t.Field("part", &S::part);
  t.Field("hasHit", &S::hasHit);
}

// ---- the shared core ----

namespace rayline {

// Terrain is tested before characters, and whatever is neither counts as Other. The result is the
// same kind on host and clients; only the damage depends on being host.
Cast CastAndStrike(rt::Transform* emitter, float sign, float length, int32_t mask) {
  Cast out;
  rt::RaycastHit hit;
  // Beams must see trigger colliders (frozen terrain, beam boxes) whatever the global rule says.
  if (!rt::Physics::Raycast(emitter->position(), emitter->up() * sign, hit, length, mask,
                            rt::QueryTriggerInteraction::Collide))
    return out;
  // Filled in before the hit is classified, so distance and point are valid for every result
  // except Nothing.
  out.distance = hit.distance;
  out.point = hit.point;
  rt::GameObject* struck = hit.collider->gameObject();
  if (SyncableMapObject::IsTerrainLayer(struck->layer())) {
    out.met = Met::Terrain;
    return out;
  }
  // Looked up on the root, so a hit on any limb collider finds the whole character.
  PlayerRootScript* character = struck->transform()->root()->GetComponent<PlayerRootScript>();
  if (!character) {
    out.met = Met::Other;
    return out;
  }
  out.met = Met::Character;
  if (!BattleServer::IsHost()) return out;
  const RigidbodiesBodyUnit* unit = struck->GetComponent<RigidbodiesBodyUnit>();
  // A weapon hit still reports Character, so the beam and spark are treated as for a body hit;
  // only the damage is skipped.
  if (unit && unit->thisIsWeapon) return out;
  // Runs again on each physics step for as long as the ray meets the character.
  if (PlayerHealth* h = character->health.get()) h->TakeDamage(nullptr, 2000);
  return out;
}

// Only the y scale changes, so the beam keeps its thickness. With d = 12 and sign -1 the y scale
// becomes 12 and the local position (0, -6, 0), which centres the beam between emitter and hit.
void SizeBeam(rt::Transform* beam, rt::Transform* emitter, float d, float sign, bool halfway) {
  if (!beam) return;
  rt::Vector3 s = beam->localScale();
  s.y = d;
  beam->SetLocalScale(s);
  if (halfway) beam->SetLocalPosition({0, sign * d * 0.5f, 0});
  beam->SetRotation(emitter->rotation());
}

void ShowLongBeam(const Cast& c, rt::Transform* emitter, rt::Transform* beam, rt::ParticleSystem* spark,
                  const LongBeam& how) {
  switch (c.met) {
    case Met::Nothing:
      SizeBeam(beam, emitter, 1000, how.sign, how.halfway);
      // The spark is moved far away rather than stopped, so it is still playing when the next hit
      // brings it back.
      PlaceSpark(spark, -5, {0, -3000, -3000});
      break;
    case Met::Terrain:
    case Met::Other:
      // A fixed length affects the beam alone; the spark below still goes to the real hit point.
      SizeBeam(beam, emitter, how.fixedLength > 0 ? how.fixedLength : c.distance, how.sign, how.halfway);
      PlaceSpark(spark, c.met == Met::Terrain ? how.terrainDepth : -5, c.point);
      break;
    case Met::Character:
      break;
  }
}

void PlaceSpark(rt::ParticleSystem* spark, float depth, const rt::Vector3& at) {
  // The hit's own x is dropped: x is the depth, and the ray's position on screen lies in y and z.
  if (spark) spark->transform()->SetPosition({depth, at.y, at.z});
}

rt::GameObject* FindBeam(rt::GameObject* root) {
  MapRayLine* line = root->GetComponentInChildren<MapRayLine>(true);
  return line ? line->gameObject() : nullptr;
}

rt::ParticleSystem* FindSpark(rt::GameObject* root) {
  MapRayLineParticle* p = root->GetComponentInChildren<MapRayLineParticle>(true);
  // Null when there is no marker or the marker's object has no particle system; PlaceSpark and
  // StartSpark accept that.
  return p ? p->GetComponent<rt::ParticleSystem>() : nullptr;
}

}  // namespace rayline

namespace {

rt::Transform* TransformOf(rt::GameObject* go) { return go ? go->transform() : nullptr; }

void StartSpark(rt::ParticleSystem* spark) {
  if (spark) spark->Play();
}

}  // namespace

// ---- RayMapObject ----

void RayMapObject::OnAwake() {
  part = rayline::FindSpark(gameObject());
  StartSpark(part.get());
  beam_ = TransformOf(rayline::FindBeam(gameObject()));
  // Held in place without gravity until Fall reverses both settings.
  if (auto* body = GetComponent<rt::Rigidbody>()) {
    body->SetIsKinematic(true);
    body->SetUseGravity(false);
  }
}

void RayMapObject::OnStart() {
  // An empty layer mask would let the ray meet nothing, so 0 is widened to all layers.
  if (RayLineMaskForDistance == 0) RayLineMaskForDistance = rt::Physics::AllLayers;
  r_z = transform()->localEulerAngles().z;
}

void RayMapObject::FixedUpdate() {
  const float sign = float(int32_t(direction));
  // The strike happens inside the cast, so the early return below skips only the drawing, not the
  // damage.
  const rayline::Cast c = rayline::CastAndStrike(transform(), sign, kLength, RayLineMaskForDistance);
  // Only terrain sizes this beam: anything else in between leaves the last terrain length.
  if (c.met != rayline::Met::Terrain) return;
  rayline::SizeBeam(beam_.get(), transform(), c.distance, sign, true);
  rayline::PlaceSpark(part.get(), kSparkDepth, c.point);
}

void RayMapObject::OnCollisionEnter(const rt::Collision& c) {
  if (!BattleServer::IsHost()) return;
  rt::GameObject* other = c.gameObject();
  // hasHit is set when the command arrives, which ends further sends. Any contact, not just a
  // character's, stops the turn back upright below.
  if (!hasHit && other && other->transform()->root()->GetComponent<PlayerRootScript>()) SendMapCustomCmd(1);
  AutoResetRotation = false;
}

void RayMapObject::OnCollisionExit(const rt::Collision&) {
  if (!BattleServer::IsHost()) return;
  // The 3 s wait in OnUpdate counts from here.
  time = 0;
  AutoResetRotation = true;
}

void RayMapObject::OnUpdate() {
  const float dt = rt::Time::deltaTime();
  if (AutoResetRotation && time > 3) {
    t += dt * speed;
    // Each frame closes the share t of the angle that is left, and t itself grows, so the turn
    // starts gently and speeds up. At the default speed of 0.1, t reaches 1 after 10 s and the
    // emitter is then fully upright.
    const float z = rt::Math::LerpAngle(transform()->eulerAngles().z, 0, t);
    transform()->SetLocalRotation(rt::Quaternion::Euler(0, 0, z));
  } else {
    t = 0;
  }
  if (AutoResetRotation) time += dt;
}

void RayMapObject::OnSyncMapCustomCmd(int32_t cmd) {
  if (cmd != 1) return;
  hasHit = true;
  StartRoutine(Fall());
}

rt::Routine RayMapObject::Fall() {
  // Real time, so a changed time scale does not stretch the delay.
  co_await rt::WaitForSecondsRealtime(2);
  if (auto* body = GetComponent<rt::Rigidbody>()) {
    body->SetIsKinematic(false);
    body->SetUseGravity(true);
  }
}

// ---- ConfigMapRayObject ----

void ConfigMapRayObject::OnAwake() {
  child = rayline::FindBeam(gameObject());
  part = rayline::FindSpark(gameObject());
  StartSpark(part.get());
}

void ConfigMapRayObject::OnStart() {
  mSyncMapObjectType = int32_t(SyncMapObjectType::Cmd) | int32_t(SyncMapObjectType::Lerp_Linear);
  if (!ShowModeShowFirst && showMode == ShowMode::Blink) {
    OnSyncMapCustomCmd(1);
    // Starting the clock at the end of the shown phase makes the first hidden phase last its
    // normal time. With 5 s shown and 2 s hidden it runs from 5 to 7; from 0 it would last 7 s.
    timeBlink = ShowModeBlinkTimeShow;
  }
}

void ConfigMapRayObject::OnUpdate() {
  const float dt = rt::Time::deltaTime();
  if (showMode == ShowMode::Blink) {
    // One clock covers the whole cycle: command 1 leaves it running and command 2 zeroes it, hence
    // the sum in the second test. The ShowLine tests end the sends once the command has been
    // applied.
    timeBlink += dt;
    if (timeBlink > ShowModeBlinkTimeShow && ShowLine)
      SendMapCustomCmd(1);
    else if (timeBlink > ShowModeBlinkTimeShow + ShowModeBlinkTimeHide && !ShowLine)
      SendMapCustomCmd(2);
  }
  // Turns at SpeedForHostRotation degrees per second, with direction giving the sign. Other
  // clients do not turn it here.
  if (BattleServer::IsHost() && CurrentTime > RotationDelayTime)
    transform()->Rotate(rt::Vector3::forward, float(int32_t(direction)) * dt * SpeedForHostRotation);
}

void ConfigMapRayObject::OnSyncMapCustomCmd(int32_t cmd) {
  rt::GameObject* beam = child.get();
  rt::ParticleSystem* spark = part.get();
  // An emitter lacking either part ignores blink commands, so ShowLine keeps its value.
  if (!beam || !spark) return;
  if (cmd == 1) {
    ShowLine = false;
    beam->SetActive(false);
    spark->gameObject()->SetActive(false);
  } else if (cmd == 2) {
    ShowLine = true;
    beam->SetActive(true);
    spark->gameObject()->SetActive(true);
    timeBlink = 0;
  }
}

void ConfigMapRayObject::FixedUpdate() {
  // No cast while hidden, so a hidden beam does not kill.
  if (showMode != ShowMode::None && !ShowLine) return;
  const rayline::Cast c = rayline::CastAndStrike(transform(), -1, kLength, RayLineMaskForDistance);
  // The default LongBeam has sign -1, which must match the sign of the cast above, or the beam
  // would be drawn away from the hit.
  rayline::ShowLongBeam(c, transform(), TransformOf(child.get()), part.get(), {});
}

// ---- RayMapObjectStandalone ----

void RayMapObjectStandalone::Awake() { beam_ = TransformOf(rayline::FindBeam(gameObject())); }

void RayMapObjectStandalone::Start() {
  part = rayline::FindSpark(gameObject());
  StartSpark(part.get());
}

void RayMapObjectStandalone::FixedUpdate() {
  // A static beam keeps its authored size and, as the strike is part of the cast, deals no damage.
  if (StaticRayLine) return;
  const float sign = float(int32_t(direction));
  const rayline::Cast c = rayline::CastAndStrike(transform(), sign, kLength, RayLineMaskForDistance);
  rayline::ShowLongBeam(c, transform(), beam_.get(), part.get(), {sign, true, -5, ignoreDistance ? kFixedLength : 0});
}

void RayMapObjectStandalone::LateUpdate() {
  // Done after the frame's updates, so it overrides a turn inherited from a moving parent and the
  // ray stays on the world's vertical axis.
  if (fixedRotation) transform()->SetRotation(rt::Quaternion::identity);
}
