// The --room file: the room the local peers made, as their "room" command answers it; every other
// text is refused with the member at fault.
#include <gtest/gtest.h>

#include <fstream>

#include "apps/client/room_file.h"
#include "tests/support/temp_dir.h"

namespace {

// Room texts are parsed by ParseRoomFile, straight from memory or by way of ReadRoomFile, and
// either a filled RoomFile or an error text comes back. This answer is the valid sample: it is
// parsed directly in the first test and written to disk in the last. The refusal table between
// them breaks one rule after another and looks for the matching reason. The error must say which
// member or which entry is at fault.
constexpr const char* kAnswer =
    R"({"relay":"127.0.0.1:4003","room":1,"players":[{"account":10001,"seat":1,"ticket":1592590337}],)"
    R"("bots":[{"account":900000012,"seat":2,"name":"Bot 2","color":2},)"
    R"({"account":900000013,"seat":3,"name":"Bot 3","color":3},{"account":900000014,"seat":4,"name":"Bot 4","color":4}]})";

TEST(RoomFile, ReadsThePeersAnswer) {
  RoomFile room;
  std::string error;
  ASSERT_TRUE(ParseRoomFile(kAnswer, room, error)) << error;
  EXPECT_EQ(room.relay, "127.0.0.1:4003");
  EXPECT_EQ(room.room, 1);
  ASSERT_EQ(room.players.size(), 1u);
  EXPECT_EQ(room.players[0].account, 10001);
  EXPECT_EQ(room.players[0].seat, 1);
  EXPECT_EQ(room.players[0].ticket, 1592590337);
  ASSERT_EQ(room.bots.size(), 3u);
  // The one player holds seat 1, so the bots start at seat 2: i = 0 expects seat 2, account
  // 900000012, "Bot 2" and colour 2.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(room.bots[size_t(i)].seat, i + 2);
    EXPECT_EQ(room.bots[size_t(i)].account, 900000012 + i);
    EXPECT_EQ(room.bots[size_t(i)].name, "Bot " + std::to_string(i + 2));
    EXPECT_EQ(room.bots[size_t(i)].color, i + 2);
  }
  // No bots, extra keys: still a room.
  ASSERT_TRUE(ParseRoomFile(
      R"({"relay":"r:1","room":0,"players":[{"account":1,"seat":4,"ticket":0,"x":1}],"bots":[],"y":2})", room, error))
      << error;
  // The same RoomFile is parsed into twice, so the three bots of the first answer must be gone,
  // not added to.
  EXPECT_EQ(room.players[0].seat, 4);
  EXPECT_TRUE(room.bots.empty());
}

TEST(RoomFile, RefusesWhatIsNoRoomAndSaysWhy) {
  // Wraps raw JSON for the two lists in an otherwise valid room, so that the fault lies in the
  // lists alone.
  const auto with = [](const std::string& players, const std::string& bots = "[]") {
    return R"({"relay":"127.0.0.1:1","room":1,"players":)" + players + R"(,"bots":)" + bots + "}";
  };
  // A valid player in seat 1, so that the entry after it or the bot list is what gets refused.
  const std::string me = R"({"account":1,"seat":1,"ticket":5})";
  // Each text is paired with a part of the expected error. Some texts have two faults: a bad relay
  // beside an empty player list must be reported as the relay. Entries are counted from 1, and
  // seats are unique across both lists, so a bot cannot share a player's seat. Seats 0 and 256 lie
  // just outside 1 to 255, and 18446744073709551615 is the largest unsigned 64-bit value, too big
  // for a signed one.
  const std::pair<std::string, std::string> cases[] = {
      {"{", "syntax"},
      {"[]", "not a JSON object"},
      {R"({"room":1,"players":[],"bots":[]})", "has no \"relay\""},
      {R"({"relay":7,"room":1,"players":[],"bots":[]})", "\"relay\" is not a text"},
      {R"({"relay":"","room":1,"players":[],"bots":[]})", "\"relay\" is empty"},
      {R"({"relay":"r:1","room":1.5,"players":[],"bots":[]})", "\"room\" is not a whole number"},
      {R"({"relay":"r:1","room":-1,"players":[],"bots":[]})", "\"room\" is not a whole number"},
      {R"({"relay":"r:1","room":1,"players":{},"bots":[]})", "\"players\" is not a list"},
      {R"({"relay":"r:1","room":1,"players":[{"account":1,"seat":1,"ticket":5}]})", "has no \"bots\""},
      {with("[]"), "the room has no player"},
      {with("[3]"), "player 1 is not a JSON object"},
      {with(R"([{"seat":1,"ticket":5}])"), "player 1 has no \"account\""},
      {with(R"([{"account":18446744073709551615,"seat":1,"ticket":5}])"), "player 1 \"account\" is not a whole number"},
      {with(R"([{"account":1,"seat":0,"ticket":5}])"), "player 1 \"seat\" is not a whole number from 1 to 255"},
      {with(R"([{"account":1,"seat":256,"ticket":5}])"), "\"seat\" is not a whole number from 1 to 255"},
      {with(R"([{"account":1,"seat":1,"ticket":"5"}])"), "player 1 \"ticket\" is not a whole number"},
      {with("[" + me + "," + R"({"account":2,"seat":1,"ticket":6}])"), "player 2 takes seat 1, which is taken"},
      {with("[" + me + "]", R"([{"account":9,"seat":1,"name":"B","color":1}])"), "bot 1 takes seat 1, which is taken"},
      {with("[" + me + "]", R"([{"account":9,"seat":2,"color":1}])"), "bot 1 has no \"name\""},
      {with("[" + me + "]", R"([{"account":9,"seat":2,"name":"B","color":256}])"), "bot 1 \"color\" is not a whole"},
      {with("[" + me + "]", R"([{"account":0,"seat":2,"name":"B","color":1}])"), "bot 1 \"account\" is not a whole"},
      {with("[" + me + "]", R"({"seat":2})"), "\"bots\" is not a list"},
  };
  for (const auto& [text, why] : cases) {
    SCOPED_TRACE(text);
    RoomFile room;
    // Without an old value here, the emptiness check below would also pass for a parser that never
    // touched the room.
    room.relay = "left over";
    std::string error;
    EXPECT_FALSE(ParseRoomFile(text, room, error));
    EXPECT_NE(error.find(why), std::string::npos) << error;
    EXPECT_TRUE(room.relay.empty()) << "a refused text leaves nothing half-read";
  }
}

TEST(RoomFile, AFileThatCannotBeReadIsNamed) {
  const testsupport::TempDir dir("room_file");
  RoomFile room;
  std::string error;
  EXPECT_FALSE(ReadRoomFile((dir / "missing.json").string(), room, error));
  EXPECT_NE(error.find("cannot read " + (dir / "missing.json").string()), std::string::npos) << error;
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is read back.
  std::ofstream(dir / "room.json") << "[1]";
  EXPECT_FALSE(ReadRoomFile((dir / "room.json").string(), room, error));
  // Compared whole: the path, a colon, then the same reason the parser gives for a text that is a
  // list.
  EXPECT_EQ(error, (dir / "room.json").string() + ": not a JSON object");
  std::ofstream(dir / "good.json") << kAnswer;
  EXPECT_TRUE(ReadRoomFile((dir / "good.json").string(), room, error)) << error;
  EXPECT_EQ(room.bots.size(), 3u);
}

}  // namespace
