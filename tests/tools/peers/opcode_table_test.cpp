/*
 * Checks the opcode table from three sides: a few numbers written out here, the battle code's own
 * constants, and the descriptors of the generated protobuf classes. The first two are compared by
 * record name. Then the table's message types go into a registry, and the names gathered on the
 * way are held against the messages declared in the .proto files. The closing loop goes the other
 * way, from each number of the table to its class, so a gap on either side shows.
 */
#include <gtest/gtest.h>

#include <set>

#include <google/protobuf/descriptor.h>

#include "account.pb.h"
#include "account_catalogue.pb.h"
#include "battle.pb.h"
#include "net/battle/et_gate_bridge.h"
#include "proto/opcode_table.h"
#include "runtime/netfw/opcode_registry.h"

namespace {

TEST(OpcodeTable, EveryRecordHasItsNumberAndTheBattleConstantsAgree) {
  // The numbers 101 to 299 checked below make 199 places, so this size fits a table without gaps,
  // which the loop at the end relies on when it indexes Names() by opcode.
  EXPECT_EQ(OuterOpcode::Names().size(), 199u);
  EXPECT_EQ(OuterOpcode::Of("C2C_Broadcast"), 101);
  EXPECT_EQ(OuterOpcode::Of("C2R_Login"), 113);
  EXPECT_EQ(OuterOpcode::Of("G2C_HeartBeat"), 196);
  EXPECT_EQ(OuterOpcode::Of("PlayerBaseInfo"), 242);
  EXPECT_EQ(OuterOpcode::Of("D2C_GetLevelPassRewardAck"), 297);
  EXPECT_EQ(OuterOpcode::Of("C2G_MapServiceReq"), 298);
  EXPECT_EQ(OuterOpcode::Of("G2C_MapServiceAck"), 299);
  // 0 stands for a name the table does not know.
  EXPECT_EQ(OuterOpcode::Of("NotAMessage"), 0);
  const std::pair<const char*, uint16_t> battle[] = {
      {"MP2C_SyncMapServer", BattleOpcode::MP2C_SyncMapServer},
      {"C2MP_EnterMapReq", BattleOpcode::C2MP_EnterMapReq},
      {"MP2C_EnterMapAck", BattleOpcode::MP2C_EnterMapAck},
      {"MP2C_FirstEnterMap", BattleOpcode::MP2C_FirstEnterMap},
      {"MP2C_GamerEnterMap", BattleOpcode::MP2C_GamerEnterMap},
      {"C2MP_HeartBeatReq", BattleOpcode::C2MP_HeartBeatReq},
      {"MP2C_HeartBeatAck", BattleOpcode::MP2C_HeartBeatAck},
      {"MP2C_KickGamer", BattleOpcode::MP2C_KickGamer},
      {"GamerInfo", BattleOpcode::GamerInfo},
      {"MapInfo", BattleOpcode::MapInfo},
      {"C2MP_Actor_Killed", BattleOpcode::C2MP_Actor_Killed},
      {"GamerBundle", BattleOpcode::GamerBundle},
      {"MP2C_MapChange", BattleOpcode::MP2C_MapChange},
      {"C2G_StartQuickMatch", BattleOpcode::C2G_StartQuickMatch},
      {"C2MH_CancleMatch", BattleOpcode::C2MH_CancleMatch},
      {"GameBaseConfig", BattleOpcode::GameBaseConfig},
      {"A2A_PlumeMsg", BattleOpcode::A2A_PlumeMsg},
      {"MP2C_SwitchHost", BattleOpcode::MP2C_SwitchHost},
      {"MP2C_SyncAllMaps", BattleOpcode::MP2C_SyncAllMaps},
      {"C2MP_PostBattleStatisticReq", BattleOpcode::C2MP_PostBattleStatisticReq},
      {"MP2C_PostBattleStatisticAck", BattleOpcode::MP2C_PostBattleStatisticAck},
      {"PostBattleStatisticData", BattleOpcode::PostBattleStatisticData},
  };
  for (auto [name, opcode] : battle) EXPECT_EQ(OuterOpcode::Of(name), opcode) << name;

  // Every record of the two files is in the table (a misspelt name would not be).
  std::set<std::string> registered;
  rt::net::OpcodeRegistry registry;
  for (auto [opcode, prototype] : OuterOpcode::MessageTypes()) {
    registry.Register(opcode, *prototype);
    registered.insert(prototype->GetDescriptor()->full_name());
  }
  // One message leads to the descriptor of its whole file, so no list of messages is kept here.
  // Only top-level messages are counted; nested types are not looked at.
  for (const auto* file : {battle::A2A_PlumeMsg::descriptor()->file(), account::C2R_Login::descriptor()->file(),
                           account::G2C_ForceUpdate::descriptor()->file()})
    for (int i = 0; i < file->message_type_count(); ++i)
      EXPECT_TRUE(registered.count(file->message_type(i)->full_name())) << file->message_type(i)->full_name();
  EXPECT_EQ(registry.OpcodeOf(account::G2C_LoginGate::descriptor()), 116);
  // Every name of the table has a class, so no message of the set closes its session as unknown.
  for (uint16_t opcode = OuterOpcode::kFirst; opcode < OuterOpcode::kFirst + OuterOpcode::Names().size(); ++opcode)
    EXPECT_NE(registry.Prototype(opcode), nullptr) << OuterOpcode::Names()[opcode - OuterOpcode::kFirst];
}

}  // namespace
