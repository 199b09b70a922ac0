// The parkour race in this process: the client hosting a room of the battle relay (the race's
// relay settings, on a peer thread of its own) with three bots, five rounds of the race course to
// the race's result, over several seeds. The course document is in the map store beforehand, as a
// client that played it before has it. Counters: simulated (game) seconds per wall second (goal:
// 100 at least) and game-thread allocations per steady frame (a round running for 2 s or more and
// still after the frame: the race clock, its messages and the HUD's clock text included; goal 0).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "apps/client/battle_road.h"
#include "apps/client/race_road.h"
#include "bench/support/relay_road.h"
#include "game/core/game_mgr.h"
#include "game/modes/parkour_game_mgr.h"
#include "maps/serializable/serializable.h"
#include "runtime/engine/application.h"
#include "tools/peers/battle_relay.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kWarmRoundSeconds = 2;

nlohmann::ordered_json RaceSettings() {
  std::ifstream in(std::string(SOURCE_DIR) + "/tools/peers/race.json");
  return nlohmann::ordered_json::parse(in);
}

std::string Course() {
  std::ifstream in(std::string(SOURCE_DIR) + "/content/bundles/maps.ab/Maps/race.json");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Seconds of the running round's play, or -1 between rounds and after the last.
float SteadyRoundTime() {
  GameMgr* mgr = GameMgr::ins();
  ParkourGameMgr* race = ParkourGameMgr::ins();
  if (!mgr || !race || !mgr->GameHasStartForMap() || race->HasProcessCurrentRound || race->_has_process_game_result)
    return -1;
  return mgr->gameLevelTime;
}

void BM_HostRaceWithThreeBots(benchmark::State& state) {
  double wall = 0, simulated = 0, allocs = 0, steadyFrames = 0, frames = 0, matches = 0;
  uint64_t run = 0;
  const auto dir = std::filesystem::temp_directory_path() / ("race_road_bench_" + std::to_string(::getpid()));
  const peers::RelayConfig relayConfig = peers::RelayConfig::FromJson(RaceSettings().at("relay"));
  const std::string course = Course();
  for (auto _ : state) {
    state.PauseTiming();
    const int seed = int(++run);
    bench::RelayRoadRun r;
    std::string error;
    const auto prepare = [&] {
      rt::Application::SetPersistentDataPath((dir / "data").string());
      Serializable::SaveToFile("900001.json", course);
    };
    if (!r.Start(relayConfig, seed, (dir / "prefs.dat").string(), MakeRaceFlavour(), prepare, error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    BattleRoad* road = r.road.get();
    state.ResumeTiming();

    const auto t0 = Clock::now();
    const bench::SteadyAllocs counted = bench::RunCountingSteadyFrames(*road, &SteadyRoundTime, kWarmRoundSeconds);
    allocs += counted.allocs;
    steadyFrames += counted.frames;
    const auto t1 = Clock::now();

    state.PauseTiming();
    wall += std::chrono::duration<double>(t1 - t0).count();
    simulated += road->record().duration;
    frames += road->record().frames;
    matches += road->record().end == BattleEnd::MatchOver;
    r.End();
    state.ResumeTiming();
  }
  std::filesystem::remove_all(dir);
  state.counters["sim_s_per_wall_s"] = wall > 0 ? simulated / wall : 0;
  state.counters["allocs_per_frame"] = steadyFrames > 0 ? allocs / steadyFrames : 0;
  state.counters["steady_frames"] = frames > 0 ? steadyFrames / frames : 0;
  state.counters["match_over"] = matches / double(state.iterations());
}
BENCHMARK(BM_HostRaceWithThreeBots)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// The package is found where the client finds it: ../package from the program, or RT_PACKAGE_DIR.
BENCHMARK_MAIN();
