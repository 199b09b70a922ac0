// The per-character statistics record: its 40 bytes both ways, records for someone else, and
// records cut short by the wire.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "characters/combat/player_info.h"
#include "net/battle/msg_stream.h"
#include "runtime/engine/rt_engine.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Hex(const std::string& text) {
  Bytes out;
  // Each step takes two digits and skips the separator after them. The bound i + 1 lets the last
  // pair stand without a trailing blank, so the 119 characters of kRecord give 40 bytes.
  for (size_t i = 0; i + 1 < text.size(); i += 3) out.push_back(uint8_t(std::stoi(text.substr(i, 2), nullptr, 16)));
  return out;
}

// luuid 0x0102030405060708, kills 3, kills without dying 2, streak 1, score -5, crowns in a row 4,
// last kill at 1766745600, crowns 7.
const char* kRecord =
    "08 07 06 05 04 03 02 01 03 00 00 00 02 00 00 00 01 00 00 00 FB FF FF FF 04 00 00 00 "
    "00 66 4E 69 00 00 00 00 07 00 00 00";

class StatisticsRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Engine state is global, so it is cleared before Init and again in TearDown; otherwise
    // objects of one test would reach the next.
    rt::Statics::ResetAll();
    rt::Engine::Init();
    info = rt::GameObject::Create("Fighter")->AddComponent<PlayerInfo>();
    // This is the id kRecord begins with. ReadStatistics applies a record only to the character
    // whose id matches.
    info->SetLuuid(0x0102030405060708);
  }
  void TearDown() override { rt::Statics::ResetAll(); }

  void Fill(PlayerInfo& p) {
    p.kill_num = 3;
    p.kill_num_not_die = 2;
    p.continue_kill_num = 1;
    p.score = -5;
    p.king_ids_num = 4;
    p.last_kill_timestamp = 1766745600;
    p.king_ids_num_total = 7;
  }
  // A received statistics-style message: its header, then `body`.
  static std::shared_ptr<MsgStream> Received(const Bytes& body) {
    // The header is two bytes, so the record starts at offset 2, the read position a parsed
    // message has before its body is read.
    Bytes all = {1, uint8_t(MsgType::GAME_STATISTICS_SYNC)};
    all.insert(all.end(), body.begin(), body.end());
    return MsgStream::Parse(all.data(), int(all.size()));
  }
  static void ExpectCounters(const PlayerInfo& p, int kills, int notDie, int streak, int score, int crowns,
                             int64_t last, int total) {
    EXPECT_EQ(p.kill_num, kills);
    EXPECT_EQ(p.kill_num_not_die, notDie);
    EXPECT_EQ(p.continue_kill_num, streak);
    EXPECT_EQ(p.score, score);
    EXPECT_EQ(p.king_ids_num, crowns);
    EXPECT_EQ(p.last_kill_timestamp, last);
    EXPECT_EQ(p.king_ids_num_total, total);
  }

  PlayerInfo* info = nullptr;
};

TEST_F(StatisticsRecordTest, TheRecordIsItsFortyBytesBothWays) {
  Fill(*info);
  auto m = MsgStream::Create(MsgType::GAME_STATISTICS_SYNC, CustomMsgType::none);
  info->WriteStatistics(*m);
  ASSERT_EQ(m->length(), 2 + PlayerInfo::STATISTICS_PACK_TOTAL_SIZE);
  // Integers are stored lowest byte first: the score -5 is FB FF FF FF, and the kill time
  // 1766745600, which is 0x694E6600, begins 00 66 4E 69.
  EXPECT_EQ(Bytes(m->data() + 2, m->data() + m->length()), Hex(kRecord));

  // A new character starts with zero counters, so the values checked below can only come from the
  // record.
  PlayerInfo* other = rt::GameObject::Create("Other")->AddComponent<PlayerInfo>();
  other->SetLuuid(0x0102030405060708);
  auto r = Received(Hex(kRecord));
  other->ReadStatistics(*r);
  ExpectCounters(*other, 3, 2, 1, -5, 4, 1766745600, 7);
  EXPECT_EQ(r->stream->Remaining(), 0);
}

TEST_F(StatisticsRecordTest, ARecordForAnotherPlayerIsSkippedWhole) {
  Fill(*info);
  Bytes body = Hex(kRecord);
  body[0] = 0x09;  // another luuid, e.g. a seat taken over
  // One byte after the record shows where reading stops: skipping too little or too much would
  // return something else.
  body.push_back(0x2A);
  auto r = Received(body);
  PlayerInfo* p = rt::GameObject::Create("Late")->AddComponent<PlayerInfo>();
  p->SetLuuid(0x0102030405060708);
  p->ReadStatistics(*r);
  ExpectCounters(*p, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(r->Byte(), 0x2A);  // the next field follows the skipped record
}

TEST_F(StatisticsRecordTest, ARecordCutShortChangesNothing) {
  Fill(*info);
  // The cuts leave nothing, the id alone, the id with one counter, and a record one byte short of
  // its 40.
  for (size_t keep : {size_t(0), size_t(8), size_t(12), size_t(39)}) {
    SCOPED_TRACE(keep);
    Bytes body = Hex(kRecord);
    body.resize(keep);
    auto r = Received(body);
    info->ReadStatistics(*r);
    ExpectCounters(*info, 3, 2, 1, -5, 4, 1766745600, 7);
    // The position stays just behind the header, so not even the id of a short record is consumed.
    EXPECT_EQ(r->stream->read_pos, 2);
  }
}

}  // namespace
