/*
 * Turns match events into delayed bot emoji. The static triggers fetch the instance and call
 * Enqueue, which draws an entry from the list that Awake loaded for the condition and stores it in
 * robotFacials. Update later picks the first due entry and hands it to SendFacial, which passes it
 * to the Lua bridge. Delays and the sending gap are measured in real time, so the game's time
 * scale does not stretch them.
 */
#include "characters/bots/ai_manager.h"

#include "characters/body/player_root_script.h"
#include "characters/combat/player_info.h"
#include "foundation/config/config_loader.h"
#include "game/core/game_mgr.h"
#include "net/battle/battle_server.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/time.h"
#include "runtime/engine/type_registry.h"
#include "runtime/math/random.h"
#include "ui/lua/lua_code_bridge.h"

namespace Client::AI {

// Declared a friend in the class, so the static reset can clear the private ins_.
struct AIManagerReset {
  static void Run() { AIManager::ins_.reset(); }
};
RT_STATIC_RESET(AIManager, { AIManagerReset::Run(); });

AIManager::RobotFacial::RobotFacial(int64_t uid, std::string facial, float delay)
    : luuid(uid), facialId(std::move(facial)), sendTime(rt::Time::realtimeSinceStartup() + delay) {}

// ins_ is not assigned here: a new component has to set it in Awake before AddComponent returns,
// or the result is null.
AIManager* AIManager::Instance() {
  if (!ins_)
    if (GameMgr* mgr = GameMgr::ins()) mgr->gameObject()->AddComponent<AIManager>();
  return ins_.get();
}

void AIManager::IdleTimeOut(int64_t uid) {
  if (AIManager* m = Instance()) m->Enqueue(uid, EFacialCondition::IdleTimeOut, 0);
}

namespace {

int64_t Luuid(const PlayerRootScript* p) { return p && p->info ? p->info->luuid() : 0; }

}  // namespace

void AIManager::DeadBecauseOfMember(PlayerRootScript* deader, PlayerRootScript* attacker) {
  AIManager* m = Instance();
  if (!m) return;
  // The two sides are tested separately, so a missing attacker does not keep the dead bot from
  // reacting.
  if (deader && deader->IsAI) m->Enqueue(Luuid(deader), EFacialCondition::DeadBecauseOfMember, 2);
  if (attacker && attacker->IsAI) m->Enqueue(Luuid(attacker), EFacialCondition::KillMember, 2);
}

void AIManager::DeadBecauseOfEnemy(PlayerRootScript* deader, PlayerRootScript* attacker) {
  AIManager* m = Instance();
  if (!m || !deader || !attacker) return;
  if (deader->IsAI) m->Enqueue(Luuid(deader), EFacialCondition::DeadBecauseOfEnemy, 2);
  if (attacker->IsAI) m->Enqueue(Luuid(attacker), EFacialCondition::KillEnemy, 2);
}

void AIManager::Win(int winTeamId) {
  AIManager* m = Instance();
  if (!m) return;
  m->robotFacials.clear();
  // Any id other than 1 makes team 1 the losing side.
  const int loseTeamId = winTeamId == 1 ? 2 : 1;
  PlayerRootScript* winner = nullptr;
  PlayerRootScript* loser = nullptr;
  for (const auto& ref : GameMgr::ins()->characterAllList) {
    PlayerRootScript* p = ref.get();
    if (!p || !p->IsAI) continue;
    const int team = p->GetTeamId();
    if (!winner && team == winTeamId) winner = p;
    if (!loser && team == loseTeamId) loser = p;
    if (winner && loser) break;
  }
  if (winner) m->Enqueue(Luuid(winner), EFacialCondition::Win, 1);
  if (loser) m->Enqueue(Luuid(loser), EFacialCondition::Lose, 1);
}

void AIManager::Team1RoundOver(int64_t winnerUUID) {
  GameMgr* mgr = GameMgr::ins();
  AIManager* m = mgr ? Instance() : nullptr;
  if (!m) return;
  // Uses the low 32 bits of the id, so the same id starts the same sequence for the draws below
  // and in Enqueue.
  rt::Random::InitState(int(uint32_t(uint64_t(winnerUUID))));
  const auto& list = mgr->characterAllList;
  const int a = rt::Random::Range(0, int(list.size()));
  int64_t loser = 0;
  bool found = false;
  // Stops at index a if a bot stands there; otherwise it runs to the end and keeps the last bot.
  // With bots at 1 and 3 of four entries, a = 1 picks 1 and a = 2 picks 3. Landing on the winner
  // gives 0, and then no loser reacts.
  for (int i = 0; i < int(list.size()); ++i) {
    PlayerRootScript* p = list[size_t(i)].get();
    if (!p || !p->IsAI || !p->info) continue;
    loser = Luuid(p) == winnerUUID ? 0 : Luuid(p);
    found = true;
    if (i == a) break;
  }
  if (winnerUUID != 0) m->Enqueue(winnerUUID, EFacialCondition::Win, 1);
  if (found && loser != 0) m->Enqueue(loser, EFacialCondition::Lose, 1);
}

void AIManager::Update() {
  GameMgr* game = GameMgr::ins();
  if (!game || !game->GameHasStartForMap()) return;
  const float now = rt::Time::realtimeSinceStartup();
  if (now - lastSendTime < sendInterval) return;
  for (auto& [uid, pending] : robotFacials) {
    if (!pending || pending->sendTime > now) continue;
    // The slot is emptied before sending, while this pointer keeps the emoji alive for the call.
    const std::shared_ptr<RobotFacial> due = std::move(pending);
    pending.reset();
    lastSendTime = now;
    SendFacial(due->luuid, due->facialId);
    return;
  }
}

void AIManager::SendFacial(int64_t uuid, const std::string& facial_ani) {
  GameMgr* game = GameMgr::ins();
  if (!BattleServer::IsHost() || !game || !game->GameHasStartForMap()) return;
  LuaCodeBridge::BattleUseFacial(uuid, facial_ani);
}

void AIManager::Awake() {
  ins_ = this;
  ConfigLoader* loader = ConfigLoader::ins();
  ConfigAI* table = loader ? loader->GetConfig<ConfigAI>("1") : nullptr;
  if (!table || !table->facialBehavior.m_KVList) return;
  // emplace keeps the first list when a condition appears twice.
  for (const auto& kvp : *table->facialBehavior.m_KVList)
    if (kvp) facialConfig.emplace(kvp->Key(), kvp->Value());
}

void AIManager::OnDestroy() {
  // A component that is no longer the instance must not clear its successor.
  if (ins_.get() == this) ins_.reset();
}

void AIManager::Enqueue(int64_t uid, EFacialCondition condition, float delay) {
  auto it = facialConfig.find(condition);
  if (it == facialConfig.end() || it->second.empty()) return;
  const std::string& entry = it->second[size_t(rt::Random::Range(0, int(it->second.size())))];
  if (entry.empty() || entry == "0") return;
  auto facial = std::make_shared<RobotFacial>(uid, entry, delay);
  // A sent bot's slot stays in the vector as null and is refilled here, so a bot has one slot at
  // most.
  for (auto& [key, pending] : robotFacials)
    if (key == uid) {
      pending = facial;
      return;
    }
  robotFacials.emplace_back(uid, facial);
}

}  // namespace Client::AI

RT_TYPE(Client::AI::AIManager, rt::ScriptBehaviour) {}
