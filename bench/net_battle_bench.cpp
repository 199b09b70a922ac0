// The networked main job in this process: the client hosting a room of the battle relay (the main
// job's relay settings, on a peer thread of its own) with three bots, from the match to the relay's
// round over, over several seeds. Counters: simulated (game) seconds per wall second, game-thread
// allocations per steady frame (play running on a level for 2 s or more and still after the frame:
// the battle messages encoded and sent, the relay's answers decoded, the frame's heartbeat and its
// wait, the knock-outs), and the battle message bytes each seat sent the relay and received from it
// per simulated second, as the relay counts them (the bots' seats have no session: the host speaks
// for them). A second case has two players: the bench is the non-host, the host a client process
// it starts.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "apps/client/battle_road.h"
#include "apps/client/net_settings.h"
#include "apps/client/practice_scene.h"
#include "bench/support/counting_alloc.h"
#include "bench/support/relay_road.h"
#include "game/core/game_mgr.h"
#include "runtime/engine/rt_engine.h"
#include "runtime/prefs/player_prefs.h"
#include "tools/peers/battle_relay.h"
#include "tools/peers/peer_host.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kWarmLevelSeconds = 2;
// Game seconds per wall second of the two-seat case (both processes).
constexpr int kTwoSeatPace = 8;

peers::RelayConfig MainJobRelay() {
  std::ifstream in(std::string(SOURCE_DIR) + "/tools/peers/main-job.json");
  return peers::RelayConfig::FromJson(nlohmann::ordered_json::parse(in).at("relay"));
}

// How long the running level has been played, or -1 when none is running (between levels, after
// the round over).
float SteadyLevelTime() {
  GameMgr* mgr = GameMgr::ins();
  return mgr && mgr->GameHasStartForMap() && !mgr->has_run_game_round_over ? mgr->gameLevelTime : -1;
}

// What a road's frames showed: game-thread allocations over its steady frames, and each seat's
// battle message bytes at the relay by its round over.
struct RoadCounts {
  double allocs = 0, steadyFrames = 0;
  double bytesIn[4] = {}, bytesOut[4] = {};
};

// Runs the road's frames to its end. The relay's count is taken at its round over (the room goes
// once the client has left it), with `timing` (when given) paused meanwhile.
void PlayOut(BattleRoad& road, peers::PeerHost& host, peers::BattleRelay& relay, int64_t room, RoadCounts& c,
             benchmark::State* timing) {
  bool counted = false;
  for (;;) {
    const float levelTime = SteadyLevelTime();
    const bool steady = levelTime >= kWarmLevelSeconds;
    const long before = bench::ThreadAllocCount();
    if (steady) {
      bench::MarkAllocSites();
      bench::SampleThreadAllocSites(true);
    }
    const bool more = road.Frame();
    bench::SampleThreadAllocSites(false);
    // A frame that ends the level (its next level loaded, or the round over) is no steady frame.
    if (steady && more && SteadyLevelTime() > levelTime) {
      c.allocs += double(bench::ThreadAllocCount() - before);
      ++c.steadyFrames;
    } else if (steady) {
      bench::DropAllocSitesSinceMark();
    }
    if (!counted && (!more || (GameMgr::ins() && GameMgr::ins()->has_run_game_round_over))) {
      if (timing) timing->PauseTiming();
      counted = true;
      for (const peers::RelaySeatView& s : host.Run([&](rt::net::Framework&) { return relay.Seats(room); }))
        if (s.seat >= 1 && s.seat <= 4) {
          c.bytesIn[s.seat - 1] += double(s.bytesIn);
          c.bytesOut[s.seat - 1] += double(s.bytesOut);
        }
      if (timing) timing->ResumeTiming();
    }
    if (!more) return;
  }
}

// Allocations per steady frame, and the bytes each seat sent the relay ("in") and the relay sent
// the seat ("out") per simulated second.
void Report(benchmark::State& state, const RoadCounts& c, double simulated) {
  state.counters["allocs_per_frame"] = c.steadyFrames > 0 ? c.allocs / c.steadyFrames : 0;
  for (int seat = 1; seat <= 4; ++seat) {
    state.counters["seat" + std::to_string(seat) + "_in_B_per_s"] = simulated > 0 ? c.bytesIn[seat - 1] / simulated : 0;
    state.counters["seat" + std::to_string(seat) + "_out_B_per_s"] =
        simulated > 0 ? c.bytesOut[seat - 1] / simulated : 0;
  }
}

void BM_HostRoadWithThreeBots(benchmark::State& state) {
  double wall = 0, simulated = 0, frames = 0;
  RoadCounts counts;
  int roundsOver = 0;
  uint64_t run = 0;
  const auto prefs =
      std::filesystem::temp_directory_path() / ("net_battle_bench_" + std::to_string(::getpid()) + ".dat");
  const peers::RelayConfig relayConfig = MainJobRelay();
  for (auto _ : state) {
    state.PauseTiming();
    const int seed = int(++run);
    bench::RelayRoadRun r;
    std::string error;
    if (!r.Start(relayConfig, seed, prefs.string(), nullptr, nullptr, error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    BattleRoad* road = r.road.get();
    peers::PeerHost* host = r.host.get();
    peers::BattleRelay* relay = r.relay;
    const BattleRoadOptions& options = r.options;
    state.ResumeTiming();

    const auto t0 = Clock::now();
    PlayOut(*road, *host, *relay, options.room.room, counts, &state);
    const auto t1 = Clock::now();

    state.PauseTiming();
    wall += std::chrono::duration<double>(t1 - t0).count();
    simulated += road->record().duration;
    frames += road->record().frames;
    roundsOver += road->record().end == BattleEnd::RoundOver;
    r.End();
    state.ResumeTiming();
  }
  std::filesystem::remove(prefs);
  state.counters["sim_s_per_wall_s"] = wall > 0 ? simulated / wall : 0;
  state.counters["steady_frames"] = frames > 0 ? counts.steadyFrames / frames : 0;
  state.counters["round_over"] = double(roundsOver) / double(state.iterations());
  Report(state, counts, simulated);
}
BENCHMARK(BM_HostRoadWithThreeBots)->Unit(benchmark::kMillisecond)->Iterations(6);

// The room's first player, as a client process of its own (the host).
pid_t StartHost(const std::string& roomPath) {
  const std::string line = std::string("exec '") + CLIENT_BINARY + "' --room '" + roomPath + "' --seat 1 --pace " +
                           std::to_string(kTwoSeatPace) + " >/dev/null 2>&1";
  char sh[] = "/bin/sh", c[] = "-c";
  std::string text = line;
  char* argv[] = {sh, c, text.data(), nullptr};
  pid_t pid = 0;
  return posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ) == 0 ? pid : 0;
}

// Two players in one room: this process is the second (not the host) with its frames paced to the
// wall clock, the host a client process it starts; two bots. Counters: the non-host's game-thread
// allocations per steady frame, and each seat's bytes in and out at the relay per simulated second.
void BM_NonHostRoadWithAHostProcess(benchmark::State& state) {
  double simulated = 0, frames = 0;
  RoadCounts counts;
  int roundsOver = 0;
  uint64_t run = 0;
  const auto work = std::filesystem::temp_directory_path() / ("net_battle_bench_two_" + std::to_string(::getpid()));
  std::filesystem::create_directories(work);
  const peers::RelayConfig relayConfig = MainJobRelay();
  for (auto _ : state) {
    const int seed = int(++run);
    rt::ManualClock clock;
    rt::Statics::ResetAll();
    rt::Time::SetClock(&clock);
    rt::Engine::Init();
    rt::PlayerPrefs::SetFilePath((work / "prefs.dat").string());
    practice::SeedRun(clock, seed);
    InstallBattleSessions();
    auto host = std::make_unique<peers::PeerHost>();
    auto* relay = host->Make<peers::BattleRelay>(relayConfig, std::string("127.0.0.1:0"));
    BattleRoadOptions options;
    options.seed = seed;
    options.seat = 2;
    options.pace = kTwoSeatPace;
    host->Run([&](rt::net::Framework&) {
      const std::vector<int64_t> tickets =
          relay->CreateRoom({{10001, "Player1", 2}, {10002, "Player2", 2}}, 2, &options.room.room, uint32_t(seed));
      options.room.relay = relay->address();
      options.room.players = {{10001, 1, tickets.at(0)}, {10002, 2, tickets.at(1)}};
      for (const battle::GamerInfo& b : relay->Bots(options.room.room))
        options.room.bots.push_back({b.accountid(), b.idinroom(), b.bundle().name(), b.color()});
    });
    nlohmann::ordered_json file = {{"relay", options.room.relay}, {"room", options.room.room}};
    for (const auto& p : options.room.players)
      file["players"].push_back({{"account", p.account}, {"seat", p.seat}, {"ticket", p.ticket}});
    for (const auto& b : options.room.bots)
      file["bots"].push_back({{"account", b.account}, {"seat", b.seat}, {"name", b.name}, {"color", b.color}});
    const std::string roomPath = (work / "room.json").string();
    std::ofstream(roomPath) << file.dump();
    const pid_t hostProcess = StartHost(roomPath);
    auto road = std::make_unique<BattleRoad>(options);
    std::string error;
    if (!hostProcess || !road->Start(error)) {
      state.SkipWithError(hostProcess ? error.c_str() : "the host process did not start");
      break;
    }
    PlayOut(*road, *host, *relay, options.room.room, counts, nullptr);
    simulated += road->record().duration;
    frames += road->record().frames;
    roundsOver += road->record().end == BattleEnd::RoundOver;
    road->Finish();
    road.reset();
    int status = 0;
    waitpid(hostProcess, &status, 0);
    host.reset();
    rt::Statics::ResetAll();
    rt::Time::SetClock(nullptr);
  }
  std::filesystem::remove_all(work);
  state.counters["steady_frames"] = frames > 0 ? counts.steadyFrames / frames : 0;
  state.counters["round_over"] = double(roundsOver) / double(state.iterations());
  Report(state, counts, simulated);
}
BENCHMARK(BM_NonHostRoadWithAHostProcess)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

// The package is found where the client finds it: ../package from the program, or RT_PACKAGE_DIR.
BENCHMARK_MAIN();
