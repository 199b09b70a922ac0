/*
 * Checks the on-disk layout of PlayerLocalKV and how it behaves when writes are refused, cut short
 * or made to a damaged file. A namespace is one file: a 1024-byte head of 5-byte records, each a
 * type byte and a little-endian offset, followed by the values in slot order. The tests write
 * through the static setters, then compare the raw bytes on disk with what the getters return.
 * Some tests go the other way and plant edited bytes before calling the store. Error lines gather
 * in the fixture's list, so a test that provokes them takes them out before it checks for the next
 * ones.
 */
#include <gmock/gmock.h>

#include <cstring>

#include "foundation/storage/fixed_byte_file_stream.h"
#include "foundation/storage/player_local_kv.h"
#include "tests/foundation/storage/storage_fixture.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {
using namespace storagetest;

class PlayerLocalKVTest : public StorageTest {
 protected:
  // Spells the path out by hand instead of asking the store, so a change of folder layout shows up
  // as a failure here.
  fs::path File(const std::string& ns) { return data / "LocalCache" / "Chunk" / ns; }
  std::string Bytes(const std::string& ns) { return Read(File(ns)); }
  // Stops at the end of the string, so data that is too short gives a shorter text and a failed
  // comparison instead of a read outside it. The cast to uint8_t matters: a negative char would be
  // widened with its sign and print as ff digits.
  static std::string Hex(const std::string& s, size_t from, size_t n) {
    std::string out;
    // Room for two digits, the space and the closing zero.
    char buf[4];
    for (size_t i = from; i < from + n && i < s.size(); ++i) {
      std::snprintf(buf, sizeof buf, "%02x ", uint8_t(s[i]));
      out += buf;
    }
    if (!out.empty()) out.pop_back();
    return out;
  }
  // Covers from up to but not including to, with no bounds check. Callers assert the file size
  // first.
  static bool AllZero(const std::string& s, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i)
      if (s[i] != 0) return false;
    return true;
  }
};

TEST_F(PlayerLocalKVTest, SlotsLandByteForByteWhereTheFormatPutsThem) {
  // The first write already lays down the whole head: 1024 bytes plus 4 for the int. The record
  // reads type 02, then offset 00 04 00 00, which is 0x400 = 1024.
  PlayerLocalKV::SetInt("ns", 0, 7);
  std::string b = Bytes("ns");
  ASSERT_EQ(b.size(), 1028u);
  EXPECT_EQ(Hex(b, 0, 5), "02 00 04 00 00");
  EXPECT_TRUE(AllZero(b, 5, 1024));
  EXPECT_EQ(Hex(b, 1024, 4), "07 00 00 00");

  PlayerLocalKV::SetBool("ns", 1, true);
  b = Bytes("ns");
  ASSERT_EQ(b.size(), 1029u);
  // Record 1 starts at byte 5. Its offset 0x404 = 1028 is where the 4-byte int ended, and a bool
  // takes a single byte.
  EXPECT_EQ(Hex(b, 5, 5), "01 04 04 00 00");
  EXPECT_EQ(Hex(b, 1028, 1), "01");

  PlayerLocalKV::SetString("ns", 2, "abc");
  b = Bytes("ns");
  // A string reserves a full 1024-byte block whatever its length: 1029 + 1024 = 2053. The unused
  // rest is zero.
  ASSERT_EQ(b.size(), 2053u);
  EXPECT_EQ(Hex(b, 10, 5), "04 05 04 00 00");
  EXPECT_EQ(Hex(b, 1029, 3), "61 62 63");
  EXPECT_TRUE(AllZero(b, 1032, 2053));
  EXPECT_EQ(PlayerLocalKV::GetString("ns", 2), "abc");

  PlayerLocalKV::SetFloat("ns", 3, 1.5f);
  b = Bytes("ns");
  ASSERT_EQ(b.size(), 2057u);
  EXPECT_EQ(Hex(b, 15, 5), "03 05 08 00 00");  // 2053
  EXPECT_EQ(Hex(b, 2053, 4), "00 00 c0 3f");

  EXPECT_EQ(PlayerLocalKV::GetInt("ns", 0), 7);
  EXPECT_TRUE(PlayerLocalKV::GetBool("ns", 1));
  EXPECT_FLOAT_EQ(PlayerLocalKV::GetFloat("ns", 3), 1.5f);
  // Rewriting a slot with its own type replaces the value in place.
  PlayerLocalKV::SetInt("ns", 0, -2);
  EXPECT_EQ(PlayerLocalKV::GetInt("ns", 0), -2);
  EXPECT_EQ(Bytes("ns").size(), 2057u);
  // The longer text stays inside the block reserved for slot 2, so the float stored behind it at
  // 2053 does not move.
  PlayerLocalKV::SetString("ns", 2, "longer text");
  EXPECT_EQ(PlayerLocalKV::GetString("ns", 2), "longer text");
  EXPECT_FLOAT_EQ(PlayerLocalKV::GetFloat("ns", 3), 1.5f);
  EXPECT_TRUE(errors.empty());
}

TEST_F(PlayerLocalKVTest, RefusedWritesLogTheirLineAndLeaveTheFileAsItWas) {
  PlayerLocalKV::SetInt("ns", 0, 7);
  const std::string before = Bytes("ns");
  struct Case {
    std::function<void()> write;
    std::string message;
  };
  // The head holds 1024 / 5 = 204 whole records, so keys run from 0 to 203 and 204 is the first
  // one refused.
  const std::vector<Case> cases = {
      {[] { PlayerLocalKV::SetFloat("ns", 0, 1.5f); },
       "chunk [ns] key=0 current write type is not match last write type"},
      {[] { PlayerLocalKV::SetInt("ns", 204, 5); }, "chunk [ns] write local key=204 is out of range "},
      {[] { PlayerLocalKV::SetInt("ns", -1, 5); }, "chunk [ns] write local key=-1 is out of range "},
      // Slot 1 is empty, so slot 2 has no place yet.
      {[] { PlayerLocalKV::SetInt("ns", 2, 5); }, "chunk [ns] key=2 not written: key=1 has no value yet"},
  };
  for (const Case& c : cases) {
    c.write();
    EXPECT_THAT(TakeErrors(), ElementsAre(c.message));
    EXPECT_EQ(Bytes("ns"), before) << c.message;
  }
  // In a namespace that has no file yet, skipping slot 0 gives the type message rather than the
  // one about the missing value, and an empty file is left behind.
  PlayerLocalKV::SetInt("fresh", 1, 5);
  EXPECT_THAT(TakeErrors(), ElementsAre("chunk [fresh] key=1 current write type is not match last write type"));
  EXPECT_TRUE(fs::exists(File("fresh")));
  EXPECT_EQ(fs::file_size(File("fresh")), 0u);
  EXPECT_EQ(PlayerLocalKV::GetInt("fresh", 1), 0);
}

TEST_F(PlayerLocalKVTest, ATooLongStringWritesItsRecordButNoBlock) {
  PlayerLocalKV::SetString("s", 0, "kept");
  // Overwriting an existing slot with a text that is one byte too long leaves the old value
  // readable.
  PlayerLocalKV::SetString("s", 0, std::string(1025, 'x'));
  EXPECT_THAT(TakeErrors(), ElementsAre("string buffer length is more then io buffer length. max length = 1024"));
  EXPECT_EQ(PlayerLocalKV::GetString("s", 0), "kept");
  PlayerLocalKV::SetString("s", 1, std::string(1025, 'y'));
  // Slot 0 ends at 1024 + 1024 = 2048, and the new record points there (0x800) although no block
  // follows. A read finds the offset at the end of the file and gives the empty string.
  EXPECT_EQ(Bytes("s").size(), 2048u);  // record of slot 1 only
  EXPECT_EQ(Hex(Bytes("s"), 5, 5), "04 00 08 00 00");
  EXPECT_EQ(PlayerLocalKV::GetString("s", 1), "");
  // Exactly 1024 bytes fill the block with no room for a closing zero, so a read must not depend
  // on finding one.
  PlayerLocalKV::SetString("s", 1, std::string(1024, 'z'));
  EXPECT_EQ(PlayerLocalKV::GetString("s", 1), std::string(1024, 'z'));
}

TEST_F(PlayerLocalKVTest, ReadsGiveTheDefaultForOtherTypesMissingFilesAndShortFiles) {
  PlayerLocalKV::SetBool("r", 0, true);
  PlayerLocalKV::SetString("r", 1, "abc");
  EXPECT_EQ(PlayerLocalKV::GetInt("r", 0), 0);
  EXPECT_EQ(PlayerLocalKV::GetString("r", 0), "");
  EXPECT_FALSE(PlayerLocalKV::GetBool("missing", 0));
  EXPECT_EQ(PlayerLocalKV::GetInt("r", 204), 0);
  EXPECT_EQ(PlayerLocalKV::GetInt("r", -3), 0);
  // The bool sits at byte 1024 and survives the cut; the string would start at 1025.
  fs::resize_file(File("r"), 1025);  // the string block now lies past the end
  EXPECT_EQ(PlayerLocalKV::GetString("r", 1), "");
  EXPECT_TRUE(PlayerLocalKV::GetBool("r", 0));
  fs::resize_file(File("r"), 3);  // the records themselves are cut
  EXPECT_FALSE(PlayerLocalKV::GetBool("r", 0));
  EXPECT_TRUE(errors.empty());
}

// Every state a write can leave behind when the process dies during it: the file cut at each byte
// of what the write added, and the value in place without its record.
TEST_F(PlayerLocalKVTest, AWriteCutShortAtAnyByteLeavesEveryEarlierSlotReadable) {
  PlayerLocalKV::SetInt("t", 0, 41);
  PlayerLocalKV::SetString("t", 1, "first");
  PlayerLocalKV::SetBool("t", 2, true);
  PlayerLocalKV::SetFloat("t", 3, -0.25f);
  auto checkEarlier = [](const std::string& when) {
    EXPECT_EQ(PlayerLocalKV::GetInt("t", 0), 41) << when;
    EXPECT_EQ(PlayerLocalKV::GetString("t", 1), "first") << when;
    EXPECT_TRUE(PlayerLocalKV::GetBool("t", 2)) << when;
    EXPECT_FLOAT_EQ(PlayerLocalKV::GetFloat("t", 3), -0.25f) << when;
  };
  const std::string before = Bytes("t");

  // Each write under test: how to write a text's value, and the value read back now.
  struct Write {
    int slot;
    std::function<void(const std::string&)> set;
    std::function<std::string()> get;
  };
  // Turns a text into a repeatable int, so both writers can be driven by the same words.
  auto asInt = [](const std::string& text) { return int32_t(std::hash<std::string>{}(text)); };
  const std::vector<Write> writes = {
      {4, [&](const std::string& text) { PlayerLocalKV::SetInt("t", 4, asInt(text)); },
       [&] {
         int32_t v = PlayerLocalKV::GetInt("t", 4);
         // A half-written int must read as 0, which maps to the empty text. Any other wrong value
         // becomes a decimal number, which is no prefix of "second" and fails the check below.
         return v == asInt("second") ? std::string("second") : v == 0 ? std::string() : std::to_string(v);
       }},
      {4, [](const std::string& text) { PlayerLocalKV::SetString("t", 4, text); },
       [] { return PlayerLocalKV::GetString("t", 4); }},
  };
  for (const Write& w : writes) {
    // Puts slot 4 back to empty, so the string writer is not refused for a type left by the int
    // writer.
    WriteFile(File("t"), before);
    w.set("second");
    const std::string after = Bytes("t");
    ASSERT_GT(after.size(), before.size());
    std::vector<std::string> states;
    // The first state has the new record but none of its value; the last is the complete file. An
    // int gives 5 cuts, a string block 1025.
    for (size_t cut = before.size(); cut <= after.size(); ++cut) states.push_back(after.substr(0, cut));
    std::string valueOnly = after;  // the value is in place, its record is not
    // Slot 4 has its record at bytes 20 to 24. Restoring those five makes the slot empty again
    // while its value stays at the end of the file.
    std::memcpy(valueOnly.data() + 5 * w.slot, before.data() + 5 * w.slot, 5);
    states.push_back(valueOnly);
    for (size_t i = 0; i < states.size(); ++i) {
      WriteFile(File("t"), states[i]);
      const std::string when = "cut state " + std::to_string(i);
      checkEarlier(when);
      // Searching only at position 0 makes this a prefix test, and an empty result passes too.
      EXPECT_EQ(std::string("second").rfind(w.get(), 0), 0u) << when << ": not a prefix";
      // The slot can be written again (sampled: each write waits for the disk) and reads whole.
      if (i % 64 == 0 || i + 8 > states.size()) {
        w.set("again");
        // The int reader only recognises the hash of "second", so after "again" it returns a
        // number and the int itself is compared instead.
        if (w.get() != "again") {
          EXPECT_EQ(PlayerLocalKV::GetInt("t", 4), asInt("again")) << when;
        }
        checkEarlier(when);
      }
    }
  }
  // The message is only evaluated on failure, so front() is not called on an empty list.
  EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(PlayerLocalKVTest, DamagedHeadsAreReportedAndNeverWrittenThrough) {
  PlayerLocalKV::SetInt("d", 0, 1);
  PlayerLocalKV::SetInt("d", 1, 2);
  const std::string good = Bytes("d");
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    std::function<void()> write;
  };
  // The good file has slot 0 at 1024 and slot 1 at 1028. Byte 50 is the type of slot 10, bytes 6
  // to 9 are the offset of slot 1, and byte 10 is the type of slot 2. Setting byte 6 to 9 moves
  // slot 1 to 0x409 = 1033, off its place by five bytes.
  const std::vector<Case> cases = {
      {"a later slot before an empty one", [](std::string& b) { b[50] = 2; }, [] { PlayerLocalKV::SetInt("d", 2, 3); }},
      {"a value offset inside the head",
       [](std::string& b) {
         b[6] = 0;
         b[7] = 0;
       },
       [] { PlayerLocalKV::SetInt("d", 2, 3); }},
      {"an unknown type byte", [](std::string& b) { b[10] = 9; }, [] { PlayerLocalKV::SetInt("d", 2, 3); }},
      {"a slot out of place", [](std::string& b) { b[6] = 9; }, [] { PlayerLocalKV::SetInt("d", 1, 3); }},
      {"an offset past the last slot", [](std::string& b) { b[8] = 0x7f; },
       [] { PlayerLocalKV::SetString("d", 2, "x"); }},
  };
  for (const Case& c : cases) {
    std::string bad = good;
    c.damage(bad);
    WriteFile(File("d"), bad);
    c.write();
    auto lines = TakeErrors();
    ASSERT_EQ(lines.size(), 1u) << c.what;
    EXPECT_THAT(lines[0], HasSubstr("the file is damaged")) << c.what;
    EXPECT_EQ(Bytes("d"), bad) << c.what;
  }
  // Reads of a damaged head give defaults without reading outside the file.
  std::string bad = good;
  // Makes the offset 0x7fffffff, the largest int32, where adding the size of the value would
  // overflow 32 bits.
  bad[6] = char(0xff);
  bad[7] = char(0xff);
  bad[8] = char(0xff);
  bad[9] = char(0x7f);
  WriteFile(File("d"), bad);
  EXPECT_EQ(PlayerLocalKV::GetInt("d", 1), 0);
  WriteFile(File("d"), std::string(11 * 1024 * 1024, '\0'));
  PlayerLocalKV::SetInt("d", 0, 1);
  EXPECT_THAT(TakeErrors(), ElementsAre("chunk [d] size is max "));
}

TEST_F(PlayerLocalKVTest, UnsafeNamespacesAreRefusedAndNothingOutsideIsTouched) {
  const fs::path sentinel = base / "sentinel";
  WriteFile(sentinel, "keep me");
  WriteFile(data / "LocalCache" / "sentinel", "keep me too");
  // From the Chunk folder, "../sentinel" would reach the sentinel in LocalCache, and the absolute
  // name the one in base. Set, get and delete must each log exactly one line.
  for (const std::string& ns : UnsafeNames(sentinel)) {
    PlayerLocalKV::SetInt(ns, 0, 5);
    EXPECT_EQ(TakeErrors().size(), 1u) << ns;
    EXPECT_EQ(PlayerLocalKV::GetInt(ns, 0), 0) << ns;
    EXPECT_EQ(TakeErrors().size(), 1u) << ns;
    PlayerLocalKV::Delete(ns);
    EXPECT_EQ(TakeErrors().size(), 1u) << ns;
  }
  EXPECT_EQ(Read(sentinel), "keep me");
  EXPECT_EQ(Read(data / "LocalCache" / "sentinel"), "keep me too");
  // is_empty throws for a missing folder, so this also needs Chunk to exist by now.
  EXPECT_TRUE(fs::is_empty(data / "LocalCache" / "Chunk"));
}

TEST_F(PlayerLocalKVTest, DeleteDeleteAllAndClear) {
  PlayerLocalKV::SetInt("a", 0, 1);
  PlayerLocalKV::SetInt("b", 0, 2);
  PlayerLocalKV::Delete("a");
  EXPECT_FALSE(fs::exists(File("a")));
  EXPECT_EQ(PlayerLocalKV::GetInt("b", 0), 2);
  PlayerLocalKV::DeleteAll();
  EXPECT_FALSE(fs::exists(data / "LocalCache" / "Chunk"));
  PlayerLocalKV::SetInt("b", 0, 3);
  EXPECT_EQ(PlayerLocalKV::GetInt("b", 0), 3);
  EXPECT_EQ(PlayerLocalKV::ns_path(), File("b").string());
  // After Clear a write is dropped and a read gives the default, yet the file stays and still
  // holds the 3 written before.
  PlayerLocalKV::Clear();
  PlayerLocalKV::SetInt("b", 0, 4);
  EXPECT_EQ(PlayerLocalKV::GetInt("b", 0), 0);
  EXPECT_EQ(Hex(Bytes("b"), 1024, 4), "03 00 00 00");
}

TEST_F(PlayerLocalKVTest, FreeSpaceIsTheFileSystemsOwnFigure) {
  const int64_t mib = PlayerLocalKV::GetFreeDiskSpace();
  const int64_t expected = int64_t(fs::space(data).available / 1048576);
  // Other processes can change the free space between the two readings, hence the 64 MiB of slack.
  EXPECT_NEAR(double(mib), double(expected), 64.0);
  EXPECT_EQ(PlayerLocalKV::CheckDiskSpace(), mib * 1048576 > PlayerLocalKV::DISK_SIZE_THRESHOLD);
}

}  // namespace
