/*
 * Keeps the remaining lives of each player in a table keyed by uuid and derives respawns and the
 * end of the round from it. SyncRoomInfo has to run first: it fills the table and the ranking
 * records and opens the gate that SomeoneBeKill checks. A death lowers the count there,
 * ReliveController queues the character, and Update revives the head of the queue after the wait,
 * with the host choosing the point in a network battle. Deaths, black-hole kills and departures
 * end in JudgeIsGameOver, where the host asks for the round's end; GetRank orders players by death
 * time.
 */
#include "game/modes/wild_melee_mgr.h"

#include <algorithm>
#include <charconv>
#include <climits>

#include <nlohmann/json.hpp>

#include "app/resources/effects_loader.h"
#include "characters/body/player_physics_misc.h"
#include "characters/body/player_root_script.h"
#include "characters/body/skating_widget.h"
#include "characters/body/tags.h"
#include "characters/combat/player_aggress.h"
#include "characters/combat/player_health.h"
#include "characters/combat/player_info.h"
#include "characters/controls/movement_ui.h"
#include "foundation/core/events.h"
#include "foundation/core/kept_fire.h"
#include "foundation/util/extension.h"
#include "foundation/util/utils.h"
#include "game/core/character_placement.h"
#include "game/core/game_mgr.h"
#include "game/core/global_error.h"
#include "game/core/revive_shield.h"
#include "maps/level/scene_level_info.h"
#include "net/battle/battle_server.h"
#include "net/battle/msg_stream.h"
#include "net/battle/syncable_player.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/math/random.h"
#include "runtime/physics/rigidbody.h"

// Puts the statics back to their start values, including the black-hole duration the scripts may
// have changed, so nothing carries over.
struct WildMeleeMgrReset {
  static void Run() {
    WildMeleeMgr::ins_.reset();
    WildMeleeMgr::BlockDurationTime = 10;
  }
};
RT_STATIC_RESET(WildMeleeMgr, { WildMeleeMgrReset::Run(); });
RT_TYPE(WildMeleeMgr, rt::ScriptBehaviour) {
  t.StaticField("BlockDurationTime", &WildMeleeMgr::BlockDurationTime);
  t.Field("MaxHerat", &WildMeleeMgr::MaxHerat);
  t.Method("SyncGameTime", &WildMeleeMgr::SyncGameTime);
  t.Method("SyncRoomInfo", &WildMeleeMgr::SyncRoomInfo);
}

namespace {

using namespace CharacterPlacement;

constexpr float kReliveWait = 5;
constexpr float kEffectPlaneX = -11;
constexpr float kReviveEffectDrop = 1.2f;
constexpr float kReviveEffectLife = 1;

// Knock-outs fire these in steady play: kept buffers, and the ids as shared texts.
void Fire(const char* name, std::initializer_list<rt::Variant> params) { Base::FireLuaKept("uib", name, params); }
rt::Variant Text(const std::string& text) { return Base::SharedText(text); }

bool LivesMode() { return GameMgr::mode == BattleMode::T1WildMelee || GameMgr::mode == BattleMode::T1PK; }

// Text that does not start with a number, or a number too large for 64 bits, leaves v at 0;
// characters after the digits are ignored, so "12a" reads as 12.
int64_t UuidNumber(const std::string& uuid) {
  int64_t v = 0;
  std::from_chars(uuid.data(), uuid.data() + uuid.size(), v);
  return v;
}

// Takes a copy, so the caller's name keeps its bytes; zero bytes inside the text stay.
std::string WithoutTrailingNul(std::string s) {
  while (!s.empty() && s.back() == '\0') s.pop_back();
  return s;
}

void RaisePhysicsError() {
  GlobalError::SetIsErrorPhysicsCharacter(true, GlobalError::ErrorCode::ErrorCodePhysics_GameMgrParkour);
}

}  // namespace

// Death times are whole seconds, so ties do happen, and the uuid then gives an order that does not
// depend on who was added first. It is compared as a number: with equal times "9" comes before
// "10", which a text comparison would reverse.
bool WildMeleeMgr::HeartDetail::operator<(const HeartDetail& other) const {
  if (deadTime != other.deadTime) return deadTime < other.deadTime;
  return UuidNumber(uuid) < UuidNumber(other.uuid);
}

WildMeleeMgr* WildMeleeMgr::ins() {
  // The mode matters just for creating a manager: one that is already registered is returned in
  // whatever mode is set.
  if (ins_ || !LivesMode()) return ins_.get();
  GameMgr* game = GameMgr::ins();
  if (!game) return nullptr;
  rt::GameObject* go = game->gameObject();
  WildMeleeMgr* mgr = go->GetComponent<WildMeleeMgr>();
  if (!mgr) {
    mgr = go->AddComponent<WildMeleeMgr>();
    // Lives are set only on a newly added component; one found on the object keeps its own
    // MaxHerat.
    mgr->MaxHerat = GameMgr::mode == BattleMode::T1WildMelee ? 5 : 3;
  }
  // A component of an inactive object has not registered itself yet.
  if (!ins_) ins_ = mgr;
  return ins_.get();
}

void WildMeleeMgr::Awake() {
  ins_ = this;
  // Every revival shows both: loaded now, not at the battle's first respawn.
  if (EffectsLoader* effects = EffectsLoader::ins())
    for (const char* name : {"Effects_revive", "Effects_defense"}) effects->PreloadBattle(name);
  CharacterPlacement::Prime();
}

void WildMeleeMgr::OnDestroy() {
  // If another manager has registered in the meantime, destroying this one must not clear that
  // registration.
  if (ins_.get() == this) ins_.reset();
}

void WildMeleeMgr::SyncGameTime(int elapsed, int left) {
  Base::Events::ins()->FireLua("uib", "WildMelleMode_SyncGameTime", {rt::Variant(elapsed), rt::Variant(left)});
}

// The result points into the vector, so it must not be held across an insertion such as the one in
// PlayerData. RecordOf has the same limit with the ranking records.
int32_t* WildMeleeMgr::LivesOf(const std::string& uuid) {
  for (auto& [id, lives] : m_role_heartDic)
    if (id == uuid) return &lives;
  return nullptr;
}

WildMeleeMgr::HeartDetail* WildMeleeMgr::RecordOf(const std::string& uuid) {
  for (HeartDetail& d : m_heartEquelZero)
    if (d.uuid == uuid) return &d;
  return nullptr;
}

std::string WildMeleeMgr::PlayerData(PlayerRootScript* controller) {
  PlayerInfo* in = controller ? controller->info.get() : nullptr;
  if (!in) return "";
  int32_t* lives = LivesOf(in->uuid());
  if (!lives) {
    // A newcomer starts with full lives, while a player already in the table keeps the current
    // count, so sending the data again never refills lives. The pointer is taken after the
    // insertion because growing the vector may move its entries.
    m_role_heartDic.emplace_back(in->uuid(), MaxHerat);
    lives = &m_role_heartDic.back().second;
  }
  nlohmann::ordered_json data;
  data["uuid"] = in->uuid();
  data["head"] = in->base_info_head_type;
  // A trailing zero byte would otherwise reach the scripts as an escaped character at the end of
  // the name.
  data["battle_name"] = WithoutTrailingNul(in->characterName);
  data["role_name"] = WithoutTrailingNul(in->base_info_name);
  data["heart"] = *lives;
  // Names come from peers: invalid UTF-8 is replaced rather than thrown on.
  return data.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void WildMeleeMgr::SyncRoomInfo() {
  WildMeleeMgr* mgr = ins();
  GameMgr* game = GameMgr::ins();
  PlayerRootScript* self = PlayerRootScript::self();
  if (!mgr || !game || !self) return;
  if (!mgr->hasSendSelf) {
    Fire("WildMelleMode_RefreshData", {rt::Variant(mgr->PlayerData(self))});
    mgr->hasSendSelf = true;
  }
  // Loops over a copy, so a change to the game manager's list during the loop cannot invalidate
  // the iteration.
  const auto everyone = game->characterAllList;
  for (const auto& ref : everyone) {
    PlayerRootScript* p = ref.get();
    if (!p) continue;
    Fire("WildMelleMode_RefreshData", {rt::Variant(mgr->PlayerData(p))});
    // An existing record is left alone: calling this again neither duplicates a player nor wipes a
    // death time already stamped.
    if (p->info && !mgr->RecordOf(p->info->uuid())) mgr->m_heartEquelZero.push_back(HeartDetail{p->info->uuid()});
  }
  mgr->JudgeIsGameOver();
}

void WildMeleeMgr::SomeoneBeKill(PlayerRootScript* controller) {
  WildMeleeMgr* mgr = ins();
  if (!mgr || !mgr->hasSendSelf || !controller || !controller->info) return;
  const std::string uuid = controller->info->uuid();
  int32_t* lives = mgr->LivesOf(uuid);
  if (!lives) return;
  // With 3 lives the deaths go 3 to 2, 2 to 1, then 1 to 0 in the branch below. A further call at
  // 0 matches neither branch and just repeats the round-end check.
  if (*lives > 1) {
    --*lives;
    Fire("WildMelleMode_SomeOneBeKill", {Text(uuid), rt::Variant(*lives), rt::Variant(mgr->MaxHerat)});
  } else if (*lives == 1) {
    *lives = 0;
    // The server's clock is used rather than the local one, so times stamped on different clients
    // can be compared when ranking.
    if (HeartDetail* record = mgr->RecordOf(uuid)) record->deadTime = Utils::GetServerTimestampSeconds();
    Fire("WildMelleMode_SomeOneBeKill", {Text(uuid), rt::Variant(int32_t(0)), rt::Variant(mgr->MaxHerat)});
    if (PlayerRootScript::IsSelf(controller)) {
      SetMovementUIMgr::TrySetActive(false);
      Fire("WildMelleMode_BattleResult", {rt::Variant(int32_t(0)), rt::Variant(mgr->m_deathSeason)});
    }
  }
  mgr->JudgeIsGameOver();
}

void WildMeleeMgr::ReliveController(PlayerRootScript* controller) {
  if (!rt::IsAlive(controller)) return;
  // The life has to be taken before this call: asked while the last life still counts as 1, it
  // would queue a player who is about to be out. A player who is not in the table is queued too.
  if (controller->info)
    if (const int32_t* lives = LivesOf(controller->info->uuid()); lives && *lives <= 0) return;
  if (PlayerRootScript::IsSelf(controller)) Fire("WildMelleMode_ReliveTimer", {rt::Variant(int32_t(kReliveWait))});
  m_deadQueue.emplace_back(controller);
}

void WildMeleeMgr::Update() {
  // Handles at most one entry per frame. Entries share the same wait and stand in order of death,
  // so while the head is not due, none behind it is.
  if (m_deadQueue.empty()) return;
  m_tempDead = m_deadQueue.front();
  PlayerRootScript* dead = m_tempDead->player.get();
  if (!dead) {
    // Its player left: nobody revives it, and every client drops it alike.
    m_deadQueue.pop_front();
    m_tempDead.reset();
    return;
  }
  // A character queued at game time 12 is revived in the first frame at 17 or later, or after the
  // entries ahead of it are done.
  if (rt::Time::time() - m_tempDead->time < kReliveWait) return;
  if (BattleServer::IsNetwork()) {
    // Other clients wait for the host's message.
    if (!BattleServer::IsHost()) return;
    // The entry leaves the queue inside RelivePlayer, which both branches reach; popping here as
    // well would drop the next character. The raw pointer taken above stays usable after
    // m_tempDead is reset there.
    SendReliveController(dead, CalculateBornPos());
    m_tempDead.reset();
  } else {
    RelivePlayer(dead, CalculateBornPos());
  }
}

int WildMeleeMgr::CalculateBornPos() {
  GameMgr* game = GameMgr::ins();
  SceneLevelInfo* level = game ? game->topSceneLevelInfo() : nullptr;
  if (!level || level->playerInitedPos.empty()) return 0;
  m_randomLen = int32_t(level->playerInitedPos.size());
  // One point leaves no other to choose.
  if (m_randomLen < 2) return 0;
  // After a pick both indices are equal, so the next call draws again. They also both start at 0,
  // which means the first pick of a manager is never point 0. The loop needs at least two points,
  // or no differing index could come up.
  if (bornIndex == m_lastBornIndex) {
    do {
      bornIndex = rt::Random::Range(0, m_randomLen);
    } while (bornIndex == m_lastBornIndex);
  }
  m_lastBornIndex = bornIndex;
  return bornIndex;
}

void WildMeleeMgr::SendReliveController(PlayerRootScript* controller, int index) {
  if (BattleServer* server = BattleServer::ins(); server && controller->info) {
    std::shared_ptr<MsgStream> msg = MsgStream::Create(MsgType::GAME_PLAYER_RELIVE, CustomMsgType::none);
    // The receiver has to read the same layout: one byte for the seat, then the 32-bit spawn
    // index.
    msg->WriteByte(uint8_t(controller->info->id_in_room)).WriteInt32(int32_t(index));
    server->Broadcast(msg);
  }
  RelivePlayer(controller, index);
}

void WildMeleeMgr::RelivePlayer(PlayerRootScript* controller, int index) {
  m_tempDead.reset();
  if (!rt::IsAlive(controller)) {
    if (!m_deadQueue.empty()) m_deadQueue.pop_front();
    return;
  }
  if (PlayerRootScript::IsSelf(controller)) Fire("WildMelleMode_ReliveTimer", {rt::Variant(int32_t(0))});
  // Popped before the checks below, so a character that cannot be revived does not block those
  // behind it. The head goes without being compared with `controller`, so revivals have to arrive
  // in queue order.
  if (!m_deadQueue.empty()) m_deadQueue.pop_front();

  GameMgr* game = GameMgr::ins();
  SceneLevelInfo* level = game ? game->topSceneLevelInfo() : nullptr;
  // The index may come from a peer: it must name a point of the level.
  if (!level || level->playerInitedPos.empty() || !level->playerInitedPos[0] || index < 0 ||
      size_t(index) >= level->playerInitedPos.size() || !level->playerInitedPos[size_t(index)])
    return;
  PlayerInfo* in = controller->info.get();
  PlayerHealth* health = controller->health.get();
  // The parts used below are checked together before any state changes, so a character lacking one
  // is not left half revived.
  if (!health || !in || !controller->syncPlayer || !controller->hip || !controller->aggress) return;

  game->characterWhoIsNotDeath.emplace_back(controller);
  health->SetHp(100);
  health->fullHp = 100;
  // Deaths count at once again.
  health->timeFromAwake = 0.5f;
  in->isNotAlive = false;
  in->timeForPlayerDropFromSky = 2;
  if (PlayerPhysicsMisc* physics = controller->physics.get(); physics && physics->move)
    physics->move->rateForAdded = 3000;
  if (SkatingWidget* skating = controller->mSkatingWidget.get()) skating->Reset();
  controller->SetLastTakeDamager(nullptr);
  if (BattleServer::IsNetwork()) controller->syncPlayer->SetActive(true);
  // Kinematic bodies are not driven by forces, so the physics does not pull at the limbs while the
  // hip is moved. They are released once the move is done.
  SetBodiesKinematic(controller, true);
  game->CheckAllPlayer();

  const rt::Vector3 target = level->playerInitedPos[size_t(index)]->position();
  if (!Extension::IsVaild(target)) {
    RaisePhysicsError();
    return;
  }
  if (!MoveHipTo(controller, target, true)) {
    RaisePhysicsError();
    return;
  }
  controller->aggress->GiveupArm();
  SetBodiesKinematic(controller, false);
  controller->syncPlayer->ResetPosition();
  if (EffectsLoader* effects = EffectsLoader::ins()) {
    if (rt::GameObject* effect = effects->LoadBattle("Effects_revive", nullptr, true)) {
      rt::Vector3 hipNow;
      HipPosition(controller, hipNow);
      // Depth is a fixed plane, height comes from the spawn point and z from the hip after the
      // move: with a spawn height of 10 the effect stands at 8.8.
      effect->transform()->SetPosition({kEffectPlaneX, target.y - kReviveEffectDrop, hipNow.z});
      ReviveShield::Expire(effect, kReviveEffectLife);
    }
  }
  AttachDefenseEffect(controller);
}

void WildMeleeMgr::AttachDefenseEffect(PlayerRootScript* controller) {
  ReviveShield::AttachEffect(controller);
  StartRoutine(ReviveShield::Hold(controller));
}

// Zero living players count as well, as when the last two die together. Lives of 2, 0, 0 give
// true; 1, 1, 0 give false.
bool WildMeleeMgr::IsOnlyOneLive() const {
  int living = 0;
  for (const auto& entry : m_role_heartDic)
    if (entry.second > 0) ++living;
  return living < 2;
}

void WildMeleeMgr::JudgeIsGameOver() {
  if (!IsOnlyOneLive() || !BattleServer::IsHost() || m_hasSendForceGameOver) return;
  // Several deaths in one frame each restart the routine, so a single request goes out rather than
  // one per death.
  if (gameOverRoutine_) StopRoutine(gameOverRoutine_);
  gameOverRoutine_ = StartRoutine(CoSendGameOver());
}

rt::Routine WildMeleeMgr::CoSendGameOver() {
  co_await rt::NextFrame{};
  if (GameMgr* game = GameMgr::ins()) {
    game->SendGameRoundOverOnly();
    // Set only after the request was made: without a game manager the flag stays false and a later
    // check can try again.
    m_hasSendForceGameOver = true;
  }
}

int WildMeleeMgr::GetRank(const std::string& uuid) {
  if (!m_hasSortRank) {
    std::vector<HeartDetail*> sorted;
    // Sorts pointers, so the records themselves keep their insertion order and stay where they
    // are.
    for (HeartDetail& d : m_heartEquelZero) sorted.push_back(&d);
    std::stable_sort(sorted.begin(), sorted.end(), [](const HeartDetail* a, const HeartDetail* b) { return *a < *b; });
    const int count = int(sorted.size());
    // The latest death ranks best: death times 100, 250 and int32 max (still alive) become ranks
    // 3, 2 and 1. The ranks are then kept, so the first call belongs after the last death is
    // stamped; later stamps do not move them.
    for (int i = 0; i < count; ++i) sorted[size_t(i)]->Rank = count - i;
    m_hasSortRank = true;
  }
  const HeartDetail* record = RecordOf(uuid);
  return record ? record->Rank : 1;
}

void WildMeleeMgr::SendBlackHoleKillSomeone(PlayerRootScript* controller) {
  PlayerInfo* in = controller ? controller->info.get() : nullptr;
  if (!in) return;
  const int32_t* lives = LivesOf(in->uuid());
  if (!lives || *lives == 0) return;
  // Read once and used for both the message and the local call, so the room and the host stamp the
  // same second.
  const int32_t deadTime = Utils::GetServerTimestampSeconds();
  if (BattleServer* server = BattleServer::ins()) {
    std::shared_ptr<MsgStream> msg = MsgStream::Create(MsgType::GAME_BLACKHOLE_KILL_SOMEONE, CustomMsgType::none);
    msg->WriteInt64(in->luuid()).WriteInt32(deadTime);
    server->Broadcast(msg);
  }
  SyncBlackHoleKillSomeone(in->uuid(), deadTime);
}

void WildMeleeMgr::SyncBlackHoleKillSomeone(const std::string& uuid, int32_t deadTime) {
  int32_t* lives = LivesOf(uuid);
  if (!lives) return;
  PlayerRootScript* self = PlayerRootScript::self();
  if (self && self->info && self->info->uuid() == uuid) m_deathSeason = 1;
  if (HeartDetail* record = RecordOf(uuid)) record->deadTime = deadTime;
  *lives = 0;
  if (GameMgr::mode == BattleMode::T1PK)
    if (GameMgr* game = GameMgr::ins())
      for (const auto& ref : game->characterAllList)
        if (PlayerRootScript* p = ref.get(); p && p->info && p->info->uuid() == uuid) {
          // All lives go at once here, so the death count is raised to the full number, 3 in this
          // mode, instead of by one.
          p->info->SetDeathNum(MaxHerat);
          break;
        }
  Fire("WildMelleMode_SomeOneBeKill", {Text(uuid), rt::Variant(int32_t(0)), rt::Variant(MaxHerat)});
  JudgeIsGameOver();
}

void WildMeleeMgr::PlayerQuitRoom(int id) {
  WildMeleeMgr* mgr = ins();
  GameMgr* game = GameMgr::ins();
  if (!mgr) return;
  PlayerRootScript* leaver = nullptr;
  if (game)
    for (const auto& ref : game->characterAllList)
      if (PlayerRootScript* p = ref.get(); p && p->syncPlayer && p->syncPlayer->id == id) {
        leaver = p;
        break;
      }
  if (leaver && leaver->info) {
    const std::string uuid = leaver->info->uuid();
    if (int32_t* lives = mgr->LivesOf(uuid)) {
      // A player who was already out keeps the earlier death time; stamping it again on leaving
      // would improve the rank.
      if (*lives > 0) {
        if (HeartDetail* record = mgr->RecordOf(uuid)) record->deadTime = Utils::GetServerTimestampSeconds();
        *lives = 0;
      }
      Fire("WildMelleMode_SomeoOneQuit", {rt::Variant(uuid), rt::Variant(int32_t(1))});
    }
  }
  mgr->JudgeIsGameOver();
}

void WildMeleeMgr::SyncGameOver() {
  GameMgr* game = GameMgr::ins();
  if (has_run_game_round_over || !game) return;
  // Set before the search, so a repeated call announces nothing even when this one finds no
  // winner.
  has_run_game_round_over = true;
  const std::pair<std::string, int32_t>* best = nullptr;
  // The strict comparison keeps the earlier entry on a tie: lives of 2, 3, 3 pick the second
  // player.
  for (const auto& entry : m_role_heartDic)
    if (!best || entry.second > best->second) best = &entry;
  if (!best) return;
  for (const auto& ref : game->characterAllList) {
    PlayerRootScript* p = ref.get();
    if (!p || !p->info || p->info->uuid() != best->first) continue;
    const int32_t seat = p->syncPlayer ? int32_t(p->syncPlayer->id) : 1;
    Fire("WildMelleMode_BattleResult",
         {rt::Variant(int32_t(1)), rt::Variant(int32_t(0)), rt::Variant(p->info->base_info_name), rt::Variant(seat)});
    return;
  }
}
