/*
 * Pins down the battle message format byte by byte: a message is a header (a marker byte, a type
 * byte and, for custom commands, a custom type byte) followed by a little-endian body. Messages
 * are built for sending, dumped with Written or Body, and compared with literal bytes; in the
 * other direction literal bytes go through Parse and are read back field by field. Reads move one
 * cursor, so they must follow the order of the writes. The later tests cover the limits: short
 * input, oversized text and blocks, buffer growth, and use after disposal.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "foundation/pools/memory_pool.h"
#include "net/battle/msg_stream.h"
#include "tests/runtime/engine/engine_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using ::testing::ElementsAreArray;

// Copies length() bytes and not the whole buffer, which is at least 128 bytes for a stream built
// for sending, so spare capacity never enters a comparison.
Bytes Written(const MsgStream& msg) { return Bytes(msg.data(), msg.data() + msg.length()); }

// Body bytes after the two-byte header of a plain message.
Bytes Body(const std::function<void(MsgStream&)>& write) {
  auto msg = MsgStream::Create(MsgType::MMSTREAM_TEST_MSG, CustomMsgType::none);
  write(*msg);
  Bytes all = Written(*msg);
  return Bytes(all.begin() + 2, all.end());
}

std::shared_ptr<MsgStream> Parse(const Bytes& bytes) { return MsgStream::Create(bytes, int(bytes.size())); }

TEST(MsgStreamTest, HeadersAsWritten) {
  // The custom type is passed but not written: 13 is a plain type, so the header stays at two
  // bytes. Only CUSTOM_CMD, which is 7, puts the custom type in a third byte.
  EXPECT_THAT(Written(*MsgStream::Create(MsgType::PLAYER_TAKE_DAMAGE, CustomMsgType::join_room)),
              ElementsAreArray(Bytes{1, 13}));
  EXPECT_THAT(Written(*MsgStream::Create(MsgType::CUSTOM_CMD, CustomMsgType::join_room)),
              ElementsAreArray(Bytes{1, 7, 5}));
  // A game-logic message nests three levels: 7 for the custom command, 2 for the game-logic root,
  // then its own type as an int16, so 5 becomes 5, 0.
  auto logic = MsgStream::Create(MsgTypeGameLogic::pcik_up_weapon);
  EXPECT_THAT(Written(*logic), ElementsAreArray(Bytes{1, 7, 2, 5, 0}));
  EXPECT_EQ(logic->Type(), MsgType::CUSTOM_CMD);
  EXPECT_EQ(logic->CustomType(), CustomMsgType::_game_logic_root_);
  // Only a parsed custom command is flagged.
  EXPECT_FALSE(logic->IsCustomCmd);
}

TEST(MsgStreamTest, ParsedHeaders) {
  // Parsing consumes the three header bytes, so the first Short() already yields the game-logic
  // type: 4, 0 reads as 4.
  auto gameLogic = Parse({1, 7, 2, 4, 0});
  EXPECT_EQ(gameLogic->Type(), MsgType::CUSTOM_CMD);
  EXPECT_EQ(gameLogic->CustomType(), CustomMsgType::_game_logic_root_);
  EXPECT_TRUE(gameLogic->IsCustomCmd);
  EXPECT_EQ(gameLogic->Short(), 4);

  // The marker is not checked, and a plain message has an empty body whose reads give defaults.
  auto plain = Parse({5, 9});
  EXPECT_EQ(plain->Type(), MsgType::UPDATE_TRANSFORM);
  EXPECT_FALSE(plain->IsCustomCmd);
  EXPECT_EQ(plain->Int(), 0);
  EXPECT_EQ(plain->Long(), 0);
  EXPECT_FALSE(plain->Bool());
  EXPECT_EQ(plain->String(), "");
  EXPECT_EQ(plain->Vector3(), rt::Vector3(0, 0, 0));

  // A custom command cut off before its custom type byte still parses; the type falls back to 0
  // and the flag is set.
  auto bare = Parse({1, 7});
  EXPECT_EQ(int(bare->CustomType()), 0);
  EXPECT_TRUE(bare->IsCustomCmd);
}

struct EncodingCase {
  const char* what;
  std::function<void(MsgStream&)> write;
  Bytes body;
};

TEST(MsgStreamTest, FieldEncodings) {
  // Short floats are hundredths in an int16, cut toward zero: 1.239 gives 123 (0x7B) and -1.239
  // gives -123 (0xFF85). 0.57f is stored slightly under 0.57 and so gives 56, and 400 gives 40000,
  // which wraps to the bytes of 0x9C40. Text carries an int32 count that includes its closing 0
  // byte, so "abc" counts 4.
  const std::vector<EncodingCase> cases = {
      {"byte", [](MsgStream& m) { m.Write(uint8_t(200)); }, {200}},
      {"bool", [](MsgStream& m) { m.Write(true).Write(false); }, {1, 0}},
      {"int16", [](MsgStream& m) { m.Write(int16_t(-2)); }, {0xFE, 0xFF}},
      {"int32", [](MsgStream& m) { m.Write(int32_t(0x01020304)); }, {4, 3, 2, 1}},
      {"int64", [](MsgStream& m) { m.Write(int64_t(-1)); }, Bytes(8, 0xFF)},
      {"float", [](MsgStream& m) { m.Write(1.5f); }, {0, 0, 0xC0, 0x3F}},
      {"double", [](MsgStream& m) { m.Write(2.0); }, {0, 0, 0, 0, 0, 0, 0, 0x40}},
      {"vector drops x", [](MsgStream& m) { m.Write(rt::Vector3(5, 1.5f, -2)); },
       {0, 0, 0xC0, 0x3F, 0, 0, 0, 0xC0}},
      {"short float truncates", [](MsgStream& m) { m.WriteShortFloat(1.239f); }, {0x7B, 0x00}},
      {"negative short float", [](MsgStream& m) { m.WriteShortFloat(-1.239f); }, {0x85, 0xFF}},
      {"0.57 lies below", [](MsgStream& m) { m.WriteShortFloat(0.57f); }, {56, 0}},
      {"400 wraps", [](MsgStream& m) { m.WriteShortFloat(400); }, {0x40, 0x9C}},
      {"NaN", [](MsgStream& m) { m.WriteShortFloat(std::nanf("")); }, {0, 0}},
      {"infinity", [](MsgStream& m) { m.WriteShortFloat(std::numeric_limits<float>::infinity()); }, {0, 0}},
      {"short vector", [](MsgStream& m) { m.WriteShortVector3({9, 1.239f, -1.239f}); }, {0x7B, 0, 0x85, 0xFF}},
      {"text", [](MsgStream& m) { m.Write("abc"); }, {4, 0, 0, 0, 'a', 'b', 'c', 0}},
      {"empty text", [](MsgStream& m) { m.Write(std::string()); }, {1, 0, 0, 0, 0}},
      {"quaternion", [](MsgStream& m) { m.Write(rt::Quaternion(0, 0, 0, 1)); },
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x3F}},
  };
  for (const auto& c : cases) EXPECT_THAT(Body(c.write), ElementsAreArray(c.body)) << c.what;
}

TEST(MsgStreamTest, ReadsBackWhatWasWritten) {
  auto out = MsgStream::Create(MsgType::MMSTREAM_TEST_MSG, CustomMsgType::none);
  // The 1 << 40 does not fit in 32 bits, so a 64-bit field cut short anywhere on the way would
  // show.
  out->Write(int32_t(50)).Write(123.4567f).Write(123456.7890123).Write("héllo").Write(int64_t(1) << 40);
  // The byte 2 is read back as a bool, and the vector's x of 7 is lost on writing, so it returns
  // as 0.
  out->WriteShortFloat(-3.5f).Write(uint8_t(2)).Write(rt::Vector3(7, 1.5f, -2));
  auto in = Parse(Written(*out));
  EXPECT_EQ(in->Int(), 50);
  EXPECT_FLOAT_EQ(in->Float(), 123.4567f);
  EXPECT_DOUBLE_EQ(in->Double(), 123456.7890123);
  // The writer's 0 byte stays as the last character.
  EXPECT_EQ(in->String(), std::string("héllo") + '\0');
  EXPECT_EQ(in->Long(), int64_t(1) << 40);
  EXPECT_FLOAT_EQ(in->ShortFloat(), -3.5f);
  // Only the byte 1 reads as true.
  EXPECT_FALSE(in->Bool());
  EXPECT_EQ(in->Position(), rt::Vector3(0, 1.5f, -2));
  // Everything has been consumed by now, so this read gives the default.
  EXPECT_EQ(in->Byte(), 0);
}

TEST(MsgStreamTest, ShortReadsKeepTheCursor) {
  // The body has three bytes. Int() needs four, so it returns 0 and consumes nothing, which is why
  // Byte() still finds 0xAA and Short() then joins 0xBB and 0xCC, low byte first.
  auto in = Parse({1, 9, 0xAA, 0xBB, 0xCC});
  EXPECT_EQ(in->Int(), 0);
  EXPECT_EQ(in->Byte(), 0xAA);
  in->Skip(5);  // not that many left: stays
  EXPECT_EQ(in->Short(), int16_t(0xCCBB));
  // A vector with only its y present reads z as 0.
  auto half = Parse({1, 9, 0, 0, 0xC0, 0x3F});
  EXPECT_EQ(half->Vector3(), rt::Vector3(0, 1.5f, 0));
}

TEST(MsgStreamTest, ReadsStopAtTheWrittenLength) {
  // A stream built for sending has a 128-byte buffer; bytes past what was written are not a body.
  auto msg = MsgStream::Create(MsgType::MMSTREAM_TEST_MSG, CustomMsgType::none);
  msg->Write(int32_t(7));
  ASSERT_GE(msg->stream->buffer.size(), 128u);
  // Puts the cursor at the very start of the buffer, so the header comes back first as the bytes 1
  // and 8.
  msg->stream->ResetReader();
  EXPECT_EQ(msg->Byte(), 1);
  EXPECT_EQ(msg->Byte(), 8);
  EXPECT_EQ(msg->Int(), 7);
  EXPECT_EQ(msg->Int(), 0);
  EXPECT_FALSE(msg->stream->Readable(1));

  // A received length shorter than the array is the message's end.
  Bytes bytes = {1, 9, 1, 0, 0, 0, 2, 0, 0, 0};
  // Length 6 covers the header and one int32; the second int32 is in the array but past the end of
  // the message.
  auto parsed = MsgStream::Create(bytes, 6);
  EXPECT_EQ(parsed->Int(), 1);
  EXPECT_EQ(parsed->Int(), 0);
}

TEST(MsgStreamTest, TextAndBlockLimits) {
  // With its closing 0 byte this text counts 20480, which the writer accepts.
  const std::string longest(20479, 'x');
  auto out = MsgStream::Create(MsgType::LUA_MSG, CustomMsgType::none);
  out->Write(longest);
  EXPECT_EQ(out->length(), 2 + 4 + 20479 + 1);
  // Its count of 20480 is refused on reading.
  EXPECT_EQ(Parse(Written(*out))->String(), "");

  auto tooLong = MsgStream::Create(MsgType::LUA_MSG, CustomMsgType::none);
  // Text over the limit is dropped whole: not even its count is written, and only the header
  // remains.
  tooLong->Write(std::string(20481, 'x'));
  EXPECT_EQ(tooLong->length(), 2);

  MMStream s;
  // The block's length head is held back along with the refused block, so the stream stays empty
  // and the next block can be read from its start.
  s.WriteBytesWithHead(Bytes(20481, 1));
  EXPECT_EQ(s.Length(), 0);
  s.WriteBytesWithHead(Bytes{9, 8});
  EXPECT_EQ(s.ReadBytes(), (std::optional<Bytes>(Bytes{9, 8})));
  EXPECT_EQ(s.ReadBytes(-1), std::nullopt);
  EXPECT_EQ(s.ReadBytes(), std::nullopt);
}

TEST(MsgStreamTest, GrowthAndTheWriteLimit) {
  // Never instantiated; it only makes the fixture's nested ErrorCounter nameable in a plain TEST.
  struct Counter : enginetest::EngineTest {
    using EngineTest::ErrorCounter;
  };
  Counter::ErrorCounter errors;
  MMStream s;
  EXPECT_EQ(s.buffer.size(), 128u);
  // 33 int32 values take 132 bytes, four more than the first buffer holds, so it doubles once.
  for (int i = 0; i < 33; ++i) s.WriteInt32(i);
  EXPECT_EQ(s.buffer.size(), 256u);
  // One write may carry the stream past the limit; the next logs and, without room, throws.
  s.WriteBytes(Bytes(20480 - s.Length() + 1, 0));
  EXPECT_EQ(s.Length(), 20481);
  EXPECT_EQ(errors.errors, 0);
  const size_t capacity = s.buffer.size();
  // Leaves exactly one free byte. The stream is already past the limit at 20481, so this write and
  // the next each log one error yet still succeed.
  s.WriteBytes(Bytes(capacity - size_t(s.Length()) - 1, 0));
  s.WriteByte(1);
  EXPECT_EQ(errors.errors, 2);
  EXPECT_EQ(s.Length(), int(capacity));
  // A full buffer past the limit does not grow: the write throws and leaves length and capacity as
  // they were.
  EXPECT_THROW(s.WriteByte(1), std::out_of_range);
  EXPECT_EQ(s.buffer.size(), capacity);
  EXPECT_EQ(s.Length(), int(capacity));
}

TEST(MsgStreamTest, MessageObjectsWriteTheirType) {
  Msgs::MsgExample0 example;
  auto msg = MsgStream::Create(example);
  EXPECT_THAT(Written(*msg), ElementsAreArray(Bytes{1, 8}));
  EXPECT_EQ(msg->Type(), MsgType::MMSTREAM_TEST_MSG);
  Msgs::MsgPlayerStatus status;
  // The id does not reach the wire: the message is its two header bytes, and decoding such a
  // message gives id 0.
  status.id = 3;
  EXPECT_THAT(Written(*MsgStream::Create(status)), ElementsAreArray(Bytes{1, 10}));
  auto parsed = Parse({1, 10});
  EXPECT_EQ(parsed->Decode<Msgs::MsgPlayerStatus>().id, 0);
}

TEST(MsgStreamTest, DisposeGivesTheBufferBack) {
  auto msg = MsgStream::Create(MsgType::MMSTREAM_TEST_MSG, CustomMsgType::none);
  // The pool is shared by the whole process, so the test compares against a count taken just
  // before and not a fixed number.
  const int before = Base::MemoryPool::QueueLength(128);
  msg->Dispose();
  EXPECT_EQ(Base::MemoryPool::QueueLength(128), before + 1);
  EXPECT_EQ(msg->length(), 0);
  // After disposal reads still answer with defaults, while writes throw.
  EXPECT_EQ(msg->Int(), 0);
  EXPECT_THROW(msg->Write(int32_t(1)), std::logic_error);
}

}  // namespace
