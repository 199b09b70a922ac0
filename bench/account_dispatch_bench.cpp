// Gate requests: 1,000 heartbeat calls one after another over loopback to the local account
// server, through the script request road (the dispatch, a handler, the bridge's gate call, the
// answer record) against the bare framework call on the same gate session; the same for the
// profile request "modify_age" (its request read, its answer written as the scripts' JSON)
// against its bare call; and the welfare state's text. Counters: requests per second and the
// game thread's allocations per request (per text).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "account.pb.h"
#include "account_catalogue.pb.h"
#include "bench/support/counting_alloc.h"
#include "net/battle/et_gate_bridge.h"
#include "net/battle/netfw_battle_session.h"
#include "net/rpc/rpc_client.h"
#include "net/rpc/rpc_respone.h"
#include "proto/opcode_table.h"
#include "runtime/engine/rt_engine.h"
#include "runtime/netfw/framework.h"
#include "tools/peers/account_server.h"
#include "tools/peers/peer_host.h"

namespace {

constexpr int kRequests = 1000;

// A logged-in client: the framework installed as the game's, realm and gate login done.
struct LoggedIn {
  std::unique_ptr<peers::PeerHost> host;
  rt::net::Framework* fw = nullptr;
  bool ok = false;

  LoggedIn() {
    rt::Statics::ResetAll();
    rt::Engine::Init();
    fw = &rt::net::Framework::Install();
    for (auto [opcode, prototype] : OuterOpcode::MessageTypes()) fw->opcodes().Register(opcode, *prototype);
    NetfwBattleSession::Install(*fw);
    host = std::make_unique<peers::PeerHost>();
    auto* account = host->Make<peers::AccountServer>(peers::AccountConfig{}, nullptr, std::string("127.0.0.1:0"),
                                                     std::string("127.0.0.1:0"));
    const std::string realm = host->Run([account](rt::net::Framework&) { return account->realmAddress(); });
    ETGateBridge::Connect(realm);
    if (!fw->RunUntil([] { return !ETGateBridge::GateAddress.empty(); }, std::chrono::seconds(10))) return;
    bool answered = false;
    ETGateBridge::SendRequest("", "login", "{}", [&](const std::shared_ptr<RpcRespone>& r) { answered = r->ok; });
    ok = fw->RunUntil([&] { return answered; }, std::chrono::seconds(10));
  }
  ~LoggedIn() {
    host.reset();
    rt::Statics::ResetAll();
  }
};

void Report(benchmark::State& state, long allocs) {
  state.SetItemsProcessed(state.iterations() * kRequests);
  state.counters["allocs_per_request"] = double(allocs) / double(state.iterations() * kRequests);
}

// kRequests requests of the script road one after another, each sent once the one before was
// answered well; per iteration.
void ChainThroughTheDispatch(benchmark::State& state, LoggedIn& client, const std::string& method,
                             const std::string& json, bool (*good)(const RpcRespone&)) {
  long allocs = 0;
  for (auto _ : state) {
    int done = 0;
    std::function<void()> next;
    ETGateBridge::RequestCallback answered = [&](const std::shared_ptr<RpcRespone>& r) {
      if (good(*r) && ++done < kRequests) next();
    };
    next = [&] { ETGateBridge::SendRequest("", method, json, answered); };
    const long before = bench::ThreadAllocCount();
    next();
    if (!client.fw->RunUntil([&] { return done == kRequests; }, std::chrono::seconds(60)))
      return state.SkipWithError("the requests did not finish");
    allocs += bench::ThreadAllocCount() - before;
  }
  Report(state, allocs);
}

// The same number of bare framework calls of `request` on the gate session.
rt::net::Task<void> Bare(rt::net::Session& s, const google::protobuf::Message& request, int* done) {
  for (int i = 0; i < kRequests; ++i) {
    co_await s.Call(request);
    ++*done;
  }
}

void ChainBare(benchmark::State& state, LoggedIn& client, const google::protobuf::Message& request) {
  auto* gate = dynamic_cast<NetfwBattleSession*>(ETGateBridge::GateSession.get());
  if (!gate) return state.SkipWithError("no framework gate session");
  long allocs = 0;
  for (auto _ : state) {
    int done = 0;
    const long before = bench::ThreadAllocCount();
    rt::net::Task<void> run = Bare(gate->session(), request, &done);
    if (!client.fw->RunUntil([&] { return done == kRequests; }, std::chrono::seconds(60)))
      return state.SkipWithError("the calls did not finish");
    allocs += bench::ThreadAllocCount() - before;
  }
  Report(state, allocs);
}

void BM_GateRequestsThroughTheDispatch(benchmark::State& state) {
  LoggedIn client;
  if (!client.ok) return state.SkipWithError("no login");
  // A route as the request handlers have them: one gate call, its answer turned into the record.
  ETGateBridge::RequestHandlers[{"bench_heartbeat", ""}] = [](const std::string&, ETGateBridge::RequestCallback cb) {
    ETGateBridge::CallToGate(account::C2G_HeartBeat{}, [cb = std::move(cb)](const google::protobuf::Message* answer) {
      auto resp = std::make_shared<RpcRespone>();
      resp->protocol = std::make_shared<rpc::Protocol>();
      resp->ok = answer != nullptr;
      cb(resp);
    });
  };
  ChainThroughTheDispatch(state, client, "bench_heartbeat", "{}", [](const RpcRespone& r) { return r.ok; });
}
BENCHMARK(BM_GateRequestsThroughTheDispatch)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GateRequestsBareFrameworkCall(benchmark::State& state) {
  LoggedIn client;
  if (!client.ok) return state.SkipWithError("no login");
  ChainBare(state, client, account::C2G_HeartBeat{});
}
BENCHMARK(BM_GateRequestsBareFrameworkCall)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ModifyAgeThroughTheDispatch(benchmark::State& state) {
  LoggedIn client;
  if (!client.ok) return state.SkipWithError("no login");
  ChainThroughTheDispatch(state, client, "modify_age", R"({"age":30})",
                          [](const RpcRespone& r) { return r.ok && r.protocol->json() != "3"; });
}
BENCHMARK(BM_ModifyAgeThroughTheDispatch)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ModifyAgeBareFrameworkCall(benchmark::State& state) {
  LoggedIn client;
  if (!client.ok) return state.SkipWithError("no login");
  account::C2D_ModifyAgeReq req;
  req.set_age(30);
  req.set_actorid(1);
  ChainBare(state, client, req);
}
BENCHMARK(BM_ModifyAgeBareFrameworkCall)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WelfareText(benchmark::State& state) {
  account::PlayerWelfareInfo info;
  const auto* d = info.GetDescriptor();
  for (int n = 1; n <= d->field_count(); ++n) info.GetReflection()->SetInt32(&info, d->FindFieldByNumber(n), 1000 * n);
  long allocs = 0;
  size_t bytes = 0;
  for (auto _ : state) {
    const long before = bench::ThreadAllocCount();
    const std::string text = ETGateBridge::GetWelfareInfo(info);
    allocs += bench::ThreadAllocCount() - before;
    bytes += text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["allocs_per_text"] = double(allocs) / double(state.iterations());
  state.counters["bytes_per_text"] = double(bytes) / double(state.iterations());
}
BENCHMARK(BM_WelfareText);

}  // namespace

BENCHMARK_MAIN();
