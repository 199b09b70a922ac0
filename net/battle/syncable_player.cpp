/*
 * Carries one character's state between clients. Where the character is controlled, Update times
 * the sends and LateUpdate sends a status with position, stick, motion, aim and any pending punch
 * or shot. Elsewhere SyncNewPlayerStstus applies that status and sets a target that Pull eases
 * toward. Damage, forces and weapon changes travel apart from it as Send and Sync pairs; offline,
 * the weapon sends call the Sync side or the aggress component directly. The cached
 * mHasLocalControl, refreshed in Update, decides which side a character is on.
 */
#include "net/battle/syncable_player.h"

#include <cmath>
#include <string>

#include "characters/body/player_physics_misc.h"
#include "characters/body/player_root_script.h"
#include "characters/body/tags.h"
#include "characters/combat/player_aggress.h"
#include "characters/combat/player_health.h"
#include "characters/combat/player_info.h"
#include "foundation/config/dev_config.h"
#include "foundation/config/static_data.h"
#include "game/modes/change_to_boss_ticker.h"
#include "game/core/global_error.h"
#include "net/battle/battle_server.h"
#include "net/battle/msg.h"
#include "net/battle/msg_stream.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/math/vector.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/engine/type_registry.h"

using rt::Vector3;

namespace {
bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Without a server instance the message is dropped silently.
void Send(const std::shared_ptr<MsgStream>& msg) {
  if (BattleServer* server = BattleServer::ins()) server->Send(msg);
}
}  // namespace

void SyncablePlayer::Awake() {
  mAllRigidbody.clear();
  _trans.clear();
  rt::Transform* bodies = nullptr;
  for (int k = 0; k < transform()->childCount(); ++k)
    if (transform()->GetChild(k)->gameObject()->name() == "Rigidbodies") {
      bodies = transform()->GetChild(k);
      // Stops at the first direct child of that name; bodies under a second one would not be
      // collected.
      break;
    }
  if (bodies) {
    for (auto* rb : bodies->gameObject()->GetComponentsInChildren<rt::Rigidbody>(true)) {
      auto* mapping = rb->GetComponent<RigidBodyIdentMapping>();
      if (!mapping) mapping = rb->gameObject()->AddComponent<RigidBodyIdentMapping>();
      // The index equals the body's position in mAllRigidbody. PLAYER_ADD_FORCE sends it, so the
      // bodies must be found in the same order on every client.
      mapping->Index = int(mAllRigidbody.size());
      mAllRigidbody.emplace_back(rb);
      _trans.emplace_back(rb->transform());
    }
  }
  controller = GetComponent<PlayerRootScript>();
  aggress = GetComponent<PlayerAggress>();
  health = GetComponent<PlayerHealth>();
  tagPlayerAim = GetComponentInChildren<TagPlayerAim>(true);
  // Copied once, so a later change of the config value does not reach characters already awake.
  mSendTimeInterval = DevConfig::SyncablePlayerStatusNetSyncInterval;
}

// False while the root script, its info or the local uuid is missing, so a character not yet set
// up counts as remote.
bool SyncablePlayer::IsLocalControl() const {
  PlayerRootScript* root = controller.get();
  if (!root || !root->info) return false;
  return StaticData::uuid && root->info->uuid() == *StaticData::uuid;
}

// Bots have no controlling player, so the host sends for them.
bool SyncablePlayer::SendsHere() const {
  PlayerRootScript* root = controller.get();
  return mHasLocalControl || (root && root->IsAI && BattleServer::IsHost());
}

void SyncablePlayer::Update() {
  mHasLocalControl = IsLocalControl();
  if (SendsHere()) {
    // Unscaled time keeps the send rate steady when the game is slowed or paused by time scale.
    mSendTime += rt::Time::unscaledDeltaTime();
    if (mSendTime >= mSendTimeInterval) {
      // The remainder is dropped rather than carried over: with an interval of 0.05 s and frames
      // of 0.02 s, a status goes out each 0.06 s.
      mSendTime = 0;
      // Only marked here; the send waits for LateUpdate, when the other scripts have finished
      // their Update for this frame.
      _willSend = true;
    }
    return;
  }
  if (hasSync) Pull();
}

void SyncablePlayer::LateUpdate() {
  if (!_willSend) return;
  _willSend = false;
  SendNewPlayerStatus();
}

// Averages the positions of the bodies that still exist: x values of 1, 2 and 6 give 3. With none
// left it falls back to the object's own position, which also avoids a division by zero.
Vector3 SyncablePlayer::GetRootPosition() const {
  Vector3 sum;
  int n = 0;
  for (auto& t : _trans)
    if (t) {
      sum += t->position();
      ++n;
    }
  return n ? sum / float(n) : transform()->position();
}

void SyncablePlayer::ResetPosition() { mPositionEnd = GetRootPosition(); }

void SyncablePlayer::SetActive(bool a) {
  act = a;
  // Clears the motion on switching off, so that no earlier movement order stays set.
  if (!a && controller) controller->motivationStatus = MotivationStatus::Nothing;
}

void SyncablePlayer::SendNewPlayerStatus() {
  PlayerRootScript* root = controller.get();
  if (!root || !BattleServer::IsNetwork()) return;
  const bool bot = !mHasLocalControl && root->IsAI && BattleServer::IsHost();
  if (!mHasLocalControl && !bot) return;
  Vector3 position = GetRootPosition();
  float control = root->GetPlayerOpts() ? root->GetPlayerOpts()->StickY() : 0.0f;
  uint8_t motion = root->PickMotivateType();
  // A broken position is never sent: the error is raised and the method leaves before the pending
  // punch and shot flags are cleared.
  if (!Finite(position)) {
    GlobalError::SetIsErrorPhysicsCharacter(true, GlobalError::ErrorCode::ErrorCodePhysics_SyncPlayer1);
    return;
  }
  bool flag = aggress && aggress->GetAggressStatus() != 0;
  if (bot) control = 1.0f;
  auto msg = bot ? MsgStream::Create(MsgType::GAME_AI_PLAYER_STATUS, CustomMsgType::none)
                 : MsgStream::Create(MsgType::CUSTOM_CMD, CustomMsgType::player_status);
  Vector3 aim = tagPlayerAim ? tagPlayerAim->transform()->forward() : Vector3::forward;
  // The order and width of these fields are the wire layout, so the reading side has to change
  // along with them.
  msg->WriteByte(uint8_t(id)).Write(position).WriteShortFloat(control).WriteByte(motion).WriteShortVector3(aim);
  if (hasFireBullet) {
    // One byte holds both the action and the fighting state: 5 or 6 is a shot, 3 or 4 a punch, 1
    // or 2 neither, and the odd number means fighting. Position and direction follow only after 5
    // or 6. A shot goes before a punch, whose flag stays set for the next status.
    msg->WriteByte(flag ? 5 : 6).Write(_FireBulletPosition).WriteShortVector3(_FireBulletDir);
    hasFireBullet = false;
  } else if (has_punch) {
    msg->WriteByte(flag ? 3 : 4);
    has_punch = false;
  } else {
    msg->WriteByte(flag ? 1 : 2);
  }
  Send(msg);
}

void SyncablePlayer::SyncNewPlayerStstus(const Vector3& position, float yValue, uint8_t move,
                                         const Vector3& rotationAim, bool fightstate, int fight_type,
                                         const Vector3& bposition, const Vector3& bdirection) {
  PlayerRootScript* root = controller.get();
  // The side that sends a character ignores statuses for it, or its own echo would pull it back.
  if (mHasLocalControl || (root && root->IsAI && BattleServer::IsHost())) return;
  hasSync = true;
  if (!std::isfinite(position.y) || !std::isfinite(position.z)) {
    int64_t luuid = root && root->info ? root->info->luuid() : 0;
    // isBad lets the broken position be reported once per character, not with each bad status.
    if (!isBad && root && luuid > 0) {
      auto msg = MsgStream::Create(MsgType::GAME_PHYSICE_BAD, CustomMsgType::none);
      msg->WriteByte(uint8_t(id)).WriteInt64(luuid);
      if (BattleServer* server = BattleServer::ins()) server->Broadcast(msg);
      isBad = true;
    }
    return;
  }
  if (root) {
    if (root->physics && root->physics->stand) root->physics->stand->JoyStickY = yValue;
    root->AssignMotivationStatus(move);
    root->AssignReFreshRot(rotationAim);
  }
  if (aggress) {
    aggress->SetPlayerAggressStatus(fightstate ? 1 : 0);
    // Type 2 is a punch and type 1 a shot; the fighting state is set first, so the attack starts
    // from the state that came with it.
    if (fight_type == 2) aggress->Attack();
  }
  if (fight_type == 1) SyncPlayerAttackShoot(bposition, bdirection);
  // The received position is an average over the bodies, but Pull moves the object's own
  // transform, so the difference is added to that: received 12, average here 10, transform at 9
  // gives a target of 11.
  mPositionEnd = position - GetRootPosition() + transform()->position();
  mLerpTime = 0;
}

void SyncablePlayer::Pull() {
  // Once a pull has failed, this character is not pulled again; the flag is not reset here.
  if (is_fatal_error) return;
  const float dt = rt::Time::deltaTime();
  mLerpTime += dt;
  float t = std::fmin(1.0f, dt * DevConfig::SyncablePlayerStatusLerpFactor);
  Vector3 next = Vector3::Lerp(transform()->position(), mPositionEnd, t);
  // Checked before the write, so a non-finite value never gets into the transform.
  if (!Finite(next)) {
    is_fatal_error = true;
    GlobalError::SetIsErrorPhysicsCharacter(true, GlobalError::ErrorCode::ErrorCodePhysics_SyncPlayer2);
    return;
  }
  transform()->SetPosition(next);
}

// The arguments are not used: a punch travels as a flag in the next status.
void SyncablePlayer::SendPlayerAttack(const Vector3&, const Vector3&) { has_punch = true; }

// Held until the next status is sent; a second shot before then replaces the first.
void SyncablePlayer::AddSendPlayerAttackShoot(const Vector3& position, const Vector3& direction) {
  _FireBulletPosition = position;
  _FireBulletDir = direction;
  hasFireBullet = true;
}

void SyncablePlayer::SyncPlayerAttack() {
  if (aggress) aggress->Attack();
}

void SyncablePlayer::SyncPlayerAttackShoot(const Vector3& position, const Vector3& direction) {
  if (aggress) aggress->SyncAttackShoot(id, position, direction);
}

// Only broadcasts; the health here changes when SyncPlayerTakeDamage is called.
void SyncablePlayer::SendPlayerTakeDamage(int attacker, int new_hp, int damage) {
  BattleServer* server = BattleServer::ins();
  if (!server) return;
  server->Broadcast(Msg::MsgPlayerTakeDamage(id, attacker, new_hp, damage));
}

void SyncablePlayer::SyncPlayerTakeDamage(int attacker, int new_hp, int damage) {
  (void)damage;
  // The new health is taken as decided by the sender, so clients do not work it out from the
  // damage amount.
  if (PlayerHealth* h = health.get()) h->TakeDecidedDamage(attacker, new_hp);
}

// Someone turned: every hat of the level is taken.
void SyncablePlayer::SyncChangeToBoss() {
  if (PlayerRootScript* p = controller.get()) p->ChangeToBoss();
  ChangeToBossTicker::SetUseAll();
}

void SyncablePlayer::SyncChangeToBossNormal() {
  if (PlayerRootScript* p = controller.get()) p->ChangeToBossNormal();
  ChangeToBossTicker::SetUseAll();
}

void SyncablePlayer::SendPlayerAddForce(int index, const Vector3& force, rt::ForceMode mode) {
  BattleServer* server = BattleServer::ins();
  if (!BattleServer::IsNetwork() || !server) return;
  auto msg = MsgStream::Create(MsgType::PLAYER_ADD_FORCE, CustomMsgType::none);
  msg->WriteInt32(id).WriteInt32(index).Write(force).WriteByte(uint8_t(mode));
  server->Broadcast(msg);
}

void SyncablePlayer::SyncPlayerAddForce(int index, const Vector3& force, rt::ForceMode mode) {
  // The index comes from a peer; the negative test must precede the cast, which would turn -1 into
  // a huge number.
  if (index < 0 || size_t(index) >= mAllRigidbody.size()) {
    rt::Debug::LogError("SyncPlayerAddForce error can not find index  " + std::to_string(index));
    return;
  }
  // The force comes from a peer: a non-finite one is dropped.
  if (!Finite(force)) return;
  if (rt::Rigidbody* rb = mAllRigidbody[size_t(index)].get()) rb->AddForce(force, mode);
}

void SyncablePlayer::SendRequestWeaponPickUp(int index, int weapopPickupId) {
  const float now = rt::Time::time();
  // Measured from the last request let through: after one at 1.0 s, a try at 1.5 s is dropped and
  // one at 1.7 s passes.
  if (!(now - last_send_weapon_pickup_ts > 0.6f)) return;
  last_send_weapon_pickup_ts = now;
  SendWeaponPickUp(index, weapopPickupId);
}

void SyncablePlayer::SendWeaponPickUp(int index, int object_id) {
  if (!BattleServer::IsNetwork()) {
    // Offline there is nobody to ask, so the pickup happens at once; online this method changes
    // nothing here and just sends the request.
    if (aggress) aggress->SyncWeaponPickUp(index, object_id);
    return;
  }
  if (!BattleServer::ins()) return;
  auto msg = MsgStream::Create(MsgTypeGameLogic::pcik_up_weapon);
  // The id is cut to one byte and the index to 16 bits, so both must stay within those ranges.
  msg->WriteByte(uint8_t(id)).WriteInt32(object_id).WriteInt16(int16_t(index));
  Send(msg);
}

void SyncablePlayer::SendThrowWeapon(int object_id, int weapon_id, const Vector3& position, const Vector3& direction) {
  if (!BattleServer::IsNetwork()) {
    SyncThrowWeapon(object_id, weapon_id, position, direction);
    return;
  }
  auto msg = MsgStream::Create(MsgTypeGameLogic::throw_weapon);
  // The object id is left out of the message; it is used only on the offline path.
  msg->WriteByte(uint8_t(id)).WriteInt16(int16_t(weapon_id)).Write(position).Write(direction);
  Send(msg);
}

void SyncablePlayer::SyncThrowWeapon(int object_id, int weapon_index, const Vector3& position,
                                     const Vector3& direction) {
  if (weapon_index > 0 && aggress) aggress->SyncThrowWeapon(object_id, weapon_index, position, direction);
}

void SyncablePlayer::SendDropWeapon(int type, int object_id, int weapon_id, const Vector3& position) {
  if (!BattleServer::IsNetwork()) {
    SyncDropWeapon(object_id, weapon_id, position);
    return;
  }
  // Online just the type, the player's id and the position are sent; the object and weapon ids
  // matter only offline.
  Send(Msg::GameLogicDropWeapon(uint8_t(type), uint8_t(id), position));
}

void SyncablePlayer::SendDropWeapon(int type) {
  if (!BattleServer::IsNetwork()) {
    // Offline this must use the form without arguments: the other one ignores a weapon index of 0,
    // so passing the zeros below would drop nothing.
    SyncDropWeapon();
    return;
  }
  SendDropWeapon(type, 0, 0, Vector3::zero);
}

void SyncablePlayer::SyncDropWeapon(int object_id, int weapon_index, const Vector3& position) {
  // An index of 0 or less stands for no weapon and is ignored.
  if (weapon_index > 0 && aggress) aggress->SyncDropWeapon(object_id, weapon_index, position);
}

void SyncablePlayer::SyncPlayerWeaponPickUp(int index, int object_id) {
  if (aggress) aggress->SyncWeaponPickUp(index, object_id);
}

void SyncablePlayer::SyncDropWeapon() {
  if (aggress) aggress->SyncDropWeapon();
}

RT_TYPE(SyncablePlayer, rt::ScriptBehaviour) { t.Field("id", &SyncablePlayer::id); }
