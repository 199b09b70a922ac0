#pragma once
// One run of a road built on the battle road against a relay on a peer thread of its own, as the
// benchmarks of the networked roads run it: a fresh engine on a manual clock, the room the peers'
// room command makes (the player 10001 on seat 1 and three bots, seeded), the road started; at the
// end the road finished and everything torn down again.
#include <functional>
#include <memory>
#include <string>

#include "apps/client/battle_road.h"
#include "apps/client/net_settings.h"
#include "apps/client/practice_scene.h"
#include "bench/support/counting_alloc.h"
#include "runtime/engine/rt_engine.h"
#include "runtime/prefs/player_prefs.h"
#include "tools/peers/battle_relay.h"
#include "tools/peers/peer_host.h"

namespace bench {

struct RelayRoadRun {
  rt::ManualClock clock;
  std::unique_ptr<peers::PeerHost> host;
  peers::BattleRelay* relay = nullptr;
  BattleRoadOptions options;
  std::unique_ptr<BattleRoad> road;
  bool ended = false;

  // `prepare` runs on the fresh engine before the room is made. False with `error` set when the
  // road cannot start.
  bool Start(const peers::RelayConfig& relayConfig, int seed, const std::string& prefsPath,
             std::shared_ptr<BattleRoadFlavour> flavour, const std::function<void()>& prepare, std::string& error) {
    rt::Statics::ResetAll();
    rt::Time::SetClock(&clock);
    rt::Engine::Init();
    rt::PlayerPrefs::SetFilePath(prefsPath);
    if (prepare) prepare();
    practice::SeedRun(clock, seed);
    InstallBattleSessions();
    host = std::make_unique<peers::PeerHost>();
    relay = host->Make<peers::BattleRelay>(relayConfig, std::string("127.0.0.1:0"));
    options.seed = seed;
    options.flavour = std::move(flavour);
    host->Run([&](rt::net::Framework&) {
      const std::vector<int64_t> tickets =
          relay->CreateRoom({{10001, "Player1", 2}}, 3, &options.room.room, uint32_t(seed));
      options.room.relay = relay->address();
      options.room.players.push_back({10001, 1, tickets.at(0)});
      for (const battle::GamerInfo& b : relay->Bots(options.room.room))
        options.room.bots.push_back({b.accountid(), b.idinroom(), b.bundle().name(), b.color()});
    });
    road = std::make_unique<BattleRoad>(options);
    return road->Start(error);
  }

  ~RelayRoadRun() { End(); }

  // The road's report and result, then the road, the peers and the engine's statics go (once).
  void End() {
    if (ended) return;
    ended = true;
    if (road) road->Finish();
    road.reset();
    host.reset();
    rt::Statics::ResetAll();
    rt::Time::SetClock(nullptr);
  }
};

// Game-thread allocations over the steady frames of a road run to its end.
struct SteadyAllocs {
  double allocs = 0;
  double frames = 0;
};

// Runs `road` to its end. `playTime` gives the seconds of steady play so far, or -1 outside it;
// a frame counts when play had run `warm` seconds before it and still runs after it (a frame
// that ends a round is no steady frame). Only counted frames leave their sampled sites.
inline SteadyAllocs RunCountingSteadyFrames(BattleRoad& road, const std::function<float()>& playTime, float warm) {
  SteadyAllocs c;
  for (;;) {
    const float before = playTime();
    const bool steady = before >= warm;
    const long allocsBefore = ThreadAllocCount();
    if (steady) {
      MarkAllocSites();
      SampleThreadAllocSites(true);
    }
    const bool more = road.Frame();
    SampleThreadAllocSites(false);
    if (steady && more && playTime() > before) {
      c.allocs += double(ThreadAllocCount() - allocsBefore);
      ++c.frames;
    } else if (steady) {
      DropAllocSitesSinceMark();
    }
    if (!more) return c;
  }
}

}  // namespace bench
