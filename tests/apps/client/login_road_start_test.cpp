// The login road's start: it uses the start-up's supervisor and patcher (switching the
// supervisor on) and makes them only where the start-up has none.
#include <gtest/gtest.h>

#include <string>

#include "account/bridge/et_gate_bridge_mono.h"
#include "account/bridge/gateway_server.h"
#include "app/patcher/patcher.h"
#include "apps/client/login_road.h"
#include "proto/opcode_table.h"
#include "runtime/engine/engine.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/statics.h"
#include "runtime/netfw/framework.h"

namespace {

// Starts the road twice, once with a supervisor and patcher already in the scene and once without.
// Both must end with exactly one of each and one bridge, so a road that always made its own would
// fail the first case.
TEST(LoginRoadStart, TheStartUpsSupervisorAndPatcherAreUsedAndOnlyMissingOnesAreMade) {
  const struct {
    const char* name;
    bool startUpMadeThem;
  } cases[] = {{"after the start-up chain", true}, {"without it", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the case before left behind; the counts below take in each live object of a
    // type, so leftovers would spoil them.
    rt::Statics::ResetAll();
    rt::Engine::Init();
    rt::net::Framework& fw = rt::net::Framework::Install();
    for (auto [opcode, prototype] : OuterOpcode::MessageTypes()) fw.opcodes().Register(opcode, *prototype);
    GatewayServer* started = nullptr;
    if (c.startUpMadeThem) {
      rt::GameObject* startUp = rt::GameObject::Create("StartUp");
      startUp->AddComponent<Patches::Patcher>();
      started = startUp->AddComponent<GatewayServer>();
      // As the headless user keeps it before logging in.
      started->Disable = true;
    }
    {
      // The road lives in its own block, so it is destroyed before the next case resets the
      // statics.
      LoginRoad road(LoginRoadOptions{});
      std::string error;
      ASSERT_TRUE(road.Start(error)) << error;
      EXPECT_EQ(rt::FindObjectsOfType<GatewayServer>().size(), 1u);
      EXPECT_EQ(rt::FindObjectsOfType<Patches::Patcher>().size(), 1u);
      EXPECT_EQ(rt::FindObjectsOfType<ETGateBridgeMono>().size(), 1u);
      ASSERT_NE(GatewayServer::ins(), nullptr);
      // A count of one does not show which one is left, so the pointer is compared as well.
      if (started) {
        EXPECT_EQ(GatewayServer::ins(), started);
      }
      EXPECT_FALSE(GatewayServer::ins()->Disable) << "the road logs in: supervision is on";
    }
  }
}

}  // namespace
