// The room pushes of the battle session as the push table routes them into the bridge's handlers,
// with a room client, a game manager and a connected session. The first byte picks the record
// (match found, first entry, newcomer, map change, host switch, the room's maps, kick, a wrapped
// battle message); the rest is its protocol-buffer body. Whatever it holds, nothing crashes, a
// first entry gives a join-room body whose count agrees with its entries, and a newcomer queues
// exactly one new-player body.
#include <cstddef>
#include <cstdint>
#include <memory>

#include <google/protobuf/message.h>

#include "account/bridge/msg_listener.h"
#include "account/bridge/player_data.h"
#include "battle.pb.h"
#include "fuzz/fuzz_setup.h"
#include "game/core/game_mgr.h"
#include "net/battle/battle_server.h"
#include "net/battle/et_gate_bridge.h"
#include "net/battle/msg_stream.h"
#include "net/battle/multi_player_mgr.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/rt_engine.h"
#include "tests/support/battle_session_double.h"

namespace {

using fuzzsetup::Check;

std::unique_ptr<google::protobuf::Message> Record(uint8_t kind) {
  switch (kind % 8) {
    case 0:
      return std::make_unique<battle::MP2C_SyncMapServer>();
    case 1:
      return std::make_unique<battle::MP2C_FirstEnterMap>();
    case 2:
      return std::make_unique<battle::MP2C_GamerEnterMap>();
    case 3:
      return std::make_unique<battle::MP2C_MapChange>();
    case 4:
      return std::make_unique<battle::MP2C_SwitchHost>();
    case 5:
      return std::make_unique<battle::MP2C_SyncAllMaps>();
    case 6:
      return std::make_unique<battle::MP2C_KickGamer>();
    default:
      return std::make_unique<battle::A2A_PlumeMsg>();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsetup::Once();
  rt::Engine::Init();
  PlayerData::AccountID = 1001;
  rt::GameObject* scene = rt::GameObject::Create("Battle");
  scene->AddComponent<GameMgr>();
  scene->AddComponent<MultiPlayerMgr>();
  scene->AddComponent<BattleServer>();
  ETGateBridge::OnStart();
  rt::Engine::Run(2, 1.0 / 60.0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (!ETGateBridge::IsBattleserverConnected())
    ETGateBridge::BattleServerSession = std::make_shared<QuietBattleSession>();
  ETGateBridge::PlumeMsgQueue.clear();
  std::unique_ptr<google::protobuf::Message> push = Record(data[0]);
  if (!push->ParseFromArray(data + 1, int(size - 1))) return 0;

  if (const auto* first = dynamic_cast<const battle::MP2C_FirstEnterMap*>(push.get())) {
    std::shared_ptr<MsgStream> body = ETGateBridge::FirstEnterJoinRoom(*first);
    bool own = false;
    for (const auto& g : first->gamers()) own = own || g.accountid() == PlayerData::AccountID;
    Check(bool(body) == own);
    if (body) {
      const int count = body->data()[3 + 20];
      Check(count == std::min(first->gamers_size() - 1, 255));
      Check(body->length() == 3 + 21 + 11 * count);
    }
  }
  MsgListener::Send(*push);
  if (dynamic_cast<const battle::MP2C_GamerEnterMap*>(push.get())) {
    Check(ETGateBridge::PlumeMsgQueue.size() == 1);
    Check(ETGateBridge::PlumeMsgQueue.front()->length() == 3 + 4 + 8 + 1);
  }
  // The room client takes what was queued.
  rt::Engine::Run(1, 1.0 / 60.0);
  return 0;
}
