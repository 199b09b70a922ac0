// The race road's record: which battle messages are weapon spawns (asked and announced), and the
// result file's weapons ending where the match was decided.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "apps/client/race_road.h"
#include "net/battle/msg_stream.h"

namespace {

// Hand-built battle messages go through IsSpawnRequest and SpawnsAnnounced, and a battle result
// text goes through RaceResultJson. Bytes supplies the raw string the first two take, so a case
// can also cut a message short. The second test varies only the match's weapon count and compares
// the list that comes out, while the other members must survive.
std::string Bytes(const std::shared_ptr<MsgStream>& m) {
  return std::string(reinterpret_cast<const char*>(m->data()), size_t(m->length()));
}

TEST(RaceRecord, TellsWeaponSpawnRequestsAndCountsTheAnnouncedWeapons) {
  auto ask = MsgStream::Create(MsgTypeGameLogic::spawn_weapon);
  ask->WriteInt16(3).Write(rt::Vector3{0, 1, 2});
  auto told = MsgStream::Create(MsgTypeGameLogic::spawn_weapon);
  // A count of two, then a four-byte and a two-byte number for each weapon. Cutting to five bytes
  // leaves only the header; six leaves half of the count, which must read as no weapons.
  told->WriteInt16(2).WriteInt32(2000000).WriteInt16(3).WriteInt32(2000001).WriteInt16(4);
  auto pickUp = MsgStream::Create(MsgTypeGameLogic::pcik_up_weapon);
  pickUp->WriteByte(1).WriteInt32(2000000).WriteInt16(3);
  auto finish = MsgStream::Create(MsgType::GAME_PARKOUR_REACH_FINAL_POINT, CustomMsgType::none);
  finish->WriteByte(2).WriteFloat(20);
  const struct {
    const char* name;
    std::string bytes;
    bool request;
    int announced;  // -1: not a message that is heard
  } cases[] = {
      {"a spawn request", Bytes(ask), true, -1},
      {"an announcement of two", Bytes(told), true, 2},
      {"a pick-up", Bytes(pickUp), false, 0},
      {"a finish", Bytes(finish), false, 0},
      {"the header alone", Bytes(told).substr(0, 5), true, 0},
      {"cut in the count", Bytes(told).substr(0, 6), true, 0},
      {"nothing", "", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsSpawnRequest(c.bytes), c.request);
    // The request has the same message type as the announcement, so its count is not compared.
    if (c.announced >= 0) {
      EXPECT_EQ(SpawnsAnnounced(c.bytes), c.announced);
    }
  }
}

TEST(RaceRecord, TheResultFilesWeaponsEndWhereTheMatchWasDecided) {
  const std::string battle = R"({"end":"match_over","weapons":[2000000,2000001,2000002]})";
  const struct {
    // -1 keeps the whole list, 2 keeps the first two of three, and 5 exceeds the list and keeps
    // all three. 0 must give an empty array, not null.
    int matchWeapons;
    nlohmann::json want;
  } cases[] = {
      {-1, {2000000, 2000001, 2000002}},
      {2, {2000000, 2000001}},
      {0, nlohmann::json::array()},
      {5, {2000000, 2000001, 2000002}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.matchWeapons);
    RaceRecord r;
    r.matchWeapons = c.matchWeapons;
    const nlohmann::json j = nlohmann::json::parse(RaceResultJson(r, battle));
    EXPECT_EQ(j["weapons"], c.want);
    EXPECT_EQ(j["end"], "match_over");
    EXPECT_TRUE(j["race"]["rounds"].is_array());
  }
}

}  // namespace
