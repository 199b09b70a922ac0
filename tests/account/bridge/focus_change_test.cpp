// Focus back in a networked battle: more than 10 s of real time after the last battle heartbeat
// leaves the battle; otherwise, and outside networked battles, nothing happens.
#include <gtest/gtest.h>

#include "account/bridge/et_gate_bridge_mono.h"
#include "net/battle/battle_server.h"
#include "net/battle/et_gate_bridge.h"
#include "runtime/engine/clock.h"
#include "runtime/engine/rt_engine.h"
#include "tests/support/battle_session_double.h"

namespace {

TEST(FocusChangeTest, FocusBackLongAfterTheLastBattleHeartbeatKicksOnlyInANetworkedBattle) {
  struct Case {
    bool facade, networked;
    double since;  // real seconds between the last heartbeat and the focus change
    bool focus, kicked;
  };
  const Case cases[] = {
      {true, true, 10.0, true, false}, {true, true, 10.5, true, true}, {true, true, 30, false, false},
      {true, false, 30, true, false},  {false, true, 30, true, false},
  };
  for (const Case& c : cases) {
    rt::Statics::ResetAll();
    rt::Engine::Init();
    rt::ManualClock clock;
    rt::Time::SetClock(&clock);
    clock.Advance(100);
    if (c.facade) rt::GameObject::Create("battle")->AddComponent<BattleServer>();
    std::shared_ptr<RecordingBattleSession> session;
    if (c.networked) session = RecordingBattleSession::Connect();
    ETGateBridge::LastHeartBeatTime = rt::Time::realtimeSinceStartup();
    clock.Advance(c.since);
    // Through the component, as the engine delivers focus changes.
    auto* mono = rt::GameObject::Create("bridge")->AddComponent<ETGateBridgeMono>();
    mono->OnApplicationFocus(c.focus);
    EXPECT_EQ(c.networked && ETGateBridge::IsBattleserverConnected(), c.networked && !c.kicked)
        << c.since << " s, focus " << c.focus << ", facade " << c.facade;
    rt::Time::SetClock(nullptr);
  }
}

}  // namespace
