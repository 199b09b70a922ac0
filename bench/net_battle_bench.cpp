// The networked main job in this process: the client hosting a room of the battle relay (the main
// job's relay settings, on a peer thread of its own) with three bots, from the match to the relay's
// round over, over several seeds. Counters: simulated (game) seconds per wall second, game-thread
// allocations per steady frame (play running on a level for 2 s or more and still after the frame:
// the battle messages encoded and sent, the relay's answers decoded, the frame's heartbeat and its
// wait, the knock-outs), and the
// battle message bytes each seat sent the relay and received from it per simulated second, as the
// relay counts them (the bots' seats have no session: the host speaks for them).
#include <benchmark/benchmark.h>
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

void BM_HostRoadWithThreeBots(benchmark::State& state) {
  double wall = 0, simulated = 0, allocs = 0, steadyFrames = 0, frames = 0;
  double bytesIn[4] = {}, bytesOut[4] = {};
  int roundsOver = 0;
  uint64_t run = 0;
  const auto prefs = std::filesystem::temp_directory_path() / ("net_battle_bench_" + std::to_string(::getpid()) + ".dat");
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
    bool counted = false;
    for (;;) {
      const float levelTime = SteadyLevelTime();
      const bool steady = levelTime >= kWarmLevelSeconds;
      const long before = bench::ThreadAllocCount();
      if (steady) bench::SampleThreadAllocSites(true);
      const bool more = road->Frame();
      bench::SampleThreadAllocSites(false);
      // A frame that ends the level (its next level loaded, or the round over) is no steady frame.
      if (steady && more && SteadyLevelTime() > levelTime) {
        allocs += double(bench::ThreadAllocCount() - before);
        ++steadyFrames;
      }
      // The relay's count at its round over: the room goes once the client has left it.
      if (!counted && (!more || (GameMgr::ins() && GameMgr::ins()->has_run_game_round_over))) {
        state.PauseTiming();
        counted = true;
        for (const peers::RelaySeatView& s :
             host->Run([&](rt::net::Framework&) { return relay->Seats(options.room.room); }))
          if (s.seat >= 1 && s.seat <= 4) {
            bytesIn[s.seat - 1] += double(s.bytesIn);
            bytesOut[s.seat - 1] += double(s.bytesOut);
          }
        state.ResumeTiming();
      }
      if (!more) break;
    }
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
  state.counters["allocs_per_frame"] = steadyFrames > 0 ? allocs / steadyFrames : 0;
  state.counters["steady_frames"] = frames > 0 ? steadyFrames / frames : 0;
  state.counters["round_over"] = double(roundsOver) / double(state.iterations());
  // Bytes the seat sent the relay ("in") and the relay sent the seat ("out"), per simulated second.
  for (int seat = 1; seat <= 4; ++seat) {
    state.counters["seat" + std::to_string(seat) + "_in_B_per_s"] = simulated > 0 ? bytesIn[seat - 1] / simulated : 0;
    state.counters["seat" + std::to_string(seat) + "_out_B_per_s"] = simulated > 0 ? bytesOut[seat - 1] / simulated : 0;
  }
}
BENCHMARK(BM_HostRoadWithThreeBots)->Unit(benchmark::kMillisecond)->Iterations(6);

}  // namespace

// The package is found where the client finds it: ../package from the program, or RT_PACKAGE_DIR.
BENCHMARK_MAIN();
