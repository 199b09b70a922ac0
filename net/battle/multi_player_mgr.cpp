/*
 * Keeps the shared objects of a battle room in maps by id, turns messages from BattleServer into
 * calls on them, and sends spawns, breaks and transforms. Each frame Update sends moved
 * transforms, then drains the queue through MsgLoop and DispatchMsg, which hands custom commands
 * on to DispatchCustomCmd and DispatchGameLogic. Sync methods apply a change; received messages
 * and offline requests both end in them. An object must be registered before a message can reach
 * it. Spawn ids come from a counter that machines other than the host push past the ids they hear.
 */
#include "net/battle/multi_player_mgr.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "characters/body/player_root_script.h"
#include "characters/bots/simple_ai2.h"
#include "characters/combat/player_defence.h"
#include "characters/combat/player_health.h"
#include "characters/combat/player_info.h"
#include "foundation/config/dev_config.h"
#include "foundation/config/settings.h"
#include "foundation/config/static_data.h"
#include "foundation/core/events.h"
#include "foundation/util/extension.h"
#include "game/core/game_mgr.h"
#include "game/modes/parkour_game_mgr.h"
#include "game/core/game_selector.h"
#include "game/core/global_error.h"
#include "game/modes/wild_melee_mgr.h"
#include "combat/audio/audio_effect_mgr.h"
#include "maps/objects/physical_broken_clip.h"
#include "net/battle/battle_server.h"
#include "net/battle/msg_stream.h"
#include "net/battle/msg_stream_reflect.h"
#include "net/battle/syncable_map_object.h"
#include "net/battle/syncable_object.h"
#include "net/battle/syncable_player.h"
#include "net/battle/syncable_snake.h"
#include "app/resources/old_res_loader.h"
#include "maps/objects/map_object_boss3.h"
#include "maps/objects/snake_robot_controller.h"
#include "runtime/engine/template.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/physics/rigidbody.h"
#include "ui/lua/lua_mgr.h"

namespace {
// Both are statics and outlive any single manager object. OnDestroy drops only the instance, so
// SkinHasRequest is emptied here and not there.
RT_STATIC_RESET(MultiPlayerMgr, {
  MultiPlayerMgr::ins_.reset();
  MultiPlayerMgr::SkinHasRequest.clear();
});
}  // namespace

RT_TYPE(MultiPlayerMgr, rt::ScriptBehaviour) { t.Field("characterTemplate", &MultiPlayerMgr::characterTemplate); }

void MultiPlayerMgr::Awake() {
  // The newest manager takes over even when an older one is still set, which is why OnDestroy
  // compares before it clears.
  ins_ = this;
  if (rt::GameObject* tpl = characterTemplate.get()) tpl->SetActive(false);
}

void MultiPlayerMgr::OnDestroy() {
  // If another manager woke before this one was destroyed, ins_ already names the other and must
  // stay; an unconditional reset would leave the room without a manager.
  if (ins_.get() == this) ins_.reset();
}

// The first holder of a seat wins: while its entry still refers to an object, a newcomer is
// ignored, so the old character must be removed first. An entry whose reference is empty is
// overwritten.
void MultiPlayerMgr::AddSyncPlayer(SyncablePlayer* p) {
  if (!rt::IsAlive(p)) return;
  auto it = mSyncPlayers.find(p->id);
  if (it != mSyncPlayers.end() && it->second) return;
  mSyncPlayers[p->id] = p;
}

// Erases only when the entry under this seat is p itself. If seat 2 has passed to another
// character, a late removal of the former one leaves the new entry alone. The id must still be the
// one p was registered under, or nothing is found.
void MultiPlayerMgr::RemoveSyncPlayer(SyncablePlayer* p) {
  if (!p) return;
  auto it = mSyncPlayers.find(p->id);
  if (it != mSyncPlayers.end() && it->second.get() == p) mSyncPlayers.erase(it);
}

bool MultiPlayerMgr::HasSyncPlayer(SyncablePlayer* p) const {
  if (!p) return false;
  auto it = mSyncPlayers.find(p->id);
  return it != mSyncPlayers.end() && it->second.get() == p;
}

// Null stands both for a seat that was never registered and for an entry whose object is gone, so
// handlers need one test to drop a message.
SyncablePlayer* MultiPlayerMgr::GetSyncPlayer(int seat) const {
  auto it = mSyncPlayers.find(seat);
  return it == mSyncPlayers.end() ? nullptr : it->second.get();
}

// The map is keyed by seat, so this walks the players until the first match. Entries without a
// character or without its info are passed over, so a player whose info is not yet set cannot be
// found this way.
SyncablePlayer* MultiPlayerMgr::GetSyncPlayerWithUUID(int64_t uuid) const {
  for (const auto& [seat, ref] : mSyncPlayers) {
    SyncablePlayer* s = ref.get();
    PlayerRootScript* p = s ? s->controller.get() : nullptr;
    if (p && p->info && p->info->luuid() == uuid) return s;
  }
  return nullptr;
}

// Unlike a player's seat, a snake's id goes to the latest object: a second snake with the same id
// replaces the first, and RemoveSyncSnake then ignores the first one.
void MultiPlayerMgr::AddSyncSnake(SyncableSnake* s) {
  if (rt::IsAlive(s)) mSyncSnakes[s->id] = s;
}

void MultiPlayerMgr::RemoveSyncSnake(SyncableSnake* s) {
  if (!s) return;
  auto it = mSyncSnakes.find(s->id);
  if (it != mSyncSnakes.end() && it->second.get() == s) mSyncSnakes.erase(it);
}

bool MultiPlayerMgr::HasSyncSnake(SyncableSnake* s) const {
  if (!s) return false;
  auto it = mSyncSnakes.find(s->id);
  return it != mSyncSnakes.end() && it->second.get() == s;
}

rt::GameObject* MultiPlayerMgr::OnSpawnWeapon(int weaponIndex, int spawnId) {
  GameMgr* mgr = GameMgr::ins();
  return mgr ? mgr->SpawnWeapon(weaponIndex, spawnId, rt::Vector3::zero) : nullptr;
}

// While KillLocking is set the change is dropped whole, neither remembered nor sent. Otherwise
// lastLoadMapInfo is set before sending, so it holds the map even offline, where
// SendLoadSceneLevel returns without a message.
void MultiPlayerMgr::SendChangeMap(const LoadMapInfo& info) {
  if (GameMgr* mgr = GameMgr::ins(); mgr && mgr->KillLocking) return;
  lastLoadMapInfo = info;
  SendLoadSceneLevel(info);
}

void MultiPlayerMgr::SendLoadSceneLevel(const LoadMapInfo& info) {
  BattleServer* server = BattleServer::ins();
  if (!BattleServer::IsNetwork() || !server) return;
  auto msg = MsgStream::Create(MsgType::CUSTOM_CMD, CustomMsgType::load_scene_level);
  // Write chooses its encoding by argument type, so changing the type of one of these fields in
  // LoadMapInfo can change the message, as does changing their order.
  msg->Write(info.mapIndex).Write(info.kingId).Write(info.customsId);
  server->Send(msg);
}

void MultiPlayerMgr::Update() {
  // Offline the player's own character is polled for, because it may not exist yet in the first
  // frames. Once found, the lookup rests until the reference is empty again.
  if (!BattleServer::IsNetwork() && !LocalPlayer) {
    if (PlayerRootScript* self = PlayerRootScript::self()) LocalPlayer = self->gameObject();
  }
  // Sending comes first, so the batch carries places as they stood before this frame's messages
  // were applied.
  SendTransforms();
  MsgLoop();
}

namespace {

// The defence component of the character of a one-byte seat, or null with the room's warning.
PlayerDefence* DefenceOfSeat(const MultiPlayerMgr& room, int seat) {
  SyncablePlayer* s = room.GetSyncPlayer(seat);
  PlayerRootScript* p = s ? s->controller.get() : nullptr;
  if (!p || !p->playerDefence) {
    rt::Debug::LogWarning(" can not find player id=" + std::to_string(seat));
    return nullptr;
  }
  return p->playerDefence.get();
}

// The mode comes from the wire as a raw byte. Only the four enumerators pass; any other value
// drops out of the switch, and the caller then skips the force.
bool KnownForceMode(int mode) {
  switch (rt::ForceMode(mode)) {
    case rt::ForceMode::Force:
    case rt::ForceMode::Impulse:
    case rt::ForceMode::VelocityChange:
    case rt::ForceMode::Acceleration:
      return true;
  }
  return false;
}

// Compares the stored object and not just the id, so an object whose id was taken over by another
// counts as unregistered. T needs an id field that equals its key in the map.
template <class T>
bool Registered(const std::map<int, rt::Ref<T>>& m, const T* o) {
  if (!o) return false;
  auto it = m.find(o->id);
  return it != m.end() && it->second.get() == o;
}

// A late call for an object that was already replaced leaves the successor's entry in place.
template <class T>
void Unregister(std::map<int, rt::Ref<T>>& m, const T* o) {
  if (Registered(m, o)) m.erase(o->id);
}

// Uses find and not operator[], which would add an empty entry for each unknown id that a message
// names.
template <class T>
T* Lookup(const std::map<int, rt::Ref<T>>& m, int id) {
  auto it = m.find(id);
  return it == m.end() ? nullptr : it->second.get();
}

}  // namespace

void MultiPlayerMgr::MsgLoop() {
  if (!BattleServer::IsNetwork()) return;
  BattleServer* server = BattleServer::ins();
  if (!server) return;
  // There is no limit per frame: the loop runs until the queue is empty or a handler fails or
  // returns false.
  while (std::shared_ptr<MsgStream> msg = server->PickOneMsg()) {
    bool goOn = false;
    try {
      goOn = DispatchMsg(*msg);
    } catch (const std::exception& e) {
      // A failed handler ends this frame's drain; the rest waits for the next frame.
      rt::Debug::LogError("MsgLoop " + TypeText(*msg) + ": " + e.what());
    }
    // The catch does not leave the loop body, so a message is disposed after success and failure
    // alike. Handlers must not read from it once they have returned.
    msg->Dispose();
    if (!goOn) return;
  }
}

// The custom type is added only for CUSTOM_CMD, where that byte has a meaning. Custom type 9 gives
// "CUSTOM_CMD ping", while an unnamed message type 60 gives "60".
std::string MultiPlayerMgr::TypeText(const MsgStream& m) {
  const char* name = MsgTypeName(m.Type());
  std::string text = name ? name : std::to_string(int(m.Type()));
  if (m.Type() == MsgType::CUSTOM_CMD) {
    const char* custom = CustomMsgTypeName(m.CustomType());
    text += " ";
    text += custom ? custom : std::to_string(int(m.CustomType()));
  }
  return text;
}

// Returns whether MsgLoop may take another message this frame. Fields carry no tags, so each case
// must read them in the order and width in which they were written. A case may return with data
// unread, because the next message has a stream of its own. Unknown ids and bad values drop the
// message but return true, so they don't hold up the queue.
bool MultiPlayerMgr::DispatchMsg(MsgStream& m) {
  switch (m.Type()) {
    case MsgType::UPDATE_TRANSFORM:
      // Entries of int16 id, position (y, z) and up (y, z) as short floats, with no count: the
      // batch ends at an id below 1 (the end of the data reads 0).
      for (int i = 0; i < kTransformsPerReceive; ++i) {
        // With entries for ids 12 and 15 in the batch, the third read gives 0 and ends the loop.
        // Ids sent this way must therefore be at least 1.
        const int id = m.Short();
        if (id < 1) break;
        // Both vectors are read before the check, so that a skipped entry still leaves the cursor
        // on the next id.
        const rt::Vector3 position = m.Vector3();
        const rt::Vector3 up = m.ShortVector3();
        // A place from a peer that is not a number would poison the physics world.
        if (!Extension::IsVaild(position)) continue;
        // Sync objects are asked first, so a map object that shares an id with one of them would
        // get no transforms from this message.
        if (SyncableObject* o = GetSyncObject(id))
          o->SyncNewTransform(position, up);
        else if (SyncableMapObject* mo = GetSyncMapObject(id))
          mo->SyncNewTransform(position, up);
      }
      return true;
    case MsgType::UPDATE_PLAYER_STATUS:
    case MsgType::GAME_START_GAME:
    case MsgType::GAME_INIT_INFO:
    case MsgType::GAME_PLAY_COUNT_DOWN:
      // Nothing sends these.
      return true;
    case MsgType::PLAYER_ATTACK:
      if (SyncablePlayer* s = GetSyncPlayer(m.Int())) s->SyncPlayerAttack();
      return true;
    case MsgType::PLAYER_ATTACK_SHOOT:
      if (SyncablePlayer* s = GetSyncPlayer(m.Int())) {
        const rt::Vector3 position = m.Vector3();
        const rt::Vector3 direction = m.Vector3();
        if (Extension::IsVaild(position) && Extension::IsVaild(direction))
          s->SyncPlayerAttackShoot(position, direction);
      }
      return true;
    case MsgType::PLAYER_TAKE_DAMAGE:
      if (SyncablePlayer* s = GetSyncPlayer(m.Int())) {
        // Each read has its own local because C++ does not fix the order in which call arguments
        // are evaluated; reads placed directly in the call could swap the fields.
        const int attacker = m.Int();
        const int newHp = m.Int();
        const int damage = m.Int();
        s->SyncPlayerTakeDamage(attacker, newHp, damage);
      }
      return true;
    case MsgType::PLAYER_ADD_FORCE:
      if (SyncablePlayer* s = GetSyncPlayer(m.Int())) {
        const int index = m.Int();
        const rt::Vector3 force = m.Vector3();
        // Kept as a number until KnownForceMode has accepted it; the cast to ForceMode in the call
        // follows that test.
        const int mode = m.Byte();
        if (KnownForceMode(mode)) s->SyncPlayerAddForce(index, force, rt::ForceMode(mode));
      }
      return true;
    case MsgType::GAME_DESTROY_PIECE: {
      const int id = m.Int();
      const rt::Vector3 force = m.Vector3();
      const float multiplier = m.Float();
      const bool networkForce = m.Bool();
      // A break from a peer that is not a number would poison the physics world.
      if (Extension::IsVaild(force) && std::isfinite(multiplier))
        SyncGameDestroyPiece(id, force, multiplier, networkForce);
      else
        rt::Debug::LogWarning(" bad break of piece id=" + std::to_string(id));
      return true;
    }
    case MsgType::GAME_CHANGE_MAP:
      rt::Debug::LogError("not impl   GAME_CHANGE_MAP    ");
      return true;
    case MsgType::PLAYER_CHANGE_TO_BOSS:
      if (SyncablePlayer* s = GetSyncPlayer(m.Int())) s->SyncChangeToBoss();
      return true;
    case MsgType::PLAYER_CHANGE_TO_BOSS_NORMAL:
      if (SyncablePlayer* s = GetSyncPlayer(m.Int())) s->SyncChangeToBossNormal();
      return true;
    case MsgType::GAME_MAP_TAKE_DAMAGE: {
      const int id = m.Int();
      // The object is looked up before the rest is read. When it is missing, the remaining fields
      // don't matter, since the whole message is dropped.
      SyncableMapObject* o = GetSyncMapObject(id);
      if (!o) return MissingMapObject(id);
      const int type = m.Int();
      const int64_t uuid = m.Long();
      const int newHp = m.Int();
      o->SyncTakeDamage(type, uuid, newHp);
      return true;
    }
    case MsgType::GAME_MAP_CUSTOM_CMD: {
      const int id = m.Int();
      SyncableMapObject* o = GetSyncMapObject(id);
      if (!o) return MissingMapObject(id);
      o->SyncMapCustomCmd(m.Long());
      return true;
    }
    case MsgType::GAME_MAP_TRANSFORM: {
      const int id = m.Int();
      SyncableMapObject* o = GetSyncMapObject(id);
      if (!o) return MissingMapObject(id);
      const rt::Vector3 position = m.Vector3();
      const rt::Vector3 up = m.Vector3();
      if (Extension::IsVaild(position) && Extension::IsVaild(up)) o->SyncNewTransform(position, up);
      return true;
    }
    case MsgType::GAME_SNAKE_NEW_TARGET: {
      const int id = m.Int();
      // The target id is read only for a known snake; otherwise it stays unread in a message that
      // is finished anyway.
      if (SyncableSnake* snake = GetSyncSnake(id))
        snake->SyncNewTarget(m.Int());
      else
        rt::Debug::LogWarning(" can not find snake id=" + std::to_string(id));
      return true;
    }
    case MsgType::GAME_SNAKE_SPAWN: {
      const int id = m.Int();
      const int type = m.Int();
      const rt::Vector3 position = m.Vector3();
      const rt::Vector3 direction = m.Vector3();
      const int64_t uuid = m.Long();
      const int seat = m.Int();
      SyncSpawnSnake(id, type, position, direction, uuid, seat);
      return true;
    }
    case MsgType::GAME_VOICE_MESSAGE:
      if (GameMgr* mgr = GameMgr::ins()) {
        const int sender = m.Int();
        const std::string fileid = m.String();
        mgr->SyncGameVoiceMessage(sender, fileid);
      }
      return true;
    case MsgType::GAME_SPAWN_OBJECT: {
      const int id = m.Int();
      const int assetId = m.Int();
      const rt::Vector3 position = m.Vector3();
      const rt::Vector3 rotation = m.Vector3();
      SyncSpawnObject(id, assetId, position, rotation);
      return true;
    }
    case MsgType::GAME_STATISTICS_SYNC:
      if (GameMgr* mgr = GameMgr::ins()) mgr->SyncGameStatisticsSync(m);
      return true;
    case MsgType::GAME_PARKOUR_SYNC_STATUS:
      if (ParkourGameMgr* race = ParkourGameMgr::ins()) race->SyncGameParkourSyncStatus(m);
      return true;
    case MsgType::GAME_PARKOUR_REACH_FINAL_POINT:
      if (ParkourGameMgr* race = ParkourGameMgr::ins()) {
        // The seat is read in a statement of its own, ahead of the float in the call, to keep the
        // two in wire order.
        const int seat = m.Byte();
        race->SyncReachFinalPoint(seat, m.Float());
      }
      return true;
    case MsgType::GAME_PARKOUR_PROCESS_RESULT:
      if (ParkourGameMgr* race = ParkourGameMgr::ins()) race->SyncHeardGameResult();
      return true;
    case MsgType::GAME_PARKOUR_ROUND:
      if (ParkourGameMgr* race = ParkourGameMgr::ins()) race->SyncParkourRoundNum(m);
      return true;
    case MsgType::GAME_JOIN_OR_CREATE_ROOM_SETTING_DONE_NORMAL:
      if (GameMgr* mgr = GameMgr::ins()) mgr->SyncJoinOrCreateRoomSettingDoneNormal(m);
      return true;
    case MsgType::GAME_JOIN_OR_CREATE_ROOM_SETTING_DONE_PARKOUR:
      if (GameMgr* mgr = GameMgr::ins()) mgr->SyncJoinOrCreateRoomSettingDoneParkour(m);
      return true;
    case MsgType::GAME_JOIN_OR_CREATE_ROOM_PUSH_MAP:
      if (GameMgr* mgr = GameMgr::ins()) mgr->SyncGameJoinOrCreateRoomPushMap(m);
      return true;
    case MsgType::GAME_JOIN_OR_CREATE_ROOM_START_LOADING:
      if (GameMgr* mgr = GameMgr::ins()) mgr->SyncJoinOrCreateStartLoading();
      return true;
    case MsgType::GAME_JOIN_OR_CREATE_ROOM_CHANGE_HOST:
      if (GameMgr* mgr = GameMgr::ins()) mgr->SyncJoinOrCreateChangeHost(m);
      return true;
    case MsgType::GAME_PLAYER_INFO:
      SyncPlayerInfo(m);
      return true;
    case MsgType::GAME_PLAYER_OVER_REWARD:
      if (GameMgr* mgr = GameMgr::ins()) mgr->SyncGamePlayerOverReward(m);
      return true;
    case MsgType::GAME_PLAYER_OVER_PASS_REWARD:
      if (GameMgr* mgr = GameMgr::ins()) mgr->SyncGamePlayerOverPassReward(m);
      return true;
    case MsgType::GAME_PLAYER_USE_FACIAL: {
      Settings* settings = Settings::ins();
      // Returning false while emotes are blocked also ends this frame's drain: the emote is
      // disposed and the messages behind it wait for the next frame.
      if ((settings && settings->blockFacial) || DevConfig::GeneralDisableFaceFunction) return false;
      const int64_t uuid = m.Long();
      std::string text = m.String();
      // The text may arrive with a closing zero character, which from_chars would report as an
      // unparsed rest.
      if (!text.empty() && text.back() == '\0') text.pop_back();
      int64_t id = 0;
      auto [at, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
      // The whole text must be one number that fits 64 bits. "12a" stops at the a, so at is short
      // of the end and the message is refused. The exception is caught in MsgLoop, which logs it
      // and ends the frame's drain.
      if (text.empty() || ec != std::errc() || at != text.data() + text.size())
        throw std::invalid_argument("emote \"" + text + "\" is not a decimal number");
      // Formatting the parsed number again gives one spelling for each emote: "007" becomes "7".
      PlayFacial(uuid, std::to_string(id));
      return true;
    }
    case MsgType::GAME_SPAWN_BLACKHOLE:
      if (GameMgr::ins()) {
        const rt::Vector3 position = m.Vector3();
        const int type = m.Int();
        if (Extension::IsVaild(position)) SyncSpawnBlackhole(position, type);
      }
      return true;
    case MsgType::GAME_PHYSICE_BAD: {
      const int seat = m.Byte();
      SyncablePlayer* s = GetSyncPlayer(seat);
      if (!s) {
        rt::Debug::LogWarning(" can not find player id=" + std::to_string(seat));
        return true;
      }
      const int64_t uuid = m.Long();
      PlayerRootScript* p = s->controller.get();
      // Only the machine that the message names reacts: the uuid must be its own and the seat must
      // hold its own character. The others have nothing to do.
      if (uuid == StaticData::luuid && p && PlayerRootScript::IsSelf(p)) {
        GlobalError::SetIsErrorPhysicsCharacter(true, GlobalError::ErrorCode::ErrorCodePhysics_GameMgrMulti);
        rt::Debug::LogError(" I am IsErrorPhysicsCharacter ");
      }
      return true;
    }
    case MsgType::GAME_PLAYER_BLOCK_TAKE_DAMAGE:
      // The condition reads the seat byte before the body reads the second byte, so the order is
      // fixed even though both reads share a line.
      if (PlayerDefence* d = DefenceOfSeat(*this, m.Byte())) d->SyncTakeDamageNet(m.Byte());
      return true;
    case MsgType::GAME_JOIN_OR_CREATE_ROOM_KICK_PLAYER:
      if (GameMgr* mgr = GameMgr::ins()) mgr->SyncGameJoinOrCreateRoomKickPlayer(m.Long());
      return true;
    case MsgType::GAME_BOSS3_MAXHEALTH: {
      const int32_t maxhealth = m.Int();
      // Dropped without a third boss in the scene.
      if (MapObjectBoss3* boss = MapObjectBoss3::ins()) boss->SyncBossMaxHP(maxhealth);
      return true;
    }
    case MsgType::GAME_3V1BOSS_MAXHEALTH:
      if (GameMgr* mgr = GameMgr::ins()) {
        // The values carry no ids and are matched by position among the flyAble characters. With a
        // walker A and flyers B and C, the values 300 and 500 go to B and C. Both sides must
        // therefore hold these characters in the same order.
        for (const auto& ref : mgr->characterAllList) {
          PlayerRootScript* p = ref.get();
          if (!p || !p->flyAble) continue;
          // Read before the tests on health and value, so that a character that is skipped still
          // uses up its own number and the next one is not shifted.
          const float full = m.Float();
          // Hit points from a peer: a non-finite or negative value is dropped.
          if (p->health && std::isfinite(full) && full >= 0) p->health->fullHp = full;
        }
      }
      return true;
    case MsgType::GAME_PLAYER_START_BLOCK:
      if (PlayerDefence* d = DefenceOfSeat(*this, m.Byte())) d->SyncStartBlock();
      return true;
    case MsgType::GAME_PLAYER_BLOCK_TIMEOUT:
      if (PlayerDefence* d = DefenceOfSeat(*this, m.Byte())) d->SyncBlockTimeOut();
      return true;
    case MsgType::GAME_BLACKHOLE_KILL_SOMEONE:
      if (WildMeleeMgr* melee = WildMeleeMgr::ins()) {
        const std::string uuid = std::to_string(m.Long());
        const int32_t deadTime = m.Int();
        melee->SyncBlackHoleKillSomeone(uuid, deadTime);
      }
      return true;
    case MsgType::GAME_PLAYER_RELIVE: {
      WildMeleeMgr* melee = WildMeleeMgr::ins();
      if (!melee || !GameMgr::ins()) return true;
      // Nothing is read until both managers are known to exist; RelivePlayer gets the index even
      // when the seat lookup gives null.
      const int seat = m.Byte();
      rt::Debug::LogError("GAME_PLAYER_RELIVE=====" + std::to_string(seat));
      const int index = m.Int();
      // A seat without a character still takes its entry off the respawn queue.
      SyncablePlayer* s = GetSyncPlayer(seat);
      melee->RelivePlayer(s ? s->controller.get() : nullptr, index);
      return true;
    }
    case MsgType::GAME_AI_PICK_UP_WEAPON:
      if (SyncablePlayer* s = GetSyncPlayer(m.Byte())) {
        // Here the index comes before the spawn id, both as int32. pcik_up_weapon sends the spawn
        // id first and the index as int16, so the two readers cannot be merged.
        const int index = m.Int();
        const int spawnId = m.Int();
        s->SyncPlayerWeaponPickUp(index, spawnId);
      }
      return true;
    case MsgType::GMAE_AI_THROW_WEAPON:
      if (SyncablePlayer* s = GetSyncPlayer(m.Byte())) {
        const int spawnId = m.Int();
        const int index = m.Int();
        // The int32 index is what differs from throw_weapon, which sends an int16; the vectors
        // that follow are the same and are read in ThrowWeapon.
        ThrowWeapon(*s, spawnId, index, m);
      }
      return true;
    case MsgType::GAME_AI_PLAYER_STATUS:
      ApplyPlayerStatus(m);
      return true;
    case MsgType::LUA_MSG:
      SyncMsgLua(m);
      return true;
    case MsgType::CUSTOM_CMD:
      return DispatchCustomCmd(m);
    // Any byte can arrive as a type, so an unknown one is logged and passed over, and the queue
    // keeps moving.
    default: {
      const char* name = MsgTypeName(m.Type());
      rt::Debug::LogError(std::string("parse type:") + (name ? name : std::to_string(int(m.Type()))));
      return true;
    }
  }
}

// The result is always true, so a case can log and go on to the next message in a single return.
bool MultiPlayerMgr::MissingMapObject(int id) {
  rt::Debug::LogWarning(" can not find map obj id=" + std::to_string(id));
  return true;
}

// Reads the tail that both throw messages share. The caller must already have taken the seat,
// spawn id and index, so that the cursor stands at the position.
void MultiPlayerMgr::ThrowWeapon(SyncablePlayer& s, int spawnId, int index, MsgStream& m) {
  const rt::Vector3 position = m.Vector3();
  const rt::Vector3 direction = m.Vector3();
  // A throw from a peer that is not a number would poison the physics world.
  if (Extension::IsVaild(position) && Extension::IsVaild(direction))
    s.SyncThrowWeapon(spawnId, index, position, direction);
}

// Serves both GAME_AI_PLAYER_STATUS and the custom player_status, whose payloads are the same from
// the seat byte on. An unknown seat leaves the rest unread.
void MultiPlayerMgr::ApplyPlayerStatus(MsgStream& m) {
  SyncablePlayer* s = GetSyncPlayer(m.Byte());
  if (!s) return;
  const rt::Vector3 position = m.Vector3();
  const float control = m.ShortFloat();
  const uint8_t motion = m.Byte();
  const rt::Vector3 aim = m.ShortVector3();
  const uint8_t status = m.Byte();
  // 1, 3, 5: the attack flag set; 3 and 4 a punch, 5 and 6 a shot; any other value: neither.
  const bool flag = status == 1 || status == 3 || status == 5;
  // fight is 2 for a punch, 1 for a shot and 0 for neither. Status 4 gives flag false and fight 2;
  // status 5 with a usable bullet position gives flag true and fight 1.
  int fight = status == 3 || status == 4 ? 2 : 0;
  rt::Vector3 bulletAt, bulletDir;
  // Only these two values are followed by bullet data. For the others nothing more is read and
  // both bullet vectors go on as constructed. With a bad bullet position fight falls back to 0,
  // but the rest of the status is still applied.
  if (status == 5 || status == 6) {
    bulletAt = m.Vector3();
    bulletDir = m.ShortVector3();
    // A shot from a peer that is not a number would poison the physics world.
    fight = Extension::IsVaild(bulletAt) ? 1 : 0;
  }
  s->SyncNewPlayerStstus(position, control, motion, aim, flag, fight, bulletAt, bulletDir);
}

// Returns true on every path, so a custom command ends the frame's drain only by throwing.
bool MultiPlayerMgr::DispatchCustomCmd(MsgStream& m) {
  switch (m.CustomType()) {
    case CustomMsgType::_game_logic_root_:
      DispatchGameLogic(m);
      return true;
    case CustomMsgType::player_leave: {
      const int seat = m.Byte();
      rt::Debug::LogError("player_leave " + std::to_string(seat));
      PlayerLeave(seat);
      return true;
    }
    case CustomMsgType::enter_room_error:
      return true;
    case CustomMsgType::game_round_count: {
      // Two separate reads, so that the first and second value reach the script in wire order.
      const int32_t first = m.Int();
      const int32_t second = m.Int();
      Base::Events::ins()->FireLua("uib", "SyncGameRoundCount", {rt::Variant(first), rt::Variant(second)});
      return true;
    }
    case CustomMsgType::lua_msg:
      SyncMsgLuaCustom(m);
      return true;
    case CustomMsgType::udp_info: {
      // These two reads only move the cursor to the port; without them the port would be taken
      // from the wrong bytes.
      m.Int();  // session
      m.Int();  // token
      const int32_t port = m.Int();
      // The older datagram channel this would check is never opened here.
      if (BattleServer::ins()) rt::Debug::LogError(std::to_string(port));
      return true;
    }
    case CustomMsgType::player_status:
      ApplyPlayerStatus(m);
      return true;
    default:
      // The level commands are asked first and the player commands only if those decline. Both
      // read the same message, so a handler that returns false must leave its payload unread for
      // the next one.
      if (ApplyLevelCommand(m) || ApplyPlayerCommand(m)) return true;
      rt::Debug::LogError("unknow custom cmd type:CUSTOM_CMD   " + std::to_string(int(m.CustomType())));
      return true;
  }
}

// The int16 read here follows the custom type and selects the layout of the rest. All cases return
// to DispatchCustomCmd, which reports success whatever the number was.
void MultiPlayerMgr::DispatchGameLogic(MsgStream& m) {
  switch (MsgTypeGameLogic(m.Short())) {
    case MsgTypeGameLogic::spawn_weapon: {
      const int n = m.Short();
      // One entry is an int32 id, an int16 index and a position of two floats, 14 bytes in all. It
      // must change together with the reads below.
      constexpr int kEntry = 4 + 2 + 8;
      // The server's ids; entries past the end of the data would name no weapon.
      for (int i = 0; i < n && m.stream && m.stream->Readable(kEntry); ++i) {
        const int id = m.Int();
        const int index = m.Short();
        const rt::Vector3 position = m.Vector3();
        // A place from a peer that is not a number would poison the physics world.
        if (Extension::IsVaild(position)) SyncSpawnWeapon(id, index, position);
      }
      return;
    }
    case MsgTypeGameLogic::pcik_up_weapon:
      if (SyncablePlayer* s = GetSyncPlayer(m.Byte())) {
        // The spawn id precedes the index on the wire, but SyncPlayerWeaponPickUp takes the index
        // first.
        const int spawnId = m.Int();
        const int index = m.Short();
        s->SyncPlayerWeaponPickUp(index, spawnId);
      }
      return;
    case MsgTypeGameLogic::throw_weapon:
      if (SyncablePlayer* s = GetSyncPlayer(m.Byte())) {
        const int spawnId = m.Int();
        const int index = m.Short();
        ThrowWeapon(*s, spawnId, index, m);
      }
      return;
    case MsgTypeGameLogic::drop_weapon:
      if (SyncablePlayer* s = GetSyncPlayer(m.Byte())) {
        // The flag tells whether weapon details follow. False means a plain drop with no more
        // data; true is followed by the spawn id, index and position at which the weapon lands.
        if (!m.Bool()) {
          s->SyncDropWeapon();
          return;
        }
        const int spawnId = m.Int();
        const int index = m.Short();
        const rt::Vector3 position = m.Vector3();
        if (Extension::IsVaild(position)) s->SyncDropWeapon(spawnId, index, position);
      }
      return;
    default:
      // player_status and set_boss_status are not acted on here, nor are unnamed numbers.
      return;
  }
}

// In the lobby the character is removed. Otherwise, and also without a GameMgr, the character
// stays and is handed to a bot, so messages for its seat still find it.
void MultiPlayerMgr::PlayerLeave(int seat) {
  GameMgr* mgr = GameMgr::ins();
  if (mgr && mgr->IsInLobby) {
    mgr->NowFollowPlayerForceLeave(seat);
    WildMeleeMgr::PlayerQuitRoom(seat);
    mgr->RemoveCharacter(seat);
    BroadcastLeaveRoom(seat);
    RemovePlayer(seat);
    // Comes after the removals, so whatever reacts to the changed member number runs when
    // RemovePlayer has already been called.
    if (GameMgr::mode == BattleMode::CreateOrJoinRoom && mgr->IsInLobby) mgr->JoinOrCreateRoomMemberNumChange();
    if (!mgr->has_run_game_round_over)
      if (AudioEffectMgr* audio = AudioEffectMgr::ins();
          audio && (GameSelector::map_game_mode == MapGameMode::Parkour || mgr->IsInLobby))
        audio->PostAudioEvent(AudioEvents::quitGame);
    return;
  }
  // During play a bot takes the character over; it keeps its seat and its registry entries.
  SyncablePlayer* s = GetSyncPlayer(seat);
  PlayerRootScript* p = s ? s->controller.get() : nullptr;
  if (!p) return;
  // A character that a bot drives already keeps its one driver.
  SimpleAI2* driver = p->GetComponent<SimpleAI2>();
  if (!driver) {
    driver = p->gameObject()->AddComponent<SimpleAI2>();
    driver->Initialize(p);
  }
  driver->SetAIState(true);
}

void MultiPlayerMgr::AddSyncObject(SyncableObject* o, bool AutoGenId) {
  if (!rt::IsAlive(o)) return;
  if (!mSyncObjects.count(o->id) && AutoGenId) o->id = AutoGenSpawnIdBaseOnThisMap();
  mSyncObjects[o->id] = o;
}
void MultiPlayerMgr::RemoveSyncObject(SyncableObject* o) { Unregister(mSyncObjects, o); }
bool MultiPlayerMgr::HasSyncObject(SyncableObject* o) const { return Registered(mSyncObjects, o); }
SyncableObject* MultiPlayerMgr::GetSyncObject(int id) const { return Lookup(mSyncObjects, id); }

void MultiPlayerMgr::AddSyncMapObject(SyncableMapObject* o) {
  // The latest object takes the id. A former holder is then no longer registered, and removing it
  // has no effect on the new entry.
  if (rt::IsAlive(o)) mSyncMapObjects[o->id] = o;
}
void MultiPlayerMgr::RemoveSyncMapObject(SyncableMapObject* o) { Unregister(mSyncMapObjects, o); }
bool MultiPlayerMgr::HasSyncMapObject(SyncableMapObject* o) const { return Registered(mSyncMapObjects, o); }
SyncableMapObject* MultiPlayerMgr::GetSyncMapObject(int id) const { return Lookup(mSyncMapObjects, id); }

// The first piece under a spawn id keeps it; a later one is ignored and its own id stays
// unchanged. The id is written only on registration, so that key and id agree.
void MultiPlayerMgr::AddDestroyPiece(PhysicalBrokenClip* block, int spawnId) {
  if (!rt::IsAlive(block) || mDestroyPieces.count(spawnId)) return;
  block->id = spawnId;
  mDestroyPieces[spawnId] = block;
}
PhysicalBrokenClip* MultiPlayerMgr::GetDestroyPiece(int spawnId) const { return Lookup(mDestroyPieces, spawnId); }

// Offline the break is applied at once by the method that also serves received messages. Online
// this method only broadcasts and leaves the piece as it is.
void MultiPlayerMgr::SendGameDestroyPiece(int spawnId, rt::Vector3 force, float multiplier, bool networkForce) {
  if (!BattleServer::IsNetwork()) {
    SyncGameDestroyPiece(spawnId, force, multiplier, networkForce);
    return;
  }
  if (BattleServer* server = BattleServer::ins()) {
    auto msg = MsgStream::Create(MsgType::GAME_DESTROY_PIECE, CustomMsgType::none);
    // The order and widths must match the GAME_DESTROY_PIECE case in DispatchMsg: int32,
    // position-style vector, float, bool.
    msg->WriteInt32(spawnId).Write(force).WriteFloat(multiplier).WriteBool(true);
    server->Broadcast(msg);
  }
}

void MultiPlayerMgr::SyncGameDestroyPiece(int spawnId, rt::Vector3 force, float multiplier, bool) {
  // An unknown id is ignored, which covers pieces dropped by ClearWhenLoadScene as well as breaks
  // that arrive before the piece is registered.
  if (PhysicalBrokenClip* block = GetDestroyPiece(spawnId)) block->CheckBrokenable(force, multiplier, true);
}

// Drops what belongs to the old scene, so that a late message cannot reach it. The player map is
// left alone: characters keep their seats across a map change.
void MultiPlayerMgr::ClearWhenLoadScene() {
  mSyncMapObjects.clear();
  mSyncObjects.clear();
  // Bodies are made kinematic before their entries go, so that physics forces no longer move the
  // old pieces. This must precede clear(), after which they can't be found from here.
  for (auto& [id, block] : mDestroyPieces)
    if (PhysicalBrokenClip* b = block.get())
      if (rt::Rigidbody* body = b->attachedRig.get()) body->SetIsKinematic(true);
  mDestroyPieces.clear();
  mSyncSnakes.clear();
}

// Only an offline host gets the weapon back at once. Online the request carries no id; the weapon
// appears when a spawn_weapon message with the server's id is dispatched, so callers must expect
// null.
rt::GameObject* MultiPlayerMgr::RequestSpawnWeapon(int weaponIndex, bool autoGenSpawnId, rt::Vector3 position) {
  (void)autoGenSpawnId;
  if (!BattleServer::IsHost()) return nullptr;
  if (!BattleServer::IsNetwork()) return SyncSpawnWeapon(AutoGenSpawnIdBaseOnThisMap(), weaponIndex, position);
  if (BattleServer* server = BattleServer::ins()) {
    auto msg = MsgStream::Create(MsgTypeGameLogic::spawn_weapon);
    // The index travels as an int16 and must fit one; a larger value would not survive the cast.
    msg->WriteInt16(int16_t(weaponIndex)).Write(position);
    server->Send(msg);
  }
  return nullptr;
}

rt::GameObject* MultiPlayerMgr::RequestSpawnSnake(SnakeSpawnType type, rt::Vector3 position, rt::Vector3 rotation,
                                                  int64_t uuid, int id_in_room) {
  // This test precedes the host test, so offline play spawns without asking who is host.
  if (!BattleServer::IsNetwork())
    return SyncSpawnSnake(AutoGenSpawnIdBaseOnThisMap(), int(type), position, rotation, uuid, id_in_room);
  if (!BattleServer::IsHost()) return nullptr;
  // The id is drawn once and used both for the message and for the local spawn, so all machines
  // know the snake by the same number.
  const int32_t id = AutoGenSpawnIdBaseOnThisMap();
  if (BattleServer* server = BattleServer::ins()) {
    auto msg = MsgStream::Create(MsgType::GAME_SNAKE_SPAWN, CustomMsgType::none);
    msg->WriteInt32(id)
        .WriteInt32(int32_t(type))
        .Write(position)
        .Write(rotation)
        .WriteInt64(uuid)
        .WriteInt32(id_in_room);
    server->Broadcast(msg);
  }
  return SyncSpawnSnake(id, int(type), position, rotation, uuid, id_in_room);
}

// Runs for the host's own spawn as well as for received messages. Here rotation is a facing
// direction and not a set of angles. Null is returned for an unknown type, a bad vector or a
// prefab that cannot be loaded.
rt::GameObject* MultiPlayerMgr::SyncSpawnSnake(int id, int type_int, rt::Vector3 position, rt::Vector3 rotation,
                                               int64_t uuid, int id_in_room) {
  // Comes before the checks, so the counter moves past the id even when the snake itself cannot be
  // made. The host drew the id from its own counter and must not move it again.
  if (!BattleServer::IsHost()) MoveSpawnIdPast(id);
  const char* name = type_int == int(SnakeSpawnType::Normal)  ? "Prefabs/Game/Snake"
                     : type_int == int(SnakeSpawnType::Small) ? "Prefabs/Game/SmallSnake"
                                                              : nullptr;
  if (!name) {
    rt::Debug::LogWarning("unknow snake type snake is null");
    return nullptr;
  }
  // A place from a peer that is not a number would poison the physics world.
  if (!Extension::IsVaild(position) || !Extension::IsVaild(rotation)) return nullptr;
  OldResLoader* loader = OldResLoader::ins();
  rt::Prefab* tpl = loader ? loader->Load(name) : nullptr;
  if (!tpl) return nullptr;
  // A zero vector has no direction to look along, so it takes the identity rotation.
  const rt::Quaternion facing = rotation == rt::Vector3::zero ? rt::Quaternion::identity
                                                              : rt::Quaternion::LookRotation(rotation, rt::Vector3::up);
  rt::GameObject* go = tpl->Instantiate(position, facing);
  if (!go) return nullptr;
  // The fields are filled in before SetActive, so that code run on activation already sees the id
  // and owner. A snake without the component still appears, but messages cannot find it.
  if (auto* sync = go->GetComponent<SyncableSnake>()) {
    sync->id = id;
    sync->owner_uuid = uuid;
    sync->ownner_id_in_room = id_in_room;
    mSyncSnakes[id] = sync;
  }
  go->SetActive(true);
  return go;
}

SyncableSnake* MultiPlayerMgr::GetSyncSnake(int id) const { return Lookup(mSyncSnakes, id); }

// The host test holds offline too, and it comes before an id is drawn, so a refused call leaves
// the counter alone.
rt::GameObject* MultiPlayerMgr::RequestSpawnObject(int asset_id, rt::Vector3 position, rt::Vector3 rotation) {
  if (!BattleServer::IsHost()) return nullptr;
  return SendSpawnObject(AutoGenSpawnIdBaseOnThisMap(), asset_id, position, rotation);
}

// Takes an id the caller has already chosen. Online only the host gets past the test; it
// broadcasts and then spawns its own copy through the same method as the receivers.
rt::GameObject* MultiPlayerMgr::SendSpawnObject(int id, int asset_id, rt::Vector3 position, rt::Vector3 rotation) {
  if (BattleServer::IsNetwork()) {
    BattleServer* server = BattleServer::ins();
    if (!BattleServer::IsHost() || !server) return nullptr;
    auto msg = MsgStream::Create(MsgType::GAME_SPAWN_OBJECT, CustomMsgType::none);
    msg->WriteInt32(id).WriteInt32(asset_id).Write(position).Write(rotation);
    server->Broadcast(msg);
  }
  return SyncSpawnObject(id, asset_id, position, rotation);
}

rt::GameObject* MultiPlayerMgr::SyncSpawnObject(int id, int asset_id, rt::Vector3 position, rt::Vector3 rotation) {
  // Done even if the spawn below fails, so that the counter stays ahead of the host's numbers.
  if (!BattleServer::IsHost()) MoveSpawnIdPast(id);
  GameMgr* mgr = GameMgr::ins();
  if (!mgr) {
    rt::Debug::LogWarning("you can not spawn on other scene");
    return nullptr;
  }
  // A place from a peer that is not a number would poison the physics world.
  rt::GameObject* go = Extension::IsVaild(position) && Extension::IsVaild(rotation)
                           ? mgr->SpawnObject(id, asset_id, position, rotation)
                           : nullptr;
  if (!go)
    rt::Debug::LogError("spawn object error id=" + std::to_string(id) + "  asset_id=" + std::to_string(asset_id));
  return go;
}

// Leaves the counter above the id just heard, and both branches only raise it. With the counter at
// 50, id 30 moves it to 60, while id 50 moves it to 150.
void MultiPlayerMgr::MoveSpawnIdPast(int id) {
  if (id < _AutoGenSpawnIdBaseOnThisMap)
    _AutoGenSpawnIdBaseOnThisMap += 10;
  else
    _AutoGenSpawnIdBaseOnThisMap = id + 100;
}

// Only tells the others: the int32 is the seat that DispatchMsg looks up before it calls
// SyncChangeToBoss. This method changes no character itself.
void MultiPlayerMgr::SendPlayerChangeToBoss(int id) {
  if (BattleServer* server = BattleServer::ins()) {
    auto msg = MsgStream::Create(MsgType::PLAYER_CHANGE_TO_BOSS, CustomMsgType::none);
    msg->WriteInt32(id);
    server->Broadcast(msg);
  }
}

void MultiPlayerMgr::SendPlayerChangeToBossNormal(int id) {
  if (BattleServer* server = BattleServer::ins()) {
    auto msg = MsgStream::Create(MsgType::PLAYER_CHANGE_TO_BOSS_NORMAL, CustomMsgType::none);
    msg->WriteInt32(id);
    server->Broadcast(msg);
  }
}

// The script gets a handle to this very message, with the cursor where the dispatcher left it.
// MsgLoop disposes the message after the handler returns, so the script must read what it needs
// during the call. The handle exists only because MsgLoop holds the message by shared pointer.
void MultiPlayerMgr::SyncMsgLua(MsgStream& msg) {
  LuaMgr::TryFireLua("battle", "ON_MSG_LUA", {rt::ValueTraits<MsgStream>::To(msg)});
}

// Differs from SyncMsgLua only in the event name, which tells scripts that the message came as a
// custom command.
void MultiPlayerMgr::SyncMsgLuaCustom(MsgStream& msg) {
  LuaMgr::TryFireLua("battle", "ON_MSG_LUA_CUSTOM", {rt::ValueTraits<MsgStream>::To(msg)});
}

// The object id moves from first to second place here, since GameMgr::SpawnWeapon takes the weapon
// index first; both are ints, so a swap would compile.
rt::GameObject* MultiPlayerMgr::SyncSpawnWeapon(int object_id, int weaponIndex, rt::Vector3 position) {
  GameMgr* mgr = GameMgr::ins();
  return mgr ? mgr->SpawnWeapon(weaponIndex, object_id, position) : nullptr;
}

// Online, a call on a machine that is not the host does nothing. The host broadcasts and then runs
// the receivers' method for itself; offline only that local part remains.
void MultiPlayerMgr::RequestSpawnBlackHole(rt::Vector3 position, int type) {
  if (BattleServer::IsNetwork()) {
    BattleServer* server = BattleServer::ins();
    if (!BattleServer::IsHost() || !server) return;
    AutoGenSpawnIdBaseOnThisMap();
    auto msg = MsgStream::Create(MsgType::GAME_SPAWN_BLACKHOLE, CustomMsgType::none);
    msg->Write(position).WriteInt32(type);
    server->Broadcast(msg);
  } else {
    AutoGenSpawnIdBaseOnThisMap();
  }
  SyncSpawnBlackhole(position, type);
}

void MultiPlayerMgr::SyncSpawnBlackhole(rt::Vector3 position, int type) {
  (void)position;
  // The effect objects come with the battle effects loader; the warning's sound plays now.
  if (type == 1)
    if (AudioEffectMgr* audio = AudioEffectMgr::ins()) audio->PostAudioEvent(AudioEvents::blackHole);
}

// Sends the places of moved objects in batches at a fixed interval, from the host only. Each
// object decides in SendNewTransform whether it has something to send.
void MultiPlayerMgr::SendTransforms() {
  // Unscaled time keeps the rate steady when the game runs in slow motion or is paused by its time
  // scale.
  mSendTime += rt::Time::unscaledDeltaTime();
  if (mSendTime < mSendTimeInterval) return;
  // Time beyond the interval is dropped and not carried over, so a long frame leads to one batch
  // and not to several in a row.
  mSendTime = 0;
  BattleServer* server = BattleServer::ins();
  if (!BattleServer::IsNetwork() || !BattleServer::IsHost() || !server) return;
  if (mSyncObjects.empty() && mSyncMapObjects.empty()) return;
  std::shared_ptr<MsgStream> msg = MsgStream::Create(MsgType::UPDATE_TRANSFORM, CustomMsgType::none);
  int count = 0;
  // Writes one entry in the layout that the UPDATE_TRANSFORM case reads; the x of up is not sent.
  // A full batch goes out at once and a new message takes its place, which works because the
  // lambda captures msg by reference.
  auto append = [&](int id, const rt::Vector3& position, const rt::Vector3& up) {
    msg->WriteInt16(int16_t(id)).Write(position).WriteShortFloat(up.y).WriteShortFloat(up.z);
    if (++count == kTransformsPerMessage) {
      server->Send(msg);
      msg = MsgStream::Create(MsgType::UPDATE_TRANSFORM, CustomMsgType::none);
      count = 0;
    }
  };
  for (auto& [id, ref] : mSyncObjects) {
    SyncableObject* o = ref.get();
    if (!o) continue;
    // This call comes before the flag is tested, so that a change since the last round is noticed
    // now and not one interval later.
    o->SendNewTransform();
    if (!o->WillSendNewTransform) continue;
    // Cleared here, so a change goes out once and an object at rest adds nothing to later batches.
    o->WillSendNewTransform = false;
    append(o->id, o->lastSendPosition, o->lastSendRotation);
  }
  for (auto& [id, ref] : mSyncMapObjects) {
    SyncableMapObject* o = ref.get();
    if (!o) continue;
    o->SendNewTransform();
    if (!o->WillSendNewTransform) continue;
    o->WillSendNewTransform = false;
    append(o->id, o->lastSendPosition, o->lastSendRotation);
  }
  // Sends the last, partly filled batch. If the number of entries was an exact multiple of
  // kTransformsPerMessage, count is 0 and the fresh empty message is not sent.
  if (count > 0) server->Send(msg);
}
