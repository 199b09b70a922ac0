// Battle messages: the host's statistics message of four fighters (team mode: with the two team
// scores) written, received as a copy of its bytes and read back, against plain copies of the same
// bytes; and a frame's messages of a seated room (three fighters' status and the host's transform
// batch) received and drained by the room client's loop. Once warm neither may allocate.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle.pb.h"
#include "bench/support/counting_alloc.h"
#include "characters/body/character_builder.h"
#include "characters/body/player_root_script.h"
#include "characters/combat/player_info.h"
#include "foundation/config/static_data.h"
#include "game/core/game_mgr.h"
#include "net/battle/battle_server.h"
#include "net/battle/et_gate_bridge.h"
#include "net/battle/msg_stream.h"
#include "net/battle/multi_player_mgr.h"
#include "net/battle/syncable_object.h"
#include "net/battle/syncable_player.h"
#include "runtime/engine/rt_engine.h"
#include "runtime/physics/rigidbody.h"

namespace {

constexpr int kFighters = 4;
// Header 2, count 1, four times seat 1 + record 40, two team scores 8.
constexpr int kMessageBytes = 2 + 1 + kFighters * (1 + PlayerInfo::STATISTICS_PACK_TOTAL_SIZE) + 8;

struct Room {
  Room() {
    rt::Statics::ResetAll();
    rt::Engine::Init();
    for (int i = 0; i < kFighters; ++i) {
      PlayerInfo* p = rt::GameObject::Create("Fighter")->AddComponent<PlayerInfo>();
      p->id_in_room = i + 1;
      p->SetLuuid(int64_t(100000 + i));
      p->kill_num = 3 + i;
      p->kill_num_not_die = i;
      p->continue_kill_num = 1;
      p->score = 10 * i;
      p->king_ids_num = i % 2;
      p->last_kill_timestamp = 1766745600 + i;
      p->king_ids_num_total = 2 * i;
      host[size_t(i)] = p;
      PlayerInfo* q = rt::GameObject::Create("Remote")->AddComponent<PlayerInfo>();
      q->SetLuuid(int64_t(100000 + i));
      remote[size_t(i)] = q;
    }
  }
  std::array<PlayerInfo*, kFighters> host{};
  std::array<PlayerInfo*, kFighters> remote{};
  int32_t team1 = 12, team2 = 7;
};

Room& TheRoom() {
  static Room room;
  return room;
}

// The host's send and one receiver's read of the message; returns the bytes on the wire.
int SendAndReceive(Room& room) {
  std::shared_ptr<MsgStream> msg = MsgStream::Create(MsgType::GAME_STATISTICS_SYNC, CustomMsgType::none);
  msg->WriteByte(uint8_t(kFighters));
  for (PlayerInfo* p : room.host) {
    msg->WriteByte(uint8_t(p->id_in_room));
    p->WriteStatistics(*msg);
  }
  msg->Write(room.team1).Write(room.team2);

  std::shared_ptr<MsgStream> in = MsgStream::Parse(msg->data(), msg->length());
  const int n = in->Byte();
  for (int i = 0; i < n; ++i) {
    const int seat = in->Byte();
    if (seat >= 1 && seat <= kFighters)
      room.remote[size_t(seat - 1)]->ReadStatistics(*in);
    else
      in->Skip(PlayerInfo::STATISTICS_PACK_TOTAL_SIZE);
  }
  const int32_t t1 = in->Int(), t2 = in->Int();
  benchmark::DoNotOptimize(t1 + t2);
  return msg->length();
}

void BM_StatisticsMessage(benchmark::State& state) {
  Room& room = TheRoom();
  for (int i = 0; i < 100; ++i) SendAndReceive(room);  // warm: pools filled
  long before = bench::AllocCount();
  int bytes = 0;
  for (auto _ : state) bytes = SendAndReceive(room);
  const long news = bench::AllocCount() - before;
  state.counters["bytes"] = bytes;
  state.counters["news_per_message"] = benchmark::Counter(double(news) / double(state.iterations()));
  if (bytes != kMessageBytes) state.SkipWithError("unexpected message size");
  if (news != 0) state.SkipWithError("a warm message allocated");
  if (room.remote[3]->score != room.host[3]->score) state.SkipWithError("the record did not arrive");
}
BENCHMARK(BM_StatisticsMessage);

// The floor: the same bytes copied out of the sender's records and into the receiver's.
void BM_StatisticsMemcpy(benchmark::State& state) {
  std::array<uint8_t, kMessageBytes> source{}, wire{}, received{};
  for (int i = 0; i < kMessageBytes; ++i) source[size_t(i)] = uint8_t(i);
  for (auto _ : state) {
    std::memcpy(wire.data(), source.data(), kMessageBytes);
    benchmark::ClobberMemory();
    std::memcpy(received.data(), wire.data(), kMessageBytes);
    benchmark::DoNotOptimize(received.data());
    benchmark::ClobberMemory();
  }
  state.counters["bytes"] = kMessageBytes;
}
BENCHMARK(BM_StatisticsMemcpy);

// A connected session that takes every send.
class QuietSession : public ETGateBridge::Session {
 public:
  bool IsDisposed() const override { return false; }
  void Send(uint16_t, const google::protobuf::Message&) override {}
  void Call(uint16_t, const google::protobuf::Message&,
            std::function<void(const google::protobuf::Message*)>) override {}
  void Dispose() override {}
};

constexpr int kLooseObjects = 20;

// Four fighters seated as the room client seats them, twenty loose synced objects, a connected
// session; this client is not the host. The frame's received messages, as the relay wraps them.
struct SeatedRoom {
  SeatedRoom() {
    rt::Statics::ResetAll();
    rt::Engine::Init();
    StaticData::luuid = 1001;
    StaticData::SetUUID("1001");
    rt::GameObject* scene = rt::GameObject::Create("Battle");
    mgr = scene->AddComponent<GameMgr>();
    room = scene->AddComponent<MultiPlayerMgr>();
    scene->AddComponent<BattleServer>();
    mgr->IsInLobby = false;
    ETGateBridge::BattleServerSession = std::make_shared<QuietSession>();
    CharacterBuilder::BuildGround(30);
    for (int seat = 1; seat <= 4; ++seat) {
      PlayerRootScript* p = CharacterBuilder::BuildRig({0, 0.98f, 9.0f - 3.0f * float(seat)}, 19 + seat)
                                ->GetComponent<PlayerRootScript>();
      p->info->SetLuuid(1000 + seat);
      p->info->SetUuid(std::to_string(1000 + seat));
      p->info->id_in_room = seat;
      p->syncPlayer->id = seat;
      if (seat == 1) p->SetHasControl();
      room->AddSyncPlayer(p->syncPlayer.get());
      mgr->AddPlayer(p);
    }
    auto batch = MsgStream::Create(MsgType::UPDATE_TRANSFORM, CustomMsgType::none);
    for (int id = 101; id < 101 + kLooseObjects; ++id) {
      rt::GameObject* go = rt::GameObject::Create("Loose");
      go->AddComponent<rt::Rigidbody>()->SetIsKinematic(true);
      auto* o = go->AddComponent<SyncableObject>();
      o->id = id;
      room->AddSyncObject(o, false);
      batch->WriteInt16(int16_t(id)).Write(rt::Vector3(0, 2, float(id % 7))).WriteShortFloat(0).WriteShortFloat(1);
    }
    Wrap(*batch);
    for (int seat = 2; seat <= 4; ++seat) {
      auto status = MsgStream::Create(MsgType::CUSTOM_CMD, CustomMsgType::player_status);
      status->WriteByte(uint8_t(seat)).Write(rt::Vector3(0, 1, float(seat))).WriteShortFloat(1).WriteByte(3);
      status->WriteShortVector3(rt::Vector3(0, 0, 1)).WriteByte(2);
      Wrap(*status);
    }
    rt::Engine::Run(2, 1.0 / 60.0);
  }
  void Wrap(const MsgStream& m) {
    frame.emplace_back();
    frame.back().set_bytes(std::string(reinterpret_cast<const char*>(m.data()), size_t(m.length())));
  }
  // One frame's receive and drain; true when every message was taken.
  bool Frame() {
    for (const battle::A2A_PlumeMsg& m : frame) ETGateBridge::HandlePlumeMsg(m);
    room->MsgLoop();
    return ETGateBridge::PlumeMsgQueue.empty();
  }
  GameMgr* mgr = nullptr;
  MultiPlayerMgr* room = nullptr;
  std::vector<battle::A2A_PlumeMsg> frame;
};

void BM_SeatedRoomDrain(benchmark::State& state) {
  static SeatedRoom room;
  // Warm: pools filled, and the queue has passed through its storage blocks.
  for (int i = 0; i < 2000; ++i) room.Frame();
  bool drained = true;
  long before = bench::AllocCount();
  bench::SampleAllocSites(true);
  for (auto _ : state) drained = room.Frame() && drained;
  bench::SampleAllocSites(false);
  const long news = bench::AllocCount() - before;
  state.counters["messages_per_frame"] = double(room.frame.size());
  state.counters["allocs_per_frame"] = benchmark::Counter(double(news) / double(state.iterations()));
  if (!drained) state.SkipWithError("a frame left messages queued");
  if (news != 0) state.SkipWithError("a warm frame allocated");
}
BENCHMARK(BM_SeatedRoomDrain);

}  // namespace

BENCHMARK_MAIN();
