// The session framework: request/answer round trips over loopback, and packet encode/decode of
// real messages against protobuf serialisation alone.
#include <benchmark/benchmark.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>

#include "account.pb.h"
#include "battle.pb.h"
#include "bench/support/pairs.h"
#include "proto/opcode_table.h"
#include "runtime/netfw/framework.h"
#include "runtime/netfw/packet.h"

namespace {

// Measures the session framework in two ways. The round-trip benchmark drives a client framework
// on the benchmark thread against a second framework on a server thread, and counts answered
// heartbeats until the planned number is reached. The encode and decode benchmarks build one
// message each and give a shared pair runner two closures, one going through the packet layer and
// one using protobuf alone. Each framework or registry is filled from the same opcode table before
// it handles a message.
void RegisterAll(rt::net::OpcodeRegistry& r) {
  for (auto [opcode, prototype] : OuterOpcode::MessageTypes()) r.Register(opcode, *prototype);
}

// A relay stand-in on its own thread that answers heartbeats.
class HeartbeatServer {
 public:
  HeartbeatServer() {
    std::promise<std::string> ready;
    // The future has to be taken before the promise is moved into the thread's lambda.
    auto address = ready.get_future();
    thread_ = std::thread([this, ready = std::move(ready)]() mutable {
      rt::net::Framework fw;
      RegisterAll(fw.opcodes());
      fw.dispatcher().Add<battle::C2MP_HeartBeatReq>([](rt::net::Session& s, const battle::C2MP_HeartBeatReq& req) {
        battle::MP2C_HeartBeatAck ack;
        s.Reply(req, ack);
      });
      auto listener = fw.network().Listen("127.0.0.1:0", nullptr);
      // Port 0 lets the system choose a free port, so the real address is known only once the
      // listener exists. The handler is already registered by then, so a client that gets this
      // address finds a server ready to answer.
      ready.set_value(listener->address());
      while (!stop_) fw.RunUntil([this] { return stop_.load(); }, std::chrono::milliseconds(100));
    });
    address_ = address.get();
  }
  ~HeartbeatServer() {
    // The flag must be set before the join, since the thread leaves its loop only when it sees it.
    stop_ = true;
    thread_.join();
  }
  const std::string& address() const { return address_; }

 private:
  std::thread thread_;
  // Declared after thread_, yet initialised before the thread reads it, because the thread starts
  // in the constructor body.
  std::atomic<bool> stop_{false};
  std::string address_;
};

// The session and the counter are held by reference and pointer across suspensions, so both must
// outlive the coroutine.
rt::net::Task<void> Sequential(rt::net::Session& s, int n, int* done) {
  battle::C2MP_HeartBeatReq req;
  for (int i = 0; i < n; ++i) {
    co_await s.Call(req);
    ++*done;
  }
}

// 10,000 calls per iteration in `range(0)` lanes, each lane sending its next call when the
// previous answer arrived (one lane: strictly one after another).
void BM_RoundTrips(benchmark::State& state) {
  HeartbeatServer server;
  rt::net::Framework client;
  RegisterAll(client.opcodes());
  auto session = client.network().Create(server.address());
  constexpr int kCalls = 10000;
  const int lanes = int(state.range(0));
  for (auto _ : state) {
    std::vector<rt::net::Task<void>> tasks;
    int done = 0;
    // The lane count must divide 10,000: 100 lanes make 100 calls each, but 3 lanes would make
    // 9,999 in total and the wait below would run into its timeout.
    for (int l = 0; l < lanes; ++l) tasks.push_back(Sequential(*session, kCalls / lanes, &done));
    if (!client.RunUntil([&] { return done == kCalls; }, std::chrono::seconds(60)))
      state.SkipWithError("round trips did not finish");
  }
  state.SetItemsProcessed(state.iterations() * kCalls);
}
// Real time is used because the server's share of the work runs on another thread.
BENCHMARK(BM_RoundTrips)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

battle::A2A_PlumeMsg Plume() {
  battle::A2A_PlumeMsg m;
  m.set_bytes(std::string(29, '\x07'));  // a player status message
  return m;
}

account::PlayerBaseInfo Profile() {
  account::PlayerBaseInfo p;
  p.set_uuid("123456789012");
  p.set_name("Player One");
  p.set_lv(42);
  p.set_coin(123456);
  p.set_sign("hello there");
  for (int i = 0; i < 40; ++i) p.add_skinlist(1000 + i);
  return p;
}

// Framing a message against serialising it alone.
template <class M>
void EncodePair(benchmark::State& state, const char* label, const M& message, uint16_t opcode) {
  std::string out;
  // Reserved once, and clear() keeps the capacity, so buffer growth stays out of the timing.
  out.reserve(70000);
  std::string bare(message.ByteSizeLong(), '\0');
  auto ours = bench::MakeSide([&](long n) {
    for (long i = 0; i < n; ++i) {
      out.clear();
      rt::net::AppendPacket(out, opcode, message);
      benchmark::DoNotOptimize(out.data());
    }
  });
  auto base = bench::MakeSide([&](long n) {
    for (long i = 0; i < n; ++i) {
      message.SerializeToArray(bare.data(), int(bare.size()));
      benchmark::DoNotOptimize(bare.data());
    }
  });
  bench::RunPair(state, label, 2000, ours, base, false);
}

// Reading framed packets back into messages against parsing the bodies alone.
template <class M>
void DecodePair(benchmark::State& state, const char* label, const M& message, uint16_t opcode) {
  rt::net::OpcodeRegistry registry;
  RegisterAll(registry);
  std::string framed;
  rt::net::AppendPacket(framed, opcode, message);
  const std::string body = message.SerializeAsString();
  auto ours = bench::MakeSide([&](long n) {
    // One reader serves the whole run; each pass appends exactly one packet and takes one out.
    rt::net::PacketReader reader;
    for (long i = 0; i < n; ++i) {
      reader.Append(reinterpret_cast<const uint8_t*>(framed.data()), framed.size());
      rt::net::PacketView p;
      reader.Next(p);
      auto m = registry.Decode(p);
      benchmark::DoNotOptimize(m.get());
    }
  });
  auto base = bench::MakeSide([&](long n) {
    for (long i = 0; i < n; ++i) {
      // A new heap message on each pass, since a reused one would keep the capacity of its fields
      // and parse more cheaply.
      auto m = std::make_shared<M>();
      m->ParseFromArray(body.data(), int(body.size()));
      benchmark::DoNotOptimize(m.get());
    }
  });
  bench::RunPair(state, label, 2000, ours, base, true);
}

// The opcode must be the one the table pairs with this message type.
void BM_EncodePlume(benchmark::State& state) { EncodePair(state, "encode_plume", Plume(), 246); }
void BM_EncodeProfile(benchmark::State& state) { EncodePair(state, "encode_profile", Profile(), 242); }
void BM_DecodePlume(benchmark::State& state) { DecodePair(state, "decode_plume", Plume(), 246); }
void BM_DecodeProfile(benchmark::State& state) { DecodePair(state, "decode_profile", Profile(), 242); }
BENCHMARK(BM_EncodePlume)->Apply(bench::PairOptions);
BENCHMARK(BM_EncodeProfile)->Apply(bench::PairOptions);
BENCHMARK(BM_DecodePlume)->Apply(bench::PairOptions);
BENCHMARK(BM_DecodeProfile)->Apply(bench::PairOptions);

}  // namespace

BENCHMARK_MAIN();
