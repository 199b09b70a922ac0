// Battle messages: the host's statistics message of four fighters (team mode: with the two team
// scores) written, received as a copy of its bytes and read back, against plain copies of the same
// bytes. Once warm a message must cost no allocation.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>

#include "bench/support/counting_alloc.h"
#include "characters/combat/player_info.h"
#include "net/battle/msg_stream.h"
#include "runtime/engine/rt_engine.h"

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

}  // namespace

BENCHMARK_MAIN();
