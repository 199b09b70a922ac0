// The lives modes' record of the room's flow, read from the messages as the host writes them: the
// revival's seat and spawn point, the black-hole kill's player and death time, the round-end
// request only as sent and the relay's round over only as heard; other messages note nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "apps/client/melee_road.h"
#include "net/battle/msg_stream.h"

namespace {

// The length is passed explicitly because encoded numbers can contain zero bytes, where a plain
// C-string copy would stop.
std::string Bytes(const std::shared_ptr<MsgStream>& m) {
  return std::string(reinterpret_cast<const char*>(m->data()), size_t(m->length()));
}

TEST(MeleeRecord, NotesTheHostsRevivalsBlackHoleKillsAndTheRoundsEnd) {
  auto relive = MsgStream::Create(MsgType::GAME_PLAYER_RELIVE, CustomMsgType::none);
  relive->WriteByte(3).WriteInt32(2);
  auto hole = MsgStream::Create(MsgType::GAME_BLACKHOLE_KILL_SOMEONE, CustomMsgType::none);
  // The id is larger than 32 bits can hold, so reading it at a narrower width would fail the uuid
  // check below.
  hole->WriteInt64(900000000123LL).WriteInt32(1700000000);
  // The request and the round over share the type CUSTOM_CMD, so Note has to look at the custom
  // type as well to tell them apart.
  const std::string ask = Bytes(MsgStream::Create(MsgType::CUSTOM_CMD, CustomMsgType::game_round_over_force));
  const std::string over = Bytes(MsgStream::Create(MsgType::CUSTOM_CMD, CustomMsgType::game_round_over));
  const std::string status = Bytes(MsgStream::Create(MsgType::UPDATE_PLAYER_STATUS, CustomMsgType::none));
  // Five bytes stop short of the whole revival; the case expects no entry rather than one with
  // partly read fields.
  const std::string cut = Bytes(relive).substr(0, 5);

  struct Case {
    const char* name;
    std::string bytes;
    // Passed to Note as the direction. It decides whether the two round messages count, but makes
    // no difference to a revival.
    bool sent;
    size_t revivals, kills;
    int asked, heard;
  } cases[] = {
      {"a revival sent", Bytes(relive), true, 1, 0, 0, 0},
      {"a revival heard", Bytes(relive), false, 1, 0, 0, 0},
      {"a black-hole kill", Bytes(hole), false, 0, 1, 0, 0},
      {"the round's end asked", ask, true, 0, 0, 1, 0},
      {"another's request heard", ask, false, 0, 0, 0, 0},
      {"the round over heard", over, false, 0, 0, 0, 1},
      {"a round over sent", over, true, 0, 0, 0, 0},
      {"a status", status, false, 0, 0, 0, 0},
      {"a cut revival", cut, false, 0, 0, 0, 0},
      {"nothing", "", false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeleeRecord r;
    r.Note(c.bytes, c.sent);
    EXPECT_EQ(r.revivals.size(), c.revivals);
    EXPECT_EQ(r.blackHoleKills.size(), c.kills);
    EXPECT_EQ(r.roundOverAsked, c.asked);
    EXPECT_EQ(r.roundOverHeard, c.heard);
    if (c.revivals) {
      EXPECT_EQ(r.revivals[0].seat, 3);
      EXPECT_EQ(r.revivals[0].point, 2);
    }
    if (c.kills) {
      EXPECT_EQ(r.blackHoleKills[0].uuid, 900000000123LL);
      EXPECT_EQ(r.blackHoleKills[0].deadTime, 1700000000);
    }
  }
}

TEST(MeleeRecord, WildMeleesPlacesAreItsRanksOnceEveryPlayerIsRanked) {
  const std::string battle = R"({"players":[{"seat":1,"place":1},{"seat":2,"place":0}],"places":[1]})";
  MeleeRecord r;
  // Listed out of seat order, with the rank last: seat 2 has rank 1 and seat 1 rank 2. That gives
  // places [2, 1], and seat 1's place in the battle text changes from 1 to 2.
  r.players = {{2, "1002", "B", true, 1, 1}, {1, "1001", "A", false, 0, 2}};
  r.revivals = {{2, 3}};
  using J = nlohmann::ordered_json;
  const J wild = J::parse(MeleeResultJson(r, battle));
  EXPECT_EQ(wild["places"], J::parse("[2, 1]"));
  EXPECT_EQ(wild["players"][0]["place"], 2);
  EXPECT_EQ(wild["players"][0]["lives"], 0);
  EXPECT_EQ(wild["players"][1]["place"], 1);
  // ordered_json compares objects with their key order, so seat has to be written before point.
  EXPECT_EQ(wild["melee"]["revivals"], J::parse(R"([{"seat": 2, "point": 3}])"));

  r.pk = true;  // melee PK's result event names every place itself
  EXPECT_EQ(J::parse(MeleeResultJson(r, battle))["places"], J::parse("[1]"));
  r.pk = false;
  r.players[1].rank = 0;  // not ranked yet
  // One unranked player is enough to keep the battle's own places; using seat 2's rank alone would
  // give [2].
  EXPECT_EQ(J::parse(MeleeResultJson(r, battle))["places"], J::parse("[1]"));
}

}  // namespace
