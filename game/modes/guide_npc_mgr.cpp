/*
 * Takes tutorial bots from a table row to a fighting character and reports when all are dead.
 * CreateOne places a frozen bot and enters it in `npcs` as Start; ArmAll gives it weapon and AI,
 * ReleaseAll frees its bodies, and NpcDie marks it Dead. Both timed steps work on the whole list
 * and pick bots by state, so the states, not the routines, decide what happens to each bot.
 */
#include "game/modes/guide_npc_mgr.h"

#include <string>

#include "app/resources/misc_loader.h"
#include "characters/body/player_physicial_animation.h"
#include "characters/body/player_root_script.h"
#include "characters/bots/apc.h"
#include "characters/combat/player_aggress.h"
#include "characters/combat/player_health.h"
#include "characters/combat/player_info.h"
#include "characters/skins/character_looks.h"
#include "combat/effects/line_renderer_position_modifier.h"
#include "foundation/config/config_loader.h"
#include "foundation/config/static_data.h"
#include "game/core/character_placement.h"
#include "game/modes/guide_mgr.h"
#include "game/modes/guide_npc_revive_point.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/physics/collider.h"

RT_TYPE(GuideNpcMgr::NpcState) { RT_ENUM_VALUES(t, GuideNpcMgr::NpcState, Start, Armed, Live, Dead); }
RT_TYPE(GuideNpcMgr, rt::ScriptBehaviour) {}

// The pointer leads into `npcs` and is good only until a bot is added or removed. A null
// controller is refused first, as it would otherwise match an entry whose character is gone.
GuideNpcMgr::Npc* GuideNpcMgr::Find(const PlayerRootScript* controller) {
  if (!controller) return nullptr;
  for (Npc& n : npcs)
    if (n.controller.get() == controller) return &n;
  return nullptr;
}

void GuideNpcMgr::CreateNpc(int npcConfigId) {
  ConfigLoader* loader = ConfigLoader::ins();
  if (!loader) return;
  ConfigNPC* table = loader->GetConfig<ConfigNPC>(std::to_string(npcConfigId));
  if (!table) {
    rt::Debug::LogError("CreateNpc error can not find config:" + std::to_string(npcConfigId));
    return;
  }
  // A copy: creating bots may load tables, and the rows must stay put meanwhile.
  const std::vector<NpcData> rows = table->npcList;
  for (const NpcData& row : rows) CreateOne(row);
}

void GuideNpcMgr::CreateOne(const NpcData& data) {
  if (!GuideMgr::ins()) return;
  GuideNpcRevivePoint* point = GuideNpcRevivePoint::GetPoint(data.posId);
  if (!point) {
    rt::Debug::LogError("can not find npc revive point :" + std::to_string(data.posId));
    return;
  }
  PlayerRootScript* c = MiscLoader::InstantiateCharacter("CreateNpc error");
  if (!c) return;
  rt::GameObject* go = c->gameObject();
  go->transform()->SetPosition(rt::Vector3::zero);
  rt::Vector3 hip;
  if (!CharacterPlacement::HipPosition(c, hip)) hip = rt::Vector3::zero;
  // Moves the bodies so that the hip, not the root, lands on the point: for a point at (5, 2, 0)
  // and a hip at (0, 1, 0) the shift is (5, 1, 0). If no hip is found, the shift is the point's
  // own position.
  CharacterPlacement::MoveBodies(c, point->transform()->position() - hip);
  // Frozen bodies keep the bot from falling or being pushed before ReleaseAll.
  CharacterPlacement::SetBodiesKinematic(c, true);

  go->SetActive(true);
  go->SetLayer(kLayer);
  for (auto* col : c->GetComponentsInChildren<rt::Collider>(true)) col->gameObject()->SetLayer(kLayer);

  const rt::Color color(kColor[0], kColor[1], kColor[2], kColor[3]);
  if (PlayerInfo* in = c->info.get()) {
    in->layer = kLayer;
    in->myColor = color;
    in->myEffectColor = color;
  }
  for (auto* line : c->GetComponentsInChildren<LineRendererPositionModifier>(true)) line->SetColor(color);
  if (auto* head = c->GetComponentInChildren<PlayerHeadVisual>(true)) head->SetColor(color, 0);

  c->isRobot = true;
  npcs.push_back({c, NpcState::Start, data});
  // Skin and hit points of 0 or less mean the character keeps what it came with.
  if (data.skinId > 0) {
    StaticData::LoadSingleSkinInfo(data.skinId);
    StaticData::SetPlayerSingleSkin(c);
  }
  if (data.hp > 0)
    if (PlayerHealth* h = c->health.get()) h->SetHp(float(data.hp));
  if (data.npcFixedPosition) go->AddComponent<CreateFixedJointWhenTouchGround>();
  // Each bot starts its own wait, yet the first to end arms all bots still in Start. For a table
  // of three rows the other two find nothing to do.
  StartRoutine(ArmAfter(this));
}

rt::Routine GuideNpcMgr::ArmAfter(rt::Ref<GuideNpcMgr> self) {
  co_await rt::WaitForSeconds(0.1f);
  if (self) self->ArmAll();
}

rt::Routine GuideNpcMgr::ReleaseAfter(rt::Ref<GuideNpcMgr> self) {
  co_await rt::WaitForSeconds(0.1f);
  if (self) self->ReleaseAll();
}

void GuideNpcMgr::ArmAll() {
  // Arming may deliver triggers whose actions create or remove bots: walk a snapshot.
  std::vector<rt::Ref<PlayerRootScript>> starting;
  for (const Npc& n : npcs)
    if (n.state == NpcState::Start && n.controller) starting.push_back(n.controller);
  if (starting.empty()) return;
  for (const auto& ref : starting) {
    Npc* n = Find(ref.get());
    if (!n) continue;
    // The row is copied because AssignArmer and AddAI may change `npcs` and leave `n` dangling;
    // for the same reason the entry is looked up afresh before its state is set.
    const NpcData data = n->data;
    PlayerRootScript* c = ref.get();
    // Weapon numbers in the table start at 0 and AssignArmer is given one more: 0 becomes 1. A
    // negative number assigns none.
    if (data.weaponId >= 0)
      if (PlayerAggress* a = c->aggress.get()) a->AssignArmer(data.weaponId + 1);
    if (data.ai > 0 && ref) AI::FSM::APC::APCCommon::AddAI(ref.get(), data.ai);
    if (Npc* again = Find(ref.get())) again->state = NpcState::Armed;
  }
  StartRoutine(ReleaseAfter(this));
}

// Only Armed bots are freed: one that died while frozen stays Dead, and one created since then
// waits for its own arming.
void GuideNpcMgr::ReleaseAll() {
  for (Npc& n : npcs) {
    if (n.state != NpcState::Armed || !n.controller) continue;
    CharacterPlacement::SetBodiesKinematic(n.controller.get(), false);
    n.state = NpcState::Live;
  }
}

// The state is set before the scan so that the last death counts itself: with two of three bots
// dead it returns, with the third the trigger goes out. Characters that are not in the list are
// ignored.
void GuideNpcMgr::NpcDie(PlayerRootScript* controller) {
  Npc* n = Find(controller);
  if (!n) return;
  n->state = NpcState::Dead;
  for (const Npc& other : npcs)
    if (other.state != NpcState::Dead) return;
  if (GuideMgr* mgr = GuideMgr::ins()) mgr->TriggerDrama(GuideTriggerType::NpcAllDead);
}

void GuideNpcMgr::RemoveNpc() {
  std::vector<Npc> gone;
  // The list is emptied before the first object is destroyed, so a death reported during the
  // removal finds no entry and cannot set off NpcAllDead.
  gone.swap(npcs);
  for (const Npc& n : gone)
    if (PlayerRootScript* c = n.controller.get()) rt::Object::Destroy(c->gameObject());
}
