// One received battle message into a seated room: four fighters (the own one, two others and a
// bot), a loose synced object and a level object, a race running to a finish with its anchors, the
// wild melee's lives of every seat, a boss hat lying in the level, a connected battle session. The input is the
// message's bytes as the relay delivers them; one frame of the room client drains it. Whatever it
// holds, nothing crashes, and the frame leaves nothing queued.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <google/protobuf/message.h>

#include "battle.pb.h"
#include "characters/body/character_builder.h"
#include "characters/body/player_root_script.h"
#include "characters/combat/player_info.h"
#include "foundation/config/static_data.h"
#include "fuzz/fuzz_setup.h"
#include "game/core/game_mgr.h"
#include "game/core/global_error.h"
#include "game/modes/change_to_boss_ticker.h"
#include "game/modes/parkour_game_mgr.h"
#include "game/modes/sync_map_object_parkour_final_point.h"
#include "game/modes/wild_melee_mgr.h"
#include "net/battle/battle_server.h"
#include "net/battle/et_gate_bridge.h"
#include "net/battle/multi_player_mgr.h"
#include "net/battle/syncable_map_object.h"
#include "net/battle/syncable_object.h"
#include "net/battle/syncable_player.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/rt_engine.h"
#include "runtime/engine/transform.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/rigidbody.h"
#include "tests/support/battle_session_double.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

GameMgr* g_mgr = nullptr;
MultiPlayerMgr* g_room = nullptr;

// The room as it stands before each message: connected, a fighter in every seat, the objects
// registered (what earlier inputs took away is put back).
void Seat() {
  if (!ETGateBridge::IsBattleserverConnected())
    ETGateBridge::BattleServerSession = std::make_shared<QuietBattleSession>();
  GlobalError::SetIsErrorPhysicsCharacter(false, GlobalError::ErrorCode::None);
  for (int seat = 1; seat <= 4; ++seat) {
    if (g_room->GetSyncPlayer(seat)) continue;
    rt::GameObject* rig = CharacterBuilder::BuildRig({0, 0.98f, 9.0f - 3.0f * float(seat)}, 19 + seat);
    PlayerRootScript* p = rig ? rig->GetComponent<PlayerRootScript>() : nullptr;
    if (!p || !p->info || !p->syncPlayer) continue;
    p->info->SetLuuid(1000 + seat);
    p->info->SetUuid(std::to_string(1000 + seat));
    p->info->id_in_room = seat;
    p->syncPlayer->id = seat;
    p->IsAI = seat == 4;
    if (seat == 1) p->SetHasControl();
    g_room->AddSyncPlayer(p->syncPlayer.get());
    g_mgr->AddPlayer(p);
  }
  if (!g_room->GetSyncObject(101)) {
    rt::GameObject* go = rt::GameObject::Create("Loose");
    go->AddComponent<rt::Rigidbody>()->SetIsKinematic(true);
    auto* o = go->AddComponent<SyncableObject>();
    o->id = 101;
    g_room->AddSyncObject(o, false);
  }
  if (!SyncMapObjectParkourFinalPoint::ins()) {
    rt::GameObject* finish = rt::GameObject::Create("Finish");
    finish->SetActive(false);
    for (int i = 0; i < 4; ++i)
      rt::GameObject::Create("Anchor", finish->transform())->AddComponent<rt::Rigidbody>()->SetIsKinematic(true);
    finish->AddComponent<SyncMapObjectParkourFinalPoint>();
    finish->SetActive(true);
  }
  // A race whose result ran is replaced by a new one: each input meets a running round.
  if (ParkourGameMgr* race = ParkourGameMgr::ins(); !race || race->_has_process_game_result) {
    if (race) rt::Object::DestroyImmediate(race);
    race = g_mgr->gameObject()->AddComponent<ParkourGameMgr>();
    race->GameStart();
    // Past the first seconds, in which no finish counts.
    race->time_start -= 20;
  }
  // Every seat's lives (a black hole or the last death may have taken them: a new manager).
  if (WildMeleeMgr* melee = WildMeleeMgr::ins()) {
    int living = 0;
    for (const auto& [uuid, lives] : melee->m_role_heartDic) living += lives > 0;
    if (melee->has_run_game_round_over || melee->m_deathSeason != 0 || living < int(melee->m_role_heartDic.size()))
      rt::Object::DestroyImmediate(melee);
  }
  WildMeleeMgr::SyncRoomInfo();
  // A hat not taken yet, already shown: a change message parks it.
  if (ChangeToBossTicker* hat = ChangeToBossTicker::ins(); !hat || hat->HasUse) {
    if (hat) rt::Object::DestroyImmediate(hat->gameObject());
    rt::GameObject* go = rt::GameObject::Create("Hat");
    go->transform()->SetPosition({0, 6, 0});
    go->AddComponent<rt::Rigidbody>();
    go->AddComponent<rt::BoxCollider>();
    rt::GameObject::Create("Look", go->transform());
    go->AddComponent<ChangeToBossTicker>()->delayShowTime = 0;
  }
  if (!g_room->GetSyncMapObject(7)) {
    auto* o = rt::GameObject::Create("LevelObject")->AddComponent<SyncableMapObject>();
    o->id = 7;
    g_room->AddSyncMapObject(o);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsetup::Once();
  rt::Engine::Init();
  StaticData::luuid = 1001;
  StaticData::SetUUID("1001");
  rt::GameObject* scene = rt::GameObject::Create("Battle");
  g_mgr = scene->AddComponent<GameMgr>();
  g_room = scene->AddComponent<MultiPlayerMgr>();
  scene->AddComponent<BattleServer>();
  CharacterBuilder::BuildGround(30);
  g_mgr->IsInLobby = false;
  // The lives mode: the wild melee manager joins the game manager's object.
  GameMgr::mode = BattleMode::T1WildMelee;
  Seat();
  rt::Engine::Run(2, 1.0 / 60.0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Seat();
  battle::A2A_PlumeMsg plume;
  plume.set_bytes(std::string(reinterpret_cast<const char*>(data), size));
  ETGateBridge::HandlePlumeMsg(plume);
  rt::Engine::Run(1, 1.0 / 60.0);
  // One message: drained, refused, or dropped with the session.
  Check(ETGateBridge::PlumeMsgQueue.empty());
  return 0;
}
