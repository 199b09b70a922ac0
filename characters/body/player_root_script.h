#pragma once
// The character hub: caches the character's components and body parts, holds its control flags
// and movement intent, and takes the movement commands.
#include <cstdint>
#include <vector>

#include "characters/body/body_part.h"
#include "foundation/core/callbacks.h"
#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/color.h"
#include "runtime/math/vector.h"

namespace Skin {
class CharacterSkin;
}
class PlayerHealth;
class PlayerDefence;
class PlayerAggress;
class PlayerInfo;
class PlayerPhysicsMisc;
class PlayerRigidbodiesRoot;
class PlayerOpt;
class TeamKeeper;
class TeamIcon;
class CharacterMiscSet;
class SkatingWidget;
class SyncablePlayer;
class TagPlayerHip;
class TagPlayerRightHand;
class PlayerRendererTrailer;
class WeaponAimer;
class ConfigWeaponAimer;
class ThrowAimer;
class BossParticle;
class BossAim;
class BossNormal;
class HeadIcon;
class HeadWord;
namespace AimSound {
class GunSoundSource;
}

// Movement intent as bits; the exchange operations carry one byte.
enum class MotivationStatus : int32_t {
  Nothing = 0,
  GoLSide = 1,
  GoRSide = 2,
  VerticalTerrainJump = 4,
  TerrainJump = 8,
};
constexpr MotivationStatus operator|(MotivationStatus a, MotivationStatus b) {
  return MotivationStatus(int32_t(a) | int32_t(b));
}
constexpr MotivationStatus operator&(MotivationStatus a, MotivationStatus b) {
  return MotivationStatus(int32_t(a) & int32_t(b));
}

class PlayerRootScript : public rt::ScriptBehaviour {
 public:
  static PlayerRootScript* self() { return _self.get(); }
  static void SetSelf(PlayerRootScript* p) { _self = p; }
  static bool IsSelf(const PlayerRootScript* player);
  static bool IsSelf(int64_t luuid);
  static void SetColor(PlayerRootScript* controller, int colorId, int layer);
  static void SetColor(PlayerRootScript* controller, const rt::Color& color, int layer, int colorId);

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  rt::Rigidbody* GetRigidbody(int type) const;
  rt::GameObject* GetRigidbodyGameObject(int type) const;
  PlayerOpt* GetPlayerOpts() const;

  // The one on-screen stick's values, whichever character asks.
  float GetStickX() const;
  float StickY() const;

  // Makes this the local character: takes the aimer table, moves the local listener to the hip.
  void SetHasControl();
  bool HasControl() const { return hasControl; }

  void Left();
  void Right();
  void Move(float direction);
  void Jump(bool force, bool forceWallJump);
  void Fly(const rt::Vector3& dir, float speed);

  uint8_t GetMotivateType() { return PickMotivateType(); }
  uint8_t PickMotivateType() {
    auto b = uint8_t(int32_t(motivationStatus));
    motivationStatus = MotivationStatus::Nothing;
    return b;
  }
  void AssignMotivationStatus(uint8_t s) { motivationStatus = MotivationStatus(int32_t(s)); }

  void AssignReFreshRot(const rt::Vector3& rotation);
  void SetThrowAimerVisible(bool isVisible);
  void SetThrowAimerColor(const rt::Color& c);
  void SetJointRendererVisible(int16_t visibleValue);
  // The limb lines are shown and hidden per body group by SetJointRendererVisible; this switch changes nothing.
  void SetLineRendererVisible(bool) {}

  bool IsSameTeam(const PlayerRootScript* other) const;
  int GetTeamId() const;
  bool StartupDefence();

  // ---- boss form ----
  // Into the flying boss form: the boss weapon, the boss table's hit points and bars (1.1 and
  // 1.05 times for rooms of 2 and 3), the boss displays and bar; the local user's character
  // hides its throw, shield and jump controls and tells the room.
  void ChangeToBoss();
  // Tells the scripts the boss's hit points.
  void SetChangeBossHP();
  void CancleBoss();
  // Into and out of the sturdier ground form.
  void ChangeToBossNormal();
  void CancleBossNormal();

  PlayerRootScript* lastTakeDamager() const { return _damagerTag.get(); }
  void SetLastTakeDamager(PlayerRootScript* p);

  // Seat difference; `other1` must be a hub.
  int CompareTo(const rt::Object* other1) const;

  struct Comparer {
    int Compare(const PlayerRootScript* x, const PlayerRootScript* y) const;
  };
  struct ComparerByCrown {
    int Compare(const PlayerRootScript* x, const PlayerRootScript* y) const;
  };

  std::vector<rt::Ref<rt::Renderer>> jointRenderers;
  rt::Ref<rt::AudioSource> audioSource;
  rt::Ref<AimSound::GunSoundSource> gunSoundSource;
  rt::Ref<SyncablePlayer> syncPlayer;
  rt::Ref<Skin::CharacterSkin> skin;
  rt::Ref<PlayerHealth> health;
  rt::Ref<PlayerOpt> playerOpt;
  rt::Ref<rt::Transform> aimTargetTransform;
  rt::Ref<PlayerDefence> playerDefence;
  std::vector<rt::Ref<rt::Rigidbody>> allRigidbodies;
  bool flyAble = false;
  rt::Ref<PlayerRigidbodiesRoot> rigidbodiesRoot;
  rt::Ref<TeamKeeper> teamHolder;
  float lastPunchForceTS = 0;
  float LastDamagerTimeStamp = 0;
  rt::Ref<PlayerRootScript> _damagerTag;
  rt::Ref<PlayerAggress> aggress;
  rt::Ref<PlayerInfo> info;
  bool isRobot = false;
  bool IsAI = false;
  rt::Ref<rt::ParticleSystem> particleJump;
  MotivationStatus motivationStatus = MotivationStatus::Nothing;
  // The shield effect of the last revive, or null.
  rt::Ref<rt::GameObject> parkour_effect_defense;
  rt::Ref<CharacterMiscSet> MiscSet;
  rt::Ref<::HeadIcon> HeadIcon;
  rt::Ref<::TeamIcon> TeamIcon;
  rt::Ref<::HeadWord> HeadWord;
  rt::Ref<PlayerPhysicsMisc> physics;
  bool hasControl = false;
  bool isLookRightNow = false;
  rt::Ref<rt::Transform> torsoTransform;
  bool hasJumped = false;
  rt::Ref<BossParticle> bossParticle;
  rt::Ref<BossAim> bossAim;
  rt::Ref<BossNormal> bossNormal;
  rt::Ref<TagPlayerHip> hip;
  rt::Ref<rt::Rigidbody> hipRig;
  rt::Ref<rt::Rigidbody> rigTorso;
  rt::Ref<PlayerRendererTrailer> trailer;
  rt::Ref<rt::Rigidbody> rigidbodyLeftHand;
  rt::Ref<rt::Rigidbody> rigidbodyRightHand;
  rt::Ref<WeaponAimer> weaponAimer;
  rt::Ref<ConfigWeaponAimer> configWeaponAimer;
  rt::Ref<TagPlayerRightHand> rightHand;
  VoidFuncVoid funcMoveRight;
  VoidFuncVoid funcMoveLeft;
  rt::Ref<SkatingWidget> mSkatingWidget;
  rt::Ref<ThrowAimer> throwAimer;
  int count = 0;

  static inline rt::Ref<PlayerRootScript> _self;

  // The character's line renderers are shown: the local user's choice, or the other player's.
  bool LinesVisible() const;
};

// The fourteen body parts by type.
class PlayerRigidbodiesRoot : public rt::ScriptBehaviour, public BodyParts {
 public:
  void Awake() override;
  rt::Rigidbody* GetRigidbody(int type) const;
  rt::GameObject* GetGameObject(int type) const;

  std::vector<rt::Ref<rt::Rigidbody>> rigidies;
  std::vector<rt::Ref<rt::GameObject>> gameObjectes;
};

// Stick access for the status sender.
class PlayerOpt : public rt::ScriptBehaviour {
 public:
  void Awake() override;
  float StickX() const;
  float StickY() const;
  rt::Ref<PlayerRootScript> mController;
};

// Makes its character the local one at start.
class LocalPlayer : public rt::ScriptBehaviour {
 public:
  void Start() override;
};

class PlayerText : public rt::ScriptBehaviour {};

// The body part's position in the character's list of rigid bodies.
class RigidBodyIdentMapping : public rt::ScriptBehaviour {
 public:
  int Index = 0;
};
