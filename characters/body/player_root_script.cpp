/*
 * Wires up one character in Awake by searching its own object and children, then drives it through
 * those cached references. Movement commands go to the physics parts or straight to the list of
 * rigid bodies, and a jump also leaves an intent bit that PickMotivateType hands out once and
 * clears. The static _self marks the local character and is set through SetHasControl, which needs
 * the hip found in Awake. The remaining functions answer team, seat and score questions, or spread
 * a new colour from the player info to the visible parts.
 */
#include "characters/body/player_root_script.h"

#include <string>

#include "characters/body/player_physics_misc.h"
#include "characters/body/skating_widget.h"
#include "characters/body/tags.h"
#include "characters/combat/player_aggress.h"
#include "characters/combat/player_defence.h"
#include "characters/combat/player_health.h"
#include "characters/combat/player_info.h"
#include "characters/combat/rigidbodies_body_unit.h"
#include "characters/combat/team_markers.h"
#include "characters/controls/joy_stick.h"
#include "characters/skins/character_looks.h"
#include "characters/skins/character_skin.h"
#include "characters/skins/skin_part.h"
#include "account/bridge/head_displays.h"
#include "combat/audio/gun_sound_source.h"
#include "combat/effects/aim_displays.h"
#include "game/modes/boss_displays.h"
#include "combat/effects/line_renderer_position_modifier.h"
#include "foundation/config/config_loader.h"
#include "foundation/config/config_tables.h"
#include "foundation/config/const.h"
#include "foundation/config/dev_config.h"
#include "foundation/config/settings.h"
#include "foundation/config/static_data.h"
#include "game/core/game_mgr.h"
#include "net/battle/syncable_player.h"
#include "runtime/audio/audio.h"
#include "runtime/engine/application.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/math/random.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/render/particle_system.h"
#include "runtime/render/renderer.h"

namespace {
RT_STATIC_RESET(PlayerRootScript, { PlayerRootScript::_self.reset(); });

// Accepts a null marker, so Awake can pass a lookup result straight in. The body must sit on the
// same object as the marker.
template <class T>
rt::Rigidbody* BodyOf(T* marker) {
  return marker ? marker->template GetComponent<rt::Rigidbody>() : nullptr;
}
}  // namespace

void PlayerRootScript::Awake() {
  rt::Application::SetTargetFrameRate(CONST::Config::FRAME_RATE_PYHSICS);
  rt::QualitySettings::SetVSyncCount(CONST::Config::VSYNC_COUNT_PYHSICS);

  // Jump and the skating surfaces push the bodies in this list. It is emptied first so that a
  // repeated Awake cannot enter a body twice, which would double its push.
  allRigidbodies.clear();
  for (auto* unit : GetComponentsInChildren<RigidbodiesBodyUnit>(true)) {
    allRigidbodies.emplace_back(unit->GetComponent<rt::Rigidbody>());
  }
  rigidbodiesRoot = GetComponent<PlayerRigidbodiesRoot>();
  physics = GetComponent<PlayerPhysicsMisc>();
  audioSource = GetComponentInChildren<rt::AudioSource>(true);
  gunSoundSource = GetComponentInChildren<AimSound::GunSoundSource>(true);
  rightHand = GetComponentInChildren<TagPlayerRightHand>(true);
  skin = GetComponent<Skin::CharacterSkin>();
  trailer = gameObject()->AddComponent<PlayerRendererTrailer>();
  weaponAimer = GetComponentInChildren<WeaponAimer>(true);
  bossParticle = GetComponentInChildren<BossParticle>(true);
  // flyAble starts false, so the boss particles are normally hidden here until ChangeToBoss shows
  // them.
  if (bossParticle) bossParticle->gameObject()->SetActive(flyAble);
  info = GetComponent<PlayerInfo>();
  aggress = GetComponent<PlayerAggress>();
  syncPlayer = GetComponent<SyncablePlayer>();
  playerOpt = GetComponent<PlayerOpt>();
  health = GetComponent<PlayerHealth>();
  playerDefence = GetComponent<PlayerDefence>();
  MiscSet = GetComponentInChildren<CharacterMiscSet>(true);
  HeadIcon = GetComponentInChildren<::HeadIcon>(true);
  TeamIcon = GetComponentInChildren<::TeamIcon>(true);
  HeadWord = GetComponentInChildren<::HeadWord>(true);
  // The target is taken only if an active aim tag exists, and it is the tag's parent that
  // AssignReFreshRot later turns. Without a target that method does nothing.
  if (GetComponentInChildren<TagPlayerAim>(false)) {
    if (auto* aim = GetComponentInChildren<TagPlayerAim>(true)) aimTargetTransform = aim->transform()->parent();
  }
  // In this mode the particles are not looked up at all, so particleJump stays null and Jump has
  // nothing to play.
  if (!DevConfig::MemoryOrCpuUseageTypeIsTie()) {
    if (auto* p = GetComponentInChildren<TagPlayerJumpAshPartAni>(true))
      particleJump = p->GetComponent<rt::ParticleSystem>();
  }
  auto* torso = GetComponentInChildren<TagPlayerTorso>(true);
  if (torso) torsoTransform = torso->transform();
  rigTorso = BodyOf(torso);
  bossAim = GetComponentInChildren<BossAim>(true);
  bossNormal = GetComponentInChildren<BossNormal>(true);
  auto* h = GetComponentInChildren<TagPlayerHip>(true);
  hip = h;
  hipRig = BodyOf(h);
  rigidbodyLeftHand = BodyOf(GetComponentInChildren<TagPlayerLeftHand>(true));
  rigidbodyRightHand = BodyOf(rightHand.get());
  // The widget holds the sliding state that the skating surfaces share for this character. It is
  // added when absent, because a surface pushes only characters that have one.
  SkatingWidget* sw = GetComponent<SkatingWidget>();
  if (!sw) sw = gameObject()->AddComponent<SkatingWidget>();
  sw->mController = this;
  mSkatingWidget = sw;
  throwAimer = GetComponentInChildren<ThrowAimer>(true);
}

void PlayerRootScript::Update() {
  PlayerInfo* in = info.get();
  if (!in) return;
  // Only these two king types leave a trail, at most one copy every six updates. The counter keeps
  // rising while the match has not started or the character is dead, so the first copy comes as
  // soon as both conditions allow it. It restarts even when the lines are hidden and no copy was
  // made.
  if (in->king_type == KingType::Red1 || in->king_type == KingType::Purple3) {
    ++count;
    GameMgr* mgr = GameMgr::ins();
    if (count >= 6 && mgr && mgr->GameHasStartForMap() && !in->isNotAlive) {
      if (LinesVisible()) PlayerRendererTrailer::LeaveRenderer(gameObject());
      count = 0;
    }
  }
  // This repeats on each update while the character is dead, so Over has to tolerate being called
  // again and again.
  if (in->isNotAlive && playerDefence) playerDefence->Over();
}

// Another player without a skin entry, or with a null one, counts as hidden.
bool PlayerRootScript::LinesVisible() const {
  if (IsSelf(this)) return StaticData::LineRendererVisible;
  auto it = StaticData::otherPlayerSkinInfo.find(info ? info->uuid() : std::string());
  return it != StaticData::otherPlayerSkinInfo.end() && it->second && it->second->LineRendererVisible;
}

void PlayerRootScript::OnDestroy() {
  // Only the registered character clears the reference. If a new local character has already taken
  // over, destroying the old one must not unregister it.
  if (_self.get() == this) _self.reset();
}

rt::Rigidbody* PlayerRootScript::GetRigidbody(int type) const {
  return rigidbodiesRoot ? rigidbodiesRoot->GetRigidbody(type) : nullptr;
}
rt::GameObject* PlayerRootScript::GetRigidbodyGameObject(int type) const {
  return rigidbodiesRoot ? rigidbodiesRoot->GetGameObject(type) : nullptr;
}
PlayerOpt* PlayerRootScript::GetPlayerOpts() const { return playerOpt.get(); }

float PlayerRootScript::GetStickX() const {
  JoyStick* s = JoyStick::ins();
  return s ? s->StickX() : 0.0f;
}
float PlayerRootScript::StickY() const {
  JoyStick* s = JoyStick::ins();
  return s ? s->mStickY : 0.0f;
}

void PlayerRootScript::SetHasControl() {
  hasControl = true;
  if (ConfigLoader* loader = ConfigLoader::ins()) configWeaponAimer = loader->GetConfig<ConfigWeaponAimer>();
  // The listener is attached to this character's hip, so Awake must have run before. With no hip a
  // null parent is passed on.
  Settings::SetAudioListenerParent(this);
  _self = this;
}

// A destroyed character, or one whose info is not cached yet, is never the local one.
bool PlayerRootScript::IsSelf(const PlayerRootScript* player) {
  if (!rt::IsAlive(player)) return false;
  PlayerInfo* in = player->info.get();
  if (!in) return false;
  return in->luuid() == StaticData::luuid;
}

// The ids are compared as decimal text, so 42 matches "42" but not "042". With no local uuid set
// the answer is false.
bool PlayerRootScript::IsSelf(int64_t luuid) { return StaticData::uuid && std::to_string(luuid) == *StaticData::uuid; }

// A negative direction means right: Move(-1) sets isLookRightNow, while Move(1) and Move(0) clear
// it. The facing is updated even when there is no movement part to drive.
void PlayerRootScript::Move(float direction) {
  if (physics && physics->move) physics->move->Motivate(direction);
  isLookRightNow = direction < 0;
}

void PlayerRootScript::Left() {
  if (!physics || !physics->move) return;
  if (funcMoveLeft) funcMoveLeft();
  isLookRightNow = false;
}

void PlayerRootScript::Right() {
  if (!physics || !physics->move) return;
  isLookRightNow = true;
  if (funcMoveRight) funcMoveRight();
}

// A forced jump skips the timing tests below but still needs the player info. An accepted jump
// pushes the bodies one by one, then plays a sound and records the intent.
void PlayerRootScript::Jump(bool force, bool forceWallJump) {
  PlayerInfo* in = info.get();
  if (!in) return;
  // An unforced jump needs a recent touch of ground or steep terrain and a pause since the last
  // jump. With a touch time of 0.1 and a last-jump interval of 0.4 it passes, given a positive
  // drop time; with an interval of 0.25 it is refused.
  bool allowed = force || ((in->timeForPlayerTouchTerrained < 0.2f || in->timeVertialTerrain < 0.2f) &&
                           in->timeForPlayerDropFromSky > 0 && in->timeIntervalForLastJump > 0.3f);
  if (!allowed) return;
  // The more recent contact decides the kind of jump. With ground at 0.05 and steep terrain at
  // 0.15 the stored wall normal is cleared, so the loop below takes the straight upward branch.
  if (in->timeForPlayerTouchTerrained < in->timeVertialTerrain) in->verticalTerrainDirNormal = rt::Vector3::zero;
  // The jump itself, applied once.
  in->SetJumping();
  PhysicsMisc::Movetivation* move = physics ? physics->move.get() : nullptr;
  if (physics && physics->stand) physics->stand->forceForGravitationalEnergy = 0.25f;
  const float jumpFactor = in->role ? in->role->JumpFactor : 1.0f;
  bool wall = false;
  for (auto& ref : allRigidbodies) {
    rt::Rigidbody* rig = ref.get();
    if (!rig) continue;
    rt::Vector3 v = rig->velocity();
    // Vertical speed is removed first, so the jump is equally strong whether the body was falling
    // or rising. Sideways speed is kept.
    rig->SetVelocity({v.x, 0, v.z});
    if (force && forceWallJump) {
      if (move) move->ApplyRigidbodyOtherJumpInTheVerticalTerrain(rig, 1.2f, 0.3f);
    } else if (force) {
      if (move) move->ApplyRigidbodyJumpForOnce(rig);
    } else if (in->verticalTerrainDirNormal != rt::Vector3::zero) {
      if (move) move->ApplyRigidbodyOtherJumpInTheVerticalTerrain(rig, 1.2f, 1);
      wall = true;
    } else {
      // VelocityChange ignores mass, so light and heavy limbs gain the same speed and the body
      // stays together. A jump factor of 1.2 gives 30.
      rig->AddForce(rt::Vector3::up * (25 * jumpFactor), rt::ForceMode::VelocityChange);
      wall = false;
    }
  }
  if (move && !move->soundListForJump.empty() && audioSource) {
    // The index has to stay below the list size, which relies on the integer Range leaving out its
    // upper bound. The empty test above matters because an empty list has no valid index.
    auto& clip = move->soundListForJump[size_t(rt::Random::Range(0, int(move->soundListForJump.size())))];
    if (clip) audioSource->PlayOneShot(clip.get(), Settings::EffectVolume());
  }
  if (move) move->ApplyOthers();
  // This is an assignment, not an OR, so a left or right bit still waiting to be picked up is
  // replaced by the jump.
  motivationStatus = wall ? MotivationStatus::VerticalTerrainJump : MotivationStatus::TerrainJump;
  if (!DevConfig::MemoryOrCpuUseageTypeIsTie() && particleJump) {
    particleJump->Play();
    if (torsoTransform) particleJump->transform()->SetPosition(torsoTransform->position());
  }
}

// The push accumulates in flyNormal and is scaled by frame time: speed 1 over a frame of 0.02 adds
// 0.2 times dir. Facing follows the sign rule of Move, with negative z meaning right.
void PlayerRootScript::Fly(const rt::Vector3& dir, float speed) {
  if (physics && physics->move) physics->move->flyNormal += dir * (10 * speed * rt::Time::deltaTime());
  if (info) info->stepStatus = 1;
  if (physics && physics->animator) physics->animator->PlayOneShot();
  isLookRightNow = dir.z < 0;
}

// A zero vector is dropped as well, because it gives LookRotation no direction to face.
void PlayerRootScript::AssignReFreshRot(const rt::Vector3& rotation) {
  // The direction comes from a peer: a non-finite one is dropped.
  if (!aimTargetTransform || !IsVaild(rotation) || rotation == rt::Vector3::zero) return;
  aimTargetTransform->SetRotation(rt::Quaternion::LookRotation(rotation, rt::Vector3::up));
}

void PlayerRootScript::SetThrowAimerVisible(bool isVisible) {
  if (throwAimer) throwAimer->gameObject()->SetActive(isVisible);
}

void PlayerRootScript::SetThrowAimerColor(const rt::Color& c) {
  if (throwAimer) throwAimer->SetColor(c);
}

// Bit k switches renderer k: the value 5 shows renderers 0 and 2 and hides the others among the
// first sixteen. -1 has every bit set and shows all sixteen. Renderers beyond that keep their
// state.
void PlayerRootScript::SetJointRendererVisible(int16_t visibleValue) {
  for (size_t k = 0; k < jointRenderers.size() && k < 16; ++k) {
    if (auto* r = jointRenderers[k].get()) r->SetEnabled(((uint16_t(visibleValue) >> k) & 1u) != 0);
  }
}

// Two characters without a team holder do not count as teammates, although GetTeamId returns 0 for
// both.
bool PlayerRootScript::IsSameTeam(const PlayerRootScript* other) const {
  if (!rt::IsAlive(other)) return false;
  TeamKeeper* a = teamHolder.get();
  TeamKeeper* b = other->teamHolder.get();
  return a && b && a->id == b->id;
}

int PlayerRootScript::GetTeamId() const { return teamHolder ? teamHolder->id : 0; }

// Refuses without info, when dead, when the drop time is not above zero, and in the flying boss
// form. A true result means the character's state allows it, even if there is no defence component
// to mark as used.
bool PlayerRootScript::StartupDefence() {
  PlayerInfo* in = info.get();
  if (!in || in->isNotAlive || !(in->timeForPlayerDropFromSky > 0) || flyAble) return false;
  if (playerDefence) playerDefence->SetUsed();
  return true;
}

// The time is stamped even when p is null, so a fresh stamp alone does not prove that there is a
// damager.
void PlayerRootScript::SetLastTakeDamager(PlayerRootScript* p) {
  _damagerTag = p;
  LastDamagerTimeStamp = rt::Time::realtimeSinceStartup();
}

namespace {
// The component is looked up directly rather than through syncPlayer, so the seat is available
// before Awake has run. Characters without one share seat 0.
int SeatOf(const PlayerRootScript* p) {
  auto* s = p->GetComponent<SyncablePlayer>();
  return s ? s->id : 0;
}
}  // namespace

// A null argument fails the cast and throws too. Seats 2 and 5 give -3, which puts this character
// first.
int PlayerRootScript::CompareTo(const rt::Object* other1) const {
  auto* other = dynamic_cast<const PlayerRootScript*>(other1);
  if (!other) throw std::invalid_argument("CompareTo: not a PlayerRootScript");
  return SeatOf(this) - SeatOf(other);
}

int PlayerRootScript::Comparer::Compare(const PlayerRootScript* x, const PlayerRootScript* y) const {
  if (!rt::IsAlive(x) || !rt::IsAlive(y)) return 0;
  return SeatOf(x) - SeatOf(y);
}

// The operands are reversed to sort the highest score first: 3 against 7 gives 4, so y goes ahead
// of x.
int PlayerRootScript::ComparerByCrown::Compare(const PlayerRootScript* x, const PlayerRootScript* y) const {
  if (!rt::IsAlive(x) || !rt::IsAlive(y) || !x->info || !y->info) return 0;
  return y->info->score - x->info->score;
}

void PlayerRootScript::SetColor(PlayerRootScript* controller, int colorId, int layer) {
  if (!rt::IsAlive(controller) || !controller->info) return;
  // Colour ids start at 1 and the table at 0, so id 1 reads entry 0. Ids out of range become 1,
  // and an id past the end of the table changes nothing.
  if (colorId <= 0 || colorId > HCommonDefine::COLOR_MAX) colorId = 1;
  if (colorId - 1 < int(HCommonDefine::RoleColors.size()))
    SetColor(controller, HCommonDefine::RoleColors[size_t(colorId - 1)], layer, colorId);
}

void PlayerRootScript::SetColor(PlayerRootScript* controller, const rt::Color& color, int layer, int colorId) {
  if (!rt::IsAlive(controller)) return;
  PlayerInfo* in = controller->info.get();
  if (!in) return;
  // An unchanged colour ends the call here, so a different layer or colour id passed with it is
  // not stored either.
  if (in->myColor == color) return;
  in->layer = layer;
  in->myColor = color;
  in->myEffectColor = color;
  in->SetBase_info_colorId(uint8_t(colorId));
  // The parts get no colour argument, so the info has to be filled in before they are told to
  // refresh.
  for (auto* part : controller->GetComponentsInChildren<Skin::SetSkinPartColor>(true)) part->SetColor();
  if (auto* head = controller->GetComponentInChildren<PlayerHeadVisual>(true)) head->SetColor(color, colorId);
  for (auto* line : controller->GetComponentsInChildren<LineRendererPositionModifier>(false)) line->SetColor(color);
}

// Both lists share one index. A missing body still gets a null entry, otherwise the objects after
// it would shift to the wrong type.
void PlayerRigidbodiesRoot::Awake() {
  if (rigidies.empty()) return;
  gameObjectes.clear();
  for (auto& r : rigidies) gameObjectes.emplace_back(r ? r->gameObject() : nullptr);
}

// Valid types are 0 to 13, and a shorter list lowers the limit further. Anything else gives null.
rt::Rigidbody* PlayerRigidbodiesRoot::GetRigidbody(int type) const {
  if (type < 0 || type > 13 || size_t(type) >= rigidies.size()) return nullptr;
  return rigidies[size_t(type)].get();
}

rt::GameObject* PlayerRigidbodiesRoot::GetGameObject(int type) const {
  if (type < 0 || type > 13 || size_t(type) >= gameObjectes.size()) return nullptr;
  return gameObjectes[size_t(type)].get();
}

void PlayerOpt::Awake() { mController = GetComponent<PlayerRootScript>(); }
float PlayerOpt::StickX() const { return mController ? mController->GetStickX() : 0.0f; }
float PlayerOpt::StickY() const { return mController ? mController->StickY() : 0.0f; }

// This waits for Start because SetHasControl reads the hip, which the hub caches in its own Awake.
void LocalPlayer::Start() {
  if (auto* c = GetComponent<PlayerRootScript>()) c->SetHasControl();
}
