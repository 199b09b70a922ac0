#pragma once
// Deadly laser emitters: each casts a ray from itself along its up axis every physics step, draws
// its beam (a MapRayLine child) to what the ray meets, puts its spark (a MapRayLineParticle child)
// at the hit point and, on the host, kills a character the ray meets. A held weapon in the ray
// shields its holder: the ray meets the weapon, not the character.
#include <cstdint>

#include "net/battle/syncable_map_object.h"
#include "runtime/engine/component.h"
#include "runtime/engine/coroutine.h"
#include "runtime/engine/fwd.h"

// The sign applied to the emitter's up axis.
enum class RayLineDirection : int32_t { Up = 1, Down = -1 };

// A short ray on a kinematic body: a character's touch knocks it loose and it falls 2 s later; it
// turns back upright 3 s after the last contact.
class RayMapObject : public SyncableMapObject {
 public:
  static constexpr float kLength = 30;
  static constexpr float kSparkDepth = 20;

  RayLineDirection direction = RayLineDirection::Down;
  float r_z = 0;
  float speed = 0.1f;
  bool AutoResetAble = true;
  rt::Ref<rt::ParticleSystem> part;
  float time = 0;
  float t = 0;
  bool AutoResetRotation = false;
  int32_t RayLineMaskForDistance = 0;
  bool hasHit = false;

  void OnAwake() override;
  void OnStart() override;
  void OnUpdate() override;
  void OnSyncMapCustomCmd(int32_t cmd) override;
  void FixedUpdate() override;
  void OnCollisionEnter(const rt::Collision& c) override;
  void OnCollisionExit(const rt::Collision& c) override;

 private:
  rt::Routine Fall();
  rt::Ref<rt::Transform> beam_;
};

// A long ray configured on its template: it blinks under host commands and the host turns it.
class ConfigMapRayObject : public SyncableMapObject {
 public:
  enum class ShowMode : int32_t { Blink = 0, None = 1 };
  enum class RotateAlwaysDirection : int32_t { LeftToRight = -1, RightToLeft = 1 };
  static constexpr float kLength = 10000;

  ShowMode showMode = ShowMode::Blink;
  float ShowModeBlinkTimeShow = 5;
  float ShowModeBlinkTimeHide = 2;
  bool ShowModeShowFirst = true;
  float time = 0;
  int32_t RayLineMaskForDistance = 0;
  rt::Ref<rt::GameObject> child;
  rt::Ref<rt::ParticleSystem> part;
  float SpeedForHostRotation = 0;
  RotateAlwaysDirection direction = RotateAlwaysDirection::RightToLeft;
  float RotationDelayTime = 1;
  float timeBlink = 0;
  bool ShowLine = true;
  bool hasHit = false;

  void OnAwake() override;
  void OnStart() override;
  void OnUpdate() override;
  void OnSyncMapCustomCmd(int32_t cmd) override;
  void FixedUpdate() override;
};

// An unsynced emitter with a long ray, optionally of a fixed world rotation, a fixed beam length,
// or a beam that never casts.
class RayMapObjectStandalone : public rt::ScriptBehaviour {
 public:
  static constexpr float kLength = 10000;
  static constexpr float kFixedLength = 30;

  bool fixedRotation = false;
  bool ignoreDistance = false;
  float SyncRaycastInterval = 0.01f;
  float time = 0;
  bool StaticRayLine = false;
  RayLineDirection direction = RayLineDirection::Down;
  int32_t RayLineMaskForDistance = 0;
  rt::Ref<rt::ParticleSystem> part;
  bool hasHit = false;

  void Awake() override;
  void Start() override;
  void FixedUpdate() override;
  void LateUpdate() override;

 private:
  rt::Ref<rt::Transform> beam_;
};

// What one emitter ray met this physics step; shared by every laser emitter.
namespace rayline {

enum class Met { Nothing, Terrain, Character, Other };

struct Cast {
  Met met = Met::Nothing;
  float distance = 0;
  rt::Vector3 point;
};

// Casts from `emitter` along its up axis times `sign` (triggers included) and, on the host, deals
// the lethal hit to a character the ray meets unless it met the character's held weapon.
Cast CastAndStrike(rt::Transform* emitter, float sign, float length, int32_t mask);
// The beam `d` long from the emitter, in the emitter's world rotation; `halfway` also places it
// half way toward the hit (sign x d / 2 along its local y).
void SizeBeam(rt::Transform* beam, rt::Transform* emitter, float d, float sign, bool halfway);
// How a long-ray emitter shows what its ray met.
struct LongBeam {
  float sign = -1;
  // Also place the beam half way toward the hit.
  bool halfway = true;
  // Spark depth on terrain (other hits use -5).
  float terrainDepth = -4;
  // When above 0, the beam length whenever the ray meets something.
  float fixedLength = 0;
};
// Sizes the beam and places the spark for a long ray: to the hit, or 1000 long with the spark out
// of sight when the ray met nothing; a character hit leaves both as they are.
void ShowLongBeam(const Cast& c, rt::Transform* emitter, rt::Transform* beam, rt::ParticleSystem* spark,
                  const LongBeam& how);
// Puts the spark at (depth, y, z).
void PlaceSpark(rt::ParticleSystem* spark, float depth, const rt::Vector3& at);
// The first MapRayLine under `root` (inactive ones included), and the spark of its MapRayLineParticle.
rt::GameObject* FindBeam(rt::GameObject* root);
rt::ParticleSystem* FindSpark(rt::GameObject* root);

}  // namespace rayline
