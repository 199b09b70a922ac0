/*
 * Checks the PrefsFile byte format from both sides: maps are encoded and decoded back, and files
 * assembled by hand with RawFile are compared with the encoder's output or fed to the decoder. A
 * file is a magic, a version, an entry count, the entries and a CRC-32 of everything before it. A
 * refused file must leave the output map empty and, where the caller passes a string, give a
 * reason.
 */
#include "runtime/prefs/prefs_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string_view>

namespace rt {
namespace {

using namespace std::string_literals;

std::vector<uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

// Builds raw files by hand so each rejection case is reached with a valid checksum,
// i.e. the structural check is what refuses it.
struct RawFile {
  // The content without its checksum; a test that uses it directly gets an unsealed file.
  std::vector<uint8_t> b;
  RawFile& Raw(std::string_view s) {
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  RawFile& U8(uint8_t v) {
    b.push_back(v);
    return *this;
  }
  // Low byte first whatever the host's byte order: 0x01020304 is stored as 04 03 02 01.
  RawFile& U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  // The count is written as given and not compared with the entries that follow, so a test can
  // make it lie.
  RawFile& Header(uint32_t count) { return Raw("RTPF").U32(1).U32(count); }
  // Type tag, key length, key, value: 1 + 4 + 1 + 4 = 10 bytes for the key "a".
  RawFile& IntEntry(std::string_view key, uint32_t v) { return U8(1).U32(key.size()).Raw(key).U32(v); }
  // Appends the checksum to a copy, so b stays unsealed. It relies on PrefsFile::Crc32 itself,
  // which the zlib check value test pins down independently.
  std::vector<uint8_t> Sealed() const {
    auto out = b;
    uint32_t crc = PrefsFile::Crc32(out.data(), out.size());
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(crc >> (8 * i)));
    return out;
  }
};

// Keys and values at the edges of what the format must carry: an empty key, embedded and trailing
// NULs, bytes that aren't UTF-8, and a string of 300 characters, whose length needs more than one
// byte.
PrefsMap Awkward() {
  return {
      {""s, PrefValue(int32_t{7})},
      {"nul\0key"s, PrefValue("v\0al\0"s)},
      {"min"s, PrefValue(std::numeric_limits<int32_t>::min())},
      {"max"s, PrefValue(std::numeric_limits<int32_t>::max())},
      {"neg0"s, PrefValue(-0.0f)},
      {"nan"s, PrefValue(std::numeric_limits<float>::quiet_NaN())},
      {"inf"s, PrefValue(-std::numeric_limits<float>::infinity())},
      {"\xc3\xa9t\xc3\xa9 \xf0\x9f\x8e\xae"s, PrefValue(""s)},
      {"not utf8 \xff\xfe"s, PrefValue(std::string(300, 'x'))},
  };
}

TEST(PrefsFileCrc, MatchesZlibCheckValue) {
  const auto data = Bytes("123456789");
  EXPECT_EQ(PrefsFile::Crc32(data.data(), data.size()), 0xCBF43926u);
  // Continuing a running checksum gives the same result as one pass.
  uint32_t head = PrefsFile::Crc32(data.data(), 4);
  EXPECT_EQ(PrefsFile::Crc32(data.data() + 4, 5, head), 0xCBF43926u);
}

TEST(PrefsFileCodec, RoundTripsAwkwardKeysAndValues) {
  const PrefsMap in = Awkward();
  const auto bytes = PrefsFile::Encode(in);
  PrefsMap out;
  std::string err;
  ASSERT_TRUE(PrefsFile::Decode(bytes.data(), bytes.size(), out, &err)) << err;
  EXPECT_TRUE(PrefsFile::SameContents(in, out));
  // Checked directly too, as == can't tell -0.0f from 0.0f and finds a NaN unequal to itself.
  EXPECT_TRUE(std::signbit(std::get<float>(out.at("neg0"))));
  EXPECT_TRUE(std::isnan(std::get<float>(out.at("nan"))));
  EXPECT_EQ(std::get<std::string>(out.at("nul\0key"s)), "v\0al\0"s);

  // The fuzzing mode skips only the checksum.
  auto badCrc = bytes;
  // The checksum comes last, so this damages it and leaves the entries intact. The refused decode
  // empties out, so the match below comes from the decode that ignores the checksum.
  badCrc.back() ^= 0xFF;
  EXPECT_FALSE(PrefsFile::Decode(badCrc.data(), badCrc.size(), out, nullptr));
  ASSERT_TRUE(PrefsFile::Decode(badCrc.data(), badCrc.size(), out, nullptr, PrefsFile::Checksum::Ignore));
  EXPECT_TRUE(PrefsFile::SameContents(in, out));
}

TEST(PrefsFileCodec, LayoutIsLittleEndianWithTrailingChecksum) {
  const auto bytes = PrefsFile::Encode({{"k", PrefValue(int32_t{0x01020304})}});
  const auto expected = RawFile().Header(1).IntEntry("k", 0x01020304).Sealed();
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(PrefsFile::Encode({}), RawFile().Header(0).Sealed());
}

TEST(PrefsFileCodec, EveryTruncationAndByteFlipIsRejected) {
  const auto bytes = PrefsFile::Encode(Awkward());
  for (size_t n = 0; n < bytes.size(); ++n) {
    PrefsMap out;
    std::string err;
    EXPECT_FALSE(PrefsFile::Decode(bytes.data(), n, out, &err)) << "length " << n;
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(err.empty());
  }
  for (size_t i = 0; i < bytes.size(); ++i) {
    auto damaged = bytes;
    // XOR with a nonzero value changes every byte it is applied to, and a CRC-32 detects any
    // change confined to one byte.
    damaged[i] ^= 0x5A;
    PrefsMap out;
    EXPECT_FALSE(PrefsFile::Decode(damaged.data(), damaged.size(), out, nullptr)) << "offset " << i;
    EXPECT_TRUE(out.empty());
  }
}

TEST(PrefsFileCodec, RejectsMalformedContentEvenWithValidChecksum) {
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
  };
  // Several cases would pass if the decoder read into the checksum: "string runs past end" claims
  // 5 bytes where 4 are left, and "value cut short" has 2 of its 4. Lengths such as 0xFFFFFFF0
  // would wrap if added to an offset in 32 bits. "count below entries present" leaves 10 bytes
  // unread, which must be refused as well.
  const Case cases[] = {
      {"bad magic", RawFile().Raw("XTPF").U32(1).U32(0).Sealed()},
      {"future version", RawFile().Raw("RTPF").U32(2).U32(0).Sealed()},
      {"huge entry count", RawFile().Header(0xFFFFFFFFu).IntEntry("a", 1).Sealed()},
      {"count above entries present", RawFile().Header(2).IntEntry("a", 1).Sealed()},
      {"count below entries present", RawFile().Header(0).IntEntry("a", 1).Sealed()},
      {"unknown type tag", RawFile().Header(1).U8(9).U32(1).Raw("a").U32(0).Sealed()},
      {"type tag zero", RawFile().Header(1).U8(0).U32(1).Raw("a").U32(0).Sealed()},
      {"huge key length", RawFile().Header(1).U8(1).U32(0xFFFFFFF0u).Raw("a").U32(0).Sealed()},
      {"huge string length", RawFile().Header(1).U8(3).U32(1).Raw("a").U32(0xFFFFFFF0u).Raw("xyzw").Sealed()},
      {"string runs past end", RawFile().Header(1).U8(3).U32(1).Raw("a").U32(5).Raw("xyzw").Sealed()},
      {"value cut short", RawFile().Header(1).U8(2).U32(1).Raw("a").Raw("\x01\x02").Sealed()},
      {"duplicate key", RawFile().Header(2).IntEntry("a", 1).IntEntry("a", 2).Sealed()},
      {"header only, no checksum", RawFile().Header(0).b},
  };
  for (const auto& c : cases) {
    // Starts with an old entry, so that the empty map below proves a failed decode clears it.
    PrefsMap out{{"stale", PrefValue(int32_t{1})}};
    std::string err;
    EXPECT_FALSE(PrefsFile::Decode(c.file.data(), c.file.size(), out, &err)) << c.name;
    EXPECT_TRUE(out.empty()) << c.name;
    EXPECT_FALSE(err.empty()) << c.name;
  }
}

TEST(PrefsFileCodec, AcceptsHandWrittenUnsortedEntries) {
  // Entry order is not part of the format. 0xFFFFFFFF comes back as the signed value -1.
  const auto file = RawFile().Header(2).IntEntry("b", 2).IntEntry("a", 0xFFFFFFFFu).Sealed();
  PrefsMap out;
  ASSERT_TRUE(PrefsFile::Decode(file.data(), file.size(), out, nullptr));
  EXPECT_EQ(std::get<int32_t>(out.at("a")), -1);
  EXPECT_EQ(std::get<int32_t>(out.at("b")), 2);
}

// Comparing with == would get both ends of this test wrong: it calls 0.0f and -0.0f equal and a
// NaN different from itself. The middle case has equal numbers but different types.
TEST(PrefsFileCodec, SameContentsComparesFloatBits) {
  EXPECT_FALSE(PrefsFile::SameContents({{"f", PrefValue(0.0f)}}, {{"f", PrefValue(-0.0f)}}));
  EXPECT_FALSE(PrefsFile::SameContents({{"f", PrefValue(1.0f)}}, {{"f", PrefValue(int32_t{1})}}));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(PrefsFile::SameContents({{"f", PrefValue(nan)}}, {{"f", PrefValue(nan)}}));
}

}  // namespace
}  // namespace rt
