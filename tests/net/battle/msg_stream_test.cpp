// Battle messages: the exact bytes of every header and field encoding, what reads give on short or
// garbled data, the size limits, the buffers and the pool, the message objects and the builders.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/pools/memory_pool.h"
#include "net/battle/msg.h"
#include "net/battle/msg_stream.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"

namespace {

using Bytes = std::vector<uint8_t>;
using MsgPtr = std::shared_ptr<MsgStream>;

Bytes Hex(const std::string& text) {
  Bytes out;
  for (size_t i = 0; i < text.size();) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    out.push_back(uint8_t(std::stoi(text.substr(i, 2), nullptr, 16)));
    i += 2;
  }
  return out;
}

Bytes Written(const MsgStream& m) { return Bytes(m.data(), m.data() + m.length()); }

// The body after a 2-byte header.
Bytes Body(const MsgStream& m) { return Bytes(m.data() + 2, m.data() + m.length()); }

// A received copy of what a message wrote.
MsgPtr Received(const MsgStream& m) { return MsgStream::Parse(m.data(), m.length()); }
MsgPtr Received(const Bytes& b) { return MsgStream::Parse(b.data(), int(b.size())); }

class MsgStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::Statics::ResetAll();
    rt::Debug::SetConsoleOutput(false);
    token_ = rt::LogEvents::AddThreaded([this](const std::string& text, const std::string&, rt::LogType type) {
      if (type == rt::LogType::Error) errors.push_back(text);
    });
  }
  void TearDown() override {
    rt::LogEvents::Remove(token_);
    rt::Debug::SetConsoleOutput(true);
    rt::Statics::ResetAll();
  }
  static MsgPtr Test() { return MsgStream::Create(MsgType::MMSTREAM_TEST_MSG, CustomMsgType::none); }

  std::vector<std::string> errors;

 private:
  int token_ = 0;
};

TEST_F(MsgStreamTest, HeadersAreTheirExactBytesAndParseBack) {
  struct Case {
    const char* name;
    std::function<MsgPtr()> make;
    const char* bytes;
    MsgType type;
    CustomMsgType custom;
    bool isCustom;
  } cases[] = {
      {"ordinary", [] { return MsgStream::Create(MsgType::PLAYER_TAKE_DAMAGE, CustomMsgType::none); }, "01 0D",
       MsgType::PLAYER_TAKE_DAMAGE, CustomMsgType::none, false},
      {"custom type ignored", [] { return MsgStream::Create(MsgType::LUA_MSG, CustomMsgType::player_status); }, "01 F0",
       MsgType::LUA_MSG, CustomMsgType::none, false},
      {"custom command", [] { return MsgStream::Create(MsgType::CUSTOM_CMD, CustomMsgType::player_status); },
       "01 07 1D", MsgType::CUSTOM_CMD, CustomMsgType::player_status, true},
      {"game logic", [] { return MsgStream::Create(MsgTypeGameLogic::spawn_weapon); }, "01 07 02 04 00",
       MsgType::CUSTOM_CMD, CustomMsgType::_game_logic_root_, true},
      {"game logic max", [] { return MsgStream::Create(MsgTypeGameLogic::_max_); }, "01 07 02 FF 6F",
       MsgType::CUSTOM_CMD, CustomMsgType::_game_logic_root_, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MsgPtr m = c.make();
    EXPECT_EQ(Written(*m), Hex(c.bytes));
    EXPECT_EQ(m->Type(), c.type);
    EXPECT_EQ(m->CustomType(), c.custom);
    EXPECT_FALSE(m->IsCustomCmd);  // only a parsed message says so
    MsgPtr r = Received(*m);
    EXPECT_EQ(r->Type(), c.type);
    EXPECT_EQ(r->CustomType(), c.custom);
    EXPECT_EQ(r->IsCustomCmd, c.isCustom);
  }
  // The game-logic number is left as the first body field.
  MsgPtr r = Received(*MsgStream::Create(MsgTypeGameLogic::spawn_weapon));
  EXPECT_EQ(r->Short(), 4);
}

TEST_F(MsgStreamTest, ShortAndOddHeadersParseWithEveryReadAtItsDefault) {
  struct Case {
    const char* bytes;
    int type;
    int custom;
    bool isCustom;
  } cases[] = {
      {"01 09", 9, 1, false}, {"05 09", 9, 1, false},  // the marker is not checked
      {"01 07", 7, 0, true},                           // custom type missing
      {"01", 0, 1, false},    {"", 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    MsgPtr m = Received(Hex(c.bytes));
    EXPECT_EQ(int(m->Type()), c.type);
    EXPECT_EQ(int(m->CustomType()), c.custom);
    EXPECT_EQ(m->IsCustomCmd, c.isCustom);
    EXPECT_EQ(m->Byte(), 0);
    EXPECT_FALSE(m->Bool());
    EXPECT_EQ(m->Short(), 0);
    EXPECT_EQ(m->Int(), 0);
    EXPECT_EQ(m->Long(), 0);
    EXPECT_EQ(m->Float(), 0.0f);
    EXPECT_EQ(m->Double(), 0.0);
    EXPECT_EQ(m->ShortFloat(), 0.0f);
    EXPECT_EQ(m->String(), "");
    EXPECT_EQ(m->Vector3(), rt::Vector3(0, 0, 0));
    EXPECT_EQ(m->ShortVector3(), rt::Vector3(0, 0, 0));
    const rt::Quaternion q = m->Quaternion();
    EXPECT_TRUE(q.x == 0 && q.y == 0 && q.z == 0 && q.w == 0);
    EXPECT_FALSE(m->stream->ReadBytes().has_value());
  }
}

TEST_F(MsgStreamTest, EveryFieldEncodingIsByteExact) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    std::function<void(MsgStream&)> write;
    const char* body;
  } cases[] = {
      {"byte", [](MsgStream& m) { m.WriteByte(0xAB).Write(uint8_t(7)); }, "AB 07"},
      {"bool", [](MsgStream& m) { m.WriteBool(true).Write(false); }, "01 00"},
      {"int16", [](MsgStream& m) { m.WriteInt16(-2).Write(int16_t(0x1234)); }, "FE FF 34 12"},
      {"int32", [](MsgStream& m) { m.WriteInt32(0x12345678).Write(-1); }, "78 56 34 12 FF FF FF FF"},
      {"int64", [](MsgStream& m) { m.WriteInt64(-2).Write(int64_t(0x0102030405060708)); },
       "FE FF FF FF FF FF FF FF 08 07 06 05 04 03 02 01"},
      {"float", [](MsgStream& m) { m.WriteFloat(1.5f).Write(-2.0f); }, "00 00 C0 3F 00 00 00 C0"},
      {"double", [](MsgStream& m) { m.WriteDouble(1.0).Write(-2.5); },
       "00 00 00 00 00 00 F0 3F 00 00 00 00 00 00 04 C0"},
      {"short float, truncated", [](MsgStream& m) { m.WriteShortFloat(1.239f).WriteShortFloat(-1.239f); },
       "7B 00 85 FF"},
      {"short float just below", [](MsgStream& m) { m.WriteShortFloat(0.57f); }, "38 00"},
      {"short float at the edge", [](MsgStream& m) { m.WriteShortFloat(327.67f).WriteShortFloat(-327.68f); },
       "FF 7F 01 80"},  // -327.68f lies just above -327.68
      {"short float wraps", [](MsgStream& m) { m.WriteShortFloat(400); }, "40 9C"},
      {"short float of NaN and infinities",
       [=](MsgStream& m) { m.WriteShortFloat(nan).WriteShortFloat(inf).WriteShortFloat(-inf); }, "00 00 00 00 00 00"},
      {"vector: y then z", [](MsgStream& m) { m.Write(rt::Vector3(5, 1.5f, -2)).WriteVector3(9, -2, 1.5f); },
       "00 00 C0 3F 00 00 00 C0 00 00 00 C0 00 00 C0 3F"},
      {"short vector",
       [](MsgStream& m) {
         m.WriteShortVector3({9, 1.239f, -1.239f});
       },
       "7B 00 85 FF"},
      {"quaternion", [](MsgStream& m) { m.Write(rt::Quaternion(0, 0, 1.5f, 1)).WriteQuaternion(-2, 0, 0, 0); },
       "00 00 00 00 00 00 00 00 00 00 C0 3F 00 00 80 3F 00 00 00 C0 00 00 00 00 00 00 00 00 00 00 00 00"},
      {"short quaternion",
       [](MsgStream& m) {
         m.WriteShortQuaternion({0.5f, -0.5f, 0, 1});
       },
       "32 00 CE FF 00 00 64 00"},
      {"text", [](MsgStream& m) { m.Write("abc"); }, "04 00 00 00 61 62 63 00"},
      {"empty text", [](MsgStream& m) { m.Write(std::string()); }, "01 00 00 00 00"},
      {"text counts UTF-8 bytes", [](MsgStream& m) { m.Write("\xC3\xA9"); }, "03 00 00 00 C3 A9 00"},
      {"counted bytes",
       [](MsgStream& m) {
         m.stream->WriteBytesWithHead(Bytes{1, 2, 3});
       },
       "03 00 00 00 01 02 03"},
      {"raw bytes",
       [](MsgStream& m) {
         m.stream->WriteBytes(Bytes{9, 8});
       },
       "09 08"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MsgPtr m = Test();
    c.write(*m);
    EXPECT_EQ(Body(*m), Hex(c.body));
  }
}

TEST_F(MsgStreamTest, ReadsGiveBackWhatWasWritten) {
  MsgPtr m = Test();
  m->WriteByte(200).WriteBool(true).WriteByte(2).WriteInt16(-300).WriteInt32(-70000).WriteInt64(-(int64_t(1) << 40));
  m->WriteFloat(123.4567f).WriteDouble(123456.7890123).WriteShortFloat(1.239f).WriteShortFloat(400);
  m->Write("abc").Write(std::string()).Write(rt::Vector3(5, 1.5f, -2)).WriteShortVector3({1, 1.239f, -1.239f});
  m->Write(rt::Quaternion(0.25f, -0.5f, 0.75f, 1));
  m->stream->WriteBytesWithHead(Bytes{7, 7});

  MsgPtr r = Received(*m);
  EXPECT_EQ(r->Type(), MsgType::MMSTREAM_TEST_MSG);
  EXPECT_EQ(r->Byte(), 200);
  EXPECT_TRUE(r->Bool());
  EXPECT_FALSE(r->Bool());  // only the byte 1 is true
  EXPECT_EQ(r->Short(), -300);
  EXPECT_EQ(r->Int(), -70000);
  EXPECT_EQ(r->Long(), -(int64_t(1) << 40));
  EXPECT_EQ(r->Float(), 123.4567f);
  EXPECT_EQ(r->Double(), 123456.7890123);
  EXPECT_EQ(r->ShortFloat(), 1.23f);
  EXPECT_EQ(r->ShortFloat(), -255.36f);
  EXPECT_EQ(r->String(), std::string("abc\0", 4));  // the writer's 0 byte stays
  EXPECT_EQ(r->String(), std::string("\0", 1));
  EXPECT_EQ(r->Position(), rt::Vector3(0, 1.5f, -2));
  EXPECT_EQ(r->ShortVector3(), rt::Vector3(0, 1.23f, -1.23f));
  const rt::Quaternion q = r->Rotation();
  EXPECT_TRUE(q.x == 0.25f && q.y == -0.5f && q.z == 0.75f && q.w == 1);
  EXPECT_EQ(r->stream->ReadBytes(), Bytes({7, 7}));
  EXPECT_EQ(r->stream->Remaining(), 0);
  EXPECT_EQ(&r->MsgDataObject(), r.get());
}

TEST_F(MsgStreamTest, ReadsThatDoNotFitGiveDefaultsAndLeaveTheCursor) {
  // Int with three bytes left gives 0; a following Byte still reads the first of them.
  MsgPtr r = Received(Hex("01 08 AA BB CC"));
  EXPECT_EQ(r->Int(), 0);
  EXPECT_EQ(r->Long(), 0);
  EXPECT_EQ(r->Double(), 0.0);
  EXPECT_EQ(r->Byte(), 0xAA);
  EXPECT_EQ(r->Short(), int16_t(0xCCBB));
  EXPECT_EQ(r->Byte(), 0);

  // A vector with only its y: z reads 0; a quaternion with two components.
  r = Received(Hex("01 08 00 00 C0 3F 01"));
  EXPECT_EQ(r->Vector3(), rt::Vector3(0, 1.5f, 0));
  EXPECT_EQ(r->Byte(), 1);
  r = Received(Hex("01 08 00 00 80 3F 00 00 00 40 00 00 80"));
  const rt::Quaternion q = r->Quaternion();
  EXPECT_TRUE(q.x == 1 && q.y == 2 && q.z == 0 && q.w == 0);
  EXPECT_EQ(r->stream->Remaining(), 3);

  // A text whose count runs past the end: empty, with the count consumed.
  r = Received(Hex("01 08 0A 00 00 00 61 62 63"));
  EXPECT_EQ(r->String(), "");
  EXPECT_EQ(r->Byte(), 0x61);
  // Fewer than the four count bytes: nothing moves.
  r = Received(Hex("01 08 61 62 63"));
  EXPECT_EQ(r->String(), "");
  EXPECT_EQ(r->Byte(), 0x61);
  // A negative count.
  r = Received(Hex("01 08 FF FF FF FF 61"));
  EXPECT_EQ(r->String(), "");
  EXPECT_EQ(r->Byte(), 0x61);

  // Skips move only when the bytes are there, never backwards.
  r = Received(Hex("01 08 01 02 03 04"));
  r->Skip(5);
  r->Skip(-2);
  EXPECT_EQ(r->stream->read_pos, 2);
  r->Skip(3);
  EXPECT_EQ(r->Byte(), 4);
  r = Received(Hex("01 08 02 00 00 00 61 62 09 00 00 00 0A"));
  r->stream->SkipString();  // count 2, both there: skipped
  EXPECT_EQ(r->stream->read_pos, 8);
  r->stream->SkipBytes();  // count 9 with 1 byte left: the cursor stays after the count
  EXPECT_EQ(r->stream->read_pos, 12);
  EXPECT_EQ(r->Byte(), 0x0A);
}

TEST_F(MsgStreamTest, BlockReadsRefuseBadSizes) {
  Bytes big(20485, 0x11);
  big[0] = 1;
  big[1] = 8;
  MsgPtr r = Received(big);  // 20483 body bytes
  MMStream& s = *r->stream;
  struct Case {
    int size;
    bool given;
  } cases[] = {{-1, false}, {0, true}, {20479, true}, {20480, false}, {20484, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    s.ResetReader();
    s.Skip(2);
    auto b = s.ReadBytes(c.size);
    ASSERT_EQ(b.has_value(), c.given);
    if (b) {
      EXPECT_EQ(int(b->size()), c.size);
      EXPECT_EQ(s.read_pos, 2 + c.size);
    } else {
      EXPECT_EQ(s.read_pos, 2);
    }
  }
  // Counted blocks: the count is consumed even when the block is refused.
  struct Counted {
    const char* bytes;
    bool given;
    int pos;
  } counted[] = {
      {"01 08 02 00 00 00 AA BB", true, 8},  {"01 08 03 00 00 00 AA BB", false, 6},
      {"01 08 FF FF FF FF AA BB", false, 6}, {"01 08 00 50 00 00 AA BB", false, 6},  // 20480
      {"01 08 02 00 00", false, 2},
  };
  for (const Counted& c : counted) {
    SCOPED_TRACE(c.bytes);
    MsgPtr m = Received(Hex(c.bytes));
    EXPECT_EQ(m->stream->ReadBytes().has_value(), c.given);
    EXPECT_EQ(m->stream->read_pos, c.pos);
  }
}

TEST_F(MsgStreamTest, ReadsStopAtTheWrittenLengthNotAtTheArrayEnd) {
  // Received bytes in a longer array (pooled arrays are rounded up): the tail is not data.
  Bytes array(176, 0xEE);
  array[0] = 1;
  array[1] = 13;
  array[2] = 5;
  MsgPtr r = MsgStream::Create(array, 3);
  EXPECT_EQ(r->Type(), MsgType::PLAYER_TAKE_DAMAGE);
  EXPECT_EQ(r->Byte(), 5);
  EXPECT_EQ(r->Int(), 0);
  EXPECT_EQ(r->Byte(), 0);
  EXPECT_FALSE(r->stream->Readable(1));
  EXPECT_TRUE(r->stream->Readable(0));
  // A length beyond the array is held to it.
  r = MsgStream::Create(Bytes{1, 9, 4}, 1000);
  EXPECT_EQ(r->length(), 3);
  EXPECT_EQ(r->Byte(), 4);
  EXPECT_EQ(r->Byte(), 0);

  // A message read where it was built: its 128-byte buffer ends long after the written bytes.
  MsgPtr m = Test();
  m->WriteInt32(77);
  m->Byte();
  m->Byte();
  EXPECT_EQ(m->Int(), 77);
  EXPECT_EQ(m->Int(), 0);
  EXPECT_EQ(m->stream->read_pos, 6);

  // Over part of an array: reading starts at the offset and ResetReader returns there; the bytes
  // before `len` are the data and writes go after them.
  MMStream part(Bytes{9, 9, 1, 2, 3, 0xEE}, 5, 2);
  EXPECT_EQ(part.ReadByte(), 1);
  EXPECT_EQ(part.ReadInt16(), 0x0302);
  EXPECT_EQ(part.ReadByte(), 0);
  part.ResetReader();
  EXPECT_EQ(part.read_pos, 2);
  part.WriteByte(4);
  EXPECT_EQ(part.Length(), 6);
  EXPECT_EQ(part.buffer[5], 4);
  // WriteDone keeps the length within the buffer.
  part.WriteDone(1000);
  EXPECT_EQ(part.Length(), int(part.buffer.size()));
  part.WriteDone(-1000);
  EXPECT_EQ(part.Length(), 0);
}

TEST_F(MsgStreamTest, TextAndBlockLimits) {
  // 20479 bytes: written with the count 20480, but 20480-byte blocks are refused on reading. The
  // text carries the message past 20480 bytes, so its final 0 and the next field log the size line.
  MsgPtr m = Test();
  m->Write(std::string(20479, 'a')).WriteInt32(7);
  EXPECT_EQ(m->length(), 2 + 4 + 20479 + 1 + 4);
  EXPECT_EQ(errors, (std::vector<std::string>{"MMStream.CheckSize size error size=1  length=20485",
                                              "MMStream.CheckSize size error size=4  length=20486"}));
  MsgPtr r = Received(*m);
  EXPECT_EQ(r->String(), "");
  EXPECT_EQ(r->stream->read_pos, 6);
  errors.clear();

  // 20480 bytes are written (count 20481); 20481 bytes write nothing and the next field follows.
  m = Test();
  m->Write(std::string(20480, 'b'));
  EXPECT_EQ(m->length(), 2 + 4 + 20480 + 1);
  EXPECT_EQ(errors.size(), 1u);
  errors.clear();
  m = Test();
  m->Write(std::string(20481, 'c')).WriteInt32(7);
  EXPECT_EQ(Body(*m), Hex("07 00 00 00"));

  // Blocks: 20480 bytes are stored, 20481 are not (with a head: not even the count).
  const Bytes block(20480, 1), over(20481, 1);
  struct Case {
    const char* name;
    std::function<void(MMStream&)> write;
    int length;
  } cases[] = {
      {"block at the limit", [&](MMStream& s) { s.WriteBytes(block); }, 20480},
      {"block over", [&](MMStream& s) { s.WriteBytes(over); }, 0},
      {"counted block at the limit", [&](MMStream& s) { s.WriteBytesWithHead(block); }, 20484},
      {"counted block over", [&](MMStream& s) { s.WriteBytesWithHead(over); }, 0},
      {"negative size", [&](MMStream& s) { s.WriteBytes(block.data(), -1); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MMStream s;
    c.write(s);
    EXPECT_EQ(s.Length(), c.length);
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(MsgStreamTest, PastTheSizeLimitWritesLogUseTheRoomLeftThenFailOutOfRange) {
  MMStream s;
  s.WriteBytes(Bytes(20480, 1));
  ASSERT_EQ(int(s.buffer.size()), 128 + 20480);
  s.WriteByte(2);  // the length was within the limit: no line
  EXPECT_TRUE(errors.empty());
  s.WriteByte(3);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "MMStream.CheckSize size error size=1  length=20481");
  EXPECT_EQ(s.Length(), 20482);
  // The buffer no longer grows; the room left is used up.
  while (s.Length() < int(s.buffer.size()) - 2) s.WriteByte(4);
  EXPECT_THROW(s.WriteInt32(5), std::out_of_range);
  EXPECT_EQ(s.Length(), int(s.buffer.size()) - 2);  // nothing stored
  s.WriteInt16(6);
  EXPECT_THROW(s.WriteByte(7), std::out_of_range);
  EXPECT_EQ(s.Length(), int(s.buffer.size()));
  EXPECT_EQ(s.buffer[size_t(s.Length() - 2)], 6);
  EXPECT_EQ(int(s.buffer.size()), 128 + 20480);
  EXPECT_EQ(errors.size(), size_t(20606 - 20481 + 3));  // every write from length 20481 on
  EXPECT_EQ(errors.back(), "MMStream.CheckSize size error size=1  length=20608");
}

TEST_F(MsgStreamTest, BuffersGrowInWholeStepsAndAllGoBackToTheBytePool) {
  MMStream s;
  std::vector<size_t> sizes;
  for (int i = 0; i < 300; ++i) {
    s.WriteByte(uint8_t(i));
    if (sizes.empty() || sizes.back() != s.buffer.size()) sizes.push_back(s.buffer.size());
  }
  EXPECT_EQ(sizes, (std::vector<size_t>{128, 256, 384}));
  for (int i = 0; i < 300; ++i) ASSERT_EQ(s.buffer[size_t(i)], uint8_t(i)) << i;  // the old bytes moved along
  // The outgrown arrays went back on the way; the last goes back at disposal.
  EXPECT_EQ(Base::MemoryPool::QueueLength(128), 1);
  EXPECT_EQ(Base::MemoryPool::QueueLength(256), 1);
  s.Dispose();
  EXPECT_EQ(Base::MemoryPool::QueueLength(384), 1);
  EXPECT_EQ(s.ReadByte(), 0);

  // One large write grows by the write's size.
  MMStream big;
  big.WriteBytes(Bytes(300, 1));
  EXPECT_EQ(big.buffer.size(), 428u);

  // A message's buffer goes back when it is disposed or released; the next message takes it.
  const uint8_t* first = nullptr;
  {
    MsgPtr m = Test();
    first = m->data();
  }
  EXPECT_EQ(Test()->data(), first);
}

TEST_F(MsgStreamTest, DisposedMessagesReadDefaultsAndRefuseWrites) {
  MsgPtr m = Test();
  m->WriteInt32(5);
  MsgPtr r = Received(*m);
  r->Dispose();
  EXPECT_FALSE(r->stream.has_value());
  EXPECT_EQ(r->Int(), 0);
  EXPECT_EQ(r->String(), "");
  EXPECT_EQ(r->length(), 0);
  EXPECT_THROW(r->WriteInt32(1), std::logic_error);
  EXPECT_THROW(MsgStream().WriteByte(1), std::logic_error);
}

TEST_F(MsgStreamTest, MessageObjectsWriteOnlyTheirType) {
  Msgs::MsgExample0 example;
  MsgPtr m = MsgStream::Create(example);
  EXPECT_EQ(Written(*m), Hex("01 08"));
  EXPECT_EQ(m->Type(), MsgType::MMSTREAM_TEST_MSG);

  Msgs::MsgPlayerStatus status;
  status.id = 3;
  status.position = {0, 1, 2};
  status.fightstate = 4;
  m = MsgStream::Create(status);
  EXPECT_EQ(Written(*m), Hex("01 0A"));
  EXPECT_EQ(m->Type(), MsgType::UPDATE_PLAYER_STATUS);

  // Decoding reads nothing: the fields keep their defaults and the cursor stays.
  MsgPtr r = Received(Hex("01 0A 03 00 00 00 05"));
  Msgs::MsgPlayerStatus back = r->Decode<Msgs::MsgPlayerStatus>();
  EXPECT_EQ(back.id, 0);
  EXPECT_EQ(back.fightstate, 0);
  EXPECT_EQ(r->stream->read_pos, 2);
}

TEST_F(MsgStreamTest, ThePoolKeepsEmptyMessages) {
  MsgStreamPool::PreAlloc();
  EXPECT_EQ(MsgStreamPool::_queue.size(), 30u);
  MsgPtr a = MsgStreamPool::Alloc();
  EXPECT_FALSE(a->stream.has_value());
  EXPECT_EQ(MsgStreamPool::_queue.size(), 29u);
  MsgPtr full = Test();
  MsgStreamPool::DeAlloc(full);
  MsgStreamPool::DeAlloc(nullptr);
  EXPECT_EQ(MsgStreamPool::_queue.size(), 30u);
  EXPECT_EQ(MsgStreamPool::_queue.back(), full);
  MsgStreamPool::Relase();
  EXPECT_TRUE(MsgStreamPool::_queue.empty());
  EXPECT_FALSE(full->stream.has_value());
  for (int i = 0; i < 31; ++i) EXPECT_NE(MsgStreamPool::Alloc(), nullptr);
}

TEST_F(MsgStreamTest, BuildersWriteTheirBodiesInWireOrder) {
  MsgPtr m = Msg::MsgPlayerTakeDamage(2, 1, 90, 10);
  EXPECT_EQ(Written(*m), Hex("01 0D 02 00 00 00 01 00 00 00 5A 00 00 00 0A 00 00 00"));
  MsgPtr r = Received(*m);
  EXPECT_EQ(r->Int(), 2);
  EXPECT_EQ(r->Int(), 1);
  EXPECT_EQ(r->Int(), 90);
  EXPECT_EQ(r->Int(), 10);

  m = Msg::Msg3V1BossMaxhealth(1100);
  EXPECT_EQ(Written(*m), Hex("01 30 00 80 89 44"));
  EXPECT_EQ(Received(*m)->stream->ReadFloat(), 1100.0f);
}

}  // namespace

namespace {

TEST_F(MsgStreamTest, DropAndScriptBuildersAreTheirExactBytes) {
  struct Case {
    const char* what;
    std::function<MsgPtr()> build;
    const char* bytes;
  };
  const Case cases[] = {
      {"a drop that leaves a new weapon carries its place",
       [] {
         return Msg::GameLogicDropWeapon(3, 2, {9, 1.5f, -2});
       },
       "01 07 02 07 00 03 02 00 00 C0 3F 00 00 00 C0"},
      {"bullets used up: no place",
       [] {
         return Msg::GameLogicDropWeapon(1, 4, {0, 5, 5});
       },
       "01 07 02 07 00 01 04"},
      {"no new weapon: no place",
       [] {
         return Msg::GameLogicDropWeapon(2, 1, {0, 5, 5});
       },
       "01 07 02 07 00 02 01"},
      {"script message", [] { return Msg::MsgLuaMsg(); }, "01 F0"},
      {"custom script message", [] { return Msg::MsgLuaMsgCustom(); }, "01 07 0E"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MsgPtr m = c.build();
    EXPECT_EQ(Written(*m), Hex(c.bytes));
  }
  // A received drop reads back as its header and fields.
  MsgPtr r = Received(*Msg::GameLogicDropWeapon(3, 2, {0, 1.5f, -2}));
  EXPECT_EQ(r->CustomType(), CustomMsgType::_game_logic_root_);
  EXPECT_EQ(MsgTypeGameLogic(r->Short()), MsgTypeGameLogic::drop_weapon);
  EXPECT_EQ(r->Byte(), 3);
  EXPECT_EQ(r->Byte(), 2);
  EXPECT_EQ(r->Vector3(), rt::Vector3(0, 1.5f, -2));
}

TEST_F(MsgStreamTest, HeaderNumbersHaveTheirNamesAndUnnamedOnesNone) {
  EXPECT_STREQ(MsgTypeName(MsgType::GAME_PARKOUR_GAMERESTART), "GAME_PARKOUR_GAMERESTART");
  EXPECT_STREQ(MsgTypeName(MsgType::MIN), "MIN");
  EXPECT_STREQ(MsgTypeName(MsgType::LUA_MSG), "LUA_MSG");
  EXPECT_EQ(MsgTypeName(MsgType(57)), nullptr);
  EXPECT_EQ(MsgTypeName(MsgType(0)), nullptr);
  EXPECT_STREQ(CustomMsgTypeName(CustomMsgType::game_round_over_force), "game_round_over_force");
  EXPECT_STREQ(CustomMsgTypeName(CustomMsgType::max), "max");
  EXPECT_EQ(CustomMsgTypeName(CustomMsgType(30)), nullptr);
}

}  // namespace
