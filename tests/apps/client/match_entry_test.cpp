// The room a match push makes: the relay and ticket it carries, its bots, and as the client's
// seat the first one no bot holds, until the relay's first-enter push seats it.
#include <gtest/gtest.h>

#include <vector>

#include "apps/client/match_entry.h"
#include "apps/client/room_file.h"
#include "battle.pb.h"

namespace {

battle::MP2C_SyncMapServer Push(const std::vector<int>& botSeats) {
  battle::MP2C_SyncMapServer push;
  push.set_mapadress("127.0.0.1:4003");
  push.set_realmid(1592590337);
  for (int seat : botSeats) {
    battle::GamerInfo* g = push.add_bots();
    g->set_accountid(900000010 + seat);
    g->set_idinroom(seat);
    g->set_isbot(1);
    g->set_color(seat + 5);
    g->mutable_bundle()->set_name("Bot " + std::to_string(seat));
  }
  return push;
}

TEST(MatchEntry, TheClientTakesTheFirstSeatNoBotHolds) {
  const struct {
    std::vector<int> bots;
    int seat;  // 0: no room
  } cases[] = {
      {{2, 3, 4}, 1}, {{}, 1}, {{1, 2}, 3}, {{1, 3, 2}, 4}, {{1, 2, 3, 4}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bots));
    RoomFile room;
    const bool made = RoomOfMatchPush(Push(c.bots), 10001, 4, room);
    ASSERT_EQ(made, c.seat != 0);
    if (!made) continue;
    ASSERT_EQ(room.players.size(), 1u);
    EXPECT_EQ(room.players[0].seat, c.seat);
    EXPECT_EQ(room.players[0].account, 10001);
    EXPECT_EQ(room.players[0].ticket, 1592590337);
    EXPECT_EQ(room.relay, "127.0.0.1:4003");
    ASSERT_EQ(room.bots.size(), c.bots.size());
    for (size_t i = 0; i < c.bots.size(); ++i) {
      EXPECT_EQ(room.bots[i].seat, c.bots[i]);
      EXPECT_EQ(room.bots[i].account, 900000010 + c.bots[i]);
      EXPECT_EQ(room.bots[i].name, "Bot " + std::to_string(c.bots[i]));
      EXPECT_EQ(room.bots[i].color, c.bots[i] + 5);
    }
  }
}

// Two players matched into one room both find seat 1 free in the match push; the relay seats
// them apart, and each takes the seat its first-enter push names.
TEST(MatchEntry, TheRelaysEntryGivesTheOwnSeat) {
  struct Gamer {
    int64_t account;
    int seat;
    bool bot;
  };
  const struct {
    const char* name;
    std::vector<Gamer> gamers;
    bool seated;
    int seat;  // the room's own seat afterwards
  } cases[] = {
      {"alone", {{10001, 1, false}, {900000013, 3, true}, {900000014, 4, true}}, true, 1},
      {"second of two", {{20002, 1, false}, {900000013, 3, true}, {10001, 2, false}, {900000014, 4, true}}, true, 2},
      {"not named", {{20002, 1, false}, {900000013, 3, true}}, false, 1},
      {"empty", {}, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RoomFile room;
    ASSERT_TRUE(RoomOfMatchPush(Push({3, 4}), 10001, 4, room));
    ASSERT_EQ(room.players[0].seat, 1);
    battle::MP2C_FirstEnterMap entry;
    entry.set_roomid(77);
    for (const Gamer& g : c.gamers) {
      battle::GamerInfo* info = entry.add_gamers();
      info->set_accountid(g.account);
      info->set_idinroom(g.seat);
      info->set_isbot(g.bot ? 1 : 0);
    }
    EXPECT_EQ(SeatOfEntry(entry, 10001), c.seated ? c.seat : 0);
    EXPECT_EQ(SeatByEntry(entry, 10001, room), c.seated);
    ASSERT_EQ(room.players.size(), 1u);
    EXPECT_EQ(room.players[0].seat, c.seat);
    EXPECT_EQ(room.players[0].account, 10001);
    EXPECT_EQ(room.players[0].ticket, 1592590337);
    EXPECT_EQ(room.room, c.seated ? 77 : 0);
    EXPECT_EQ(room.bots.size(), 2u);
  }
}

}  // namespace
