// Wild melee in this process: the client hosting a room of the battle relay (the lives modes'
// relay settings, on a peer thread of its own) with three bots, to the round's end, over several
// seeds. Counters: simulated (game) seconds per wall second (goal: 100 at least) and game-thread
// allocations per steady frame (play running for 2 s or more and still after the frame: deaths,
// lives, respawns and their messages included; goal 0).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "apps/client/battle_road.h"
#include "apps/client/melee_road.h"
#include "bench/support/relay_road.h"
#include "game/core/game_mgr.h"
#include "game/modes/wild_melee_mgr.h"
#include "tools/peers/battle_relay.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kWarmSeconds = 2;

nlohmann::ordered_json MeleeSettings() {
  std::ifstream in(std::string(SOURCE_DIR) + "/tools/peers/melee.json");
  return nlohmann::ordered_json::parse(in);
}

// Seconds of the level's play, or -1 before it and once the round is over.
float SteadyPlayTime() {
  GameMgr* mgr = GameMgr::ins();
  WildMeleeMgr* melee = WildMeleeMgr::ins();
  if (!mgr || !melee || !mgr->GameHasStartForMap() || mgr->IsInLobby || mgr->has_run_game_round_over ||
      melee->m_hasSendForceGameOver)
    return -1;
  return mgr->gameLevelTime;
}

void BM_HostWildMeleeWithThreeBots(benchmark::State& state) {
  double wall = 0, simulated = 0, allocs = 0, steadyFrames = 0, frames = 0, rounds = 0;
  uint64_t run = 0;
  const auto dir = std::filesystem::temp_directory_path() / ("melee_road_bench_" + std::to_string(::getpid()));
  const peers::RelayConfig relayConfig = peers::RelayConfig::FromJson(MeleeSettings().at("relay"));
  for (auto _ : state) {
    state.PauseTiming();
    const int seed = int(++run);
    bench::RelayRoadRun r;
    std::string error;
    if (!r.Start(relayConfig, seed, (dir / "prefs.dat").string(), MakeMeleeFlavour(false), nullptr, error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    BattleRoad* road = r.road.get();
    state.ResumeTiming();

    const auto t0 = Clock::now();
    const bench::SteadyAllocs counted = bench::RunCountingSteadyFrames(*road, &SteadyPlayTime, kWarmSeconds);
    allocs += counted.allocs;
    steadyFrames += counted.frames;
    const auto t1 = Clock::now();

    state.PauseTiming();
    wall += std::chrono::duration<double>(t1 - t0).count();
    simulated += road->record().duration;
    frames += road->record().frames;
    rounds += road->record().end == BattleEnd::RoundOver;
    r.End();
    state.ResumeTiming();
  }
  std::filesystem::remove_all(dir);
  state.counters["sim_s_per_wall_s"] = wall > 0 ? simulated / wall : 0;
  state.counters["allocs_per_frame"] = steadyFrames > 0 ? allocs / steadyFrames : 0;
  state.counters["steady_frames"] = frames > 0 ? steadyFrames / frames : 0;
  state.counters["round_over"] = rounds / double(state.iterations());
}
BENCHMARK(BM_HostWildMeleeWithThreeBots)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// The package is found where the client finds it: ../package from the program, or RT_PACKAGE_DIR.
BENCHMARK_MAIN();
