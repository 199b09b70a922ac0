// The older message stream and the frame record: exact bytes of each encoding, reads past the end
// and bad text lengths from outside, the array limit, the release; the frame record's text forms
// and its format error.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "net/battle/frame_data.h"
#include "net/battle/m_stream.h"
#include "net/battle/mm_stream.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Each pair of hex digits becomes one byte and spaces are skipped, so "01 09" gives {1, 9}. An
// empty text gives no bytes, and stoi throws on characters that are not hex.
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

// Each test starts from reset statics with the console quiet, and error lines are gathered so that
// tests can compare them as text.
class MStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::Statics::ResetAll();
    rt::Debug::SetConsoleOutput(false);
    // The listener captures this, so TearDown has to remove it by its token before the fixture is
    // destroyed.
    token_ = rt::LogEvents::AddThreaded([this](const std::string& text, const std::string&, rt::LogType type) {
      // Only Error lines are kept: an empty list says nothing about warnings or plain log lines.
      if (type == rt::LogType::Error) errors.push_back(text);
    });
  }
  void TearDown() override {
    rt::LogEvents::Remove(token_);
    rt::Debug::SetConsoleOutput(true);
    rt::Statics::ResetAll();
  }
  std::vector<std::string> errors;

 private:
  int token_ = 0;
};

// Multi-byte numbers go out lowest byte first. A text's length goes out in groups of seven bits,
// low group first, with the top bit set while more follow: 128 becomes 80 01, that is 0 + 1 * 128.
TEST_F(MStreamTest, EachWriteIsItsExactBytesAfterTheHeader) {
  struct Case {
    const char* name;
    std::function<void(MStream&)> write;
    const char* body;
    size_t letters = 0;  // that many 'a' bytes after the body
  } cases[] = {
      {"int32 5", [](MStream& m) { m.Write(int32_t(5)); }, "05 00 00 00"},
      {"int32 -2", [](MStream& m) { m.Write(int32_t(-2)); }, "FE FF FF FF"},
      {"int64", [](MStream& m) { m.Write(int64_t(0x0102030405060708)); }, "08 07 06 05 04 03 02 01"},
      {"float 1", [](MStream& m) { m.Write(1.0f); }, "00 00 80 3F"},
      {"byte", [](MStream& m) { m.Write(uint8_t(0xAB)); }, "AB"},
      {"bools", [](MStream& m) { m.Write(true).Write(false); }, "01 00"},
      {"vector: y and z only", [](MStream& m) { m.Write(rt::Vector3(9, 1, 2)); }, "00 00 80 3F 00 00 00 40"},
      {"rotation: x y z w", [](MStream& m) { m.Write(rt::Quaternion(0, 0, 0, 1)); },
       "00 00 00 00 00 00 00 00 00 00 00 00 00 00 80 3F"},
      {"empty text", [](MStream& m) { m.Write(""); }, "00"},
      {"three two-byte characters", [](MStream& m) { m.Write("\xC3\xA9\xC3\xA9\xC3\xA9"); }, "06 C3 A9 C3 A9 C3 A9"},
      {"a 128-byte text: two length bytes", [](MStream& m) { m.Write(std::string(128, 'a')); }, "80 01", 128},
      {"inner stream: length then bytes",
       [](MStream& m) {
         // The inner stream has no header of its own. Its int16 0x0201 is stored as 01 02, and the
         // outer message puts the four-byte count 2 before it.
         MMStream inner;
         inner.WriteInt16(0x0201);
         m.Write(inner);
       },
       "02 00 00 00 01 02"},
  };
  for (const auto& c : cases) {
    MStream m(MsgType::UPDATE_TRANSFORM);
    c.write(m);
    // Expected bytes start with the marker 01 and the type byte 09, so each table row needs to
    // spell out its body alone.
    Bytes expected = Hex("01 09");
    const Bytes body = Hex(c.body);
    expected.insert(expected.end(), body.begin(), body.end());
    expected.insert(expected.end(), c.letters, 'a');
    EXPECT_EQ(m.GetBytes(), expected) << c.name;
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(MStreamTest, WrittenMessagesReadBackAsTheyWereWritten) {
  MStream out(MsgType::UPDATE_TRANSFORM);
  out.Write(int32_t(5));
  EXPECT_EQ(out.GetBytes(), Hex("01 09 05 00 00 00"));
  // The receiving constructor consumes the two header bytes, so the first Int already reads the
  // body, while bytess still holds the whole message.
  MStream in(out.GetBytes());
  EXPECT_EQ(in.Type, MsgType::UPDATE_TRANSFORM);
  EXPECT_EQ(in.bytess, out.GetBytes());
  EXPECT_EQ(in.Int(), 5);
  EXPECT_FALSE(in.Readable());

  // The text is 305 bytes long (5 + 300), which takes the two-byte length form: B1 02, or 49 + 2 *
  // 128.
  const std::string text = "k\xC3\xA9y " + std::string(300, 'z');
  MStream all(MsgType::GAME_SPAWN_OBJECT);
  // Fields carry no tags on the wire, so the reads below must follow this exact order.
  all.Write(int64_t(-9)).Write(2.5f).Write(uint8_t(7)).Write(true).Write(text).Write(rt::Vector3(4, 5, 6));
  all.Write(rt::Quaternion(0.5f, -0.5f, 0.25f, 1));
  MStream back(all.GetBytes());
  EXPECT_EQ(back.Type, MsgType::GAME_SPAWN_OBJECT);
  EXPECT_EQ(back.Long(), -9);
  EXPECT_EQ(back.Float(), 2.5f);
  EXPECT_EQ(back.Byte(), 7);
  EXPECT_TRUE(back.Readable());
  EXPECT_TRUE(back.Bool());
  EXPECT_EQ(back.String(), text);
  const rt::Vector3 v = back.Vector3();
  // The 4 written as x never reaches the wire, so x reads back as 0.
  EXPECT_EQ(v.x, 0);
  EXPECT_EQ(v.y, 5);
  EXPECT_EQ(v.z, 6);
  const rt::Quaternion q = back.Quaternion();
  // These components are exact in binary floating point, so plain equality is enough.
  EXPECT_EQ(q.x, 0.5f);
  EXPECT_EQ(q.y, -0.5f);
  EXPECT_EQ(q.z, 0.25f);
  EXPECT_EQ(q.w, 1);
  EXPECT_FALSE(back.Readable());
  // Any nonzero byte reads true; invalid UTF-8 comes back repaired.
  MStream odd(Hex("01 09 02 02 C3 28"));
  EXPECT_TRUE(odd.Bool());
  // C3 opens a two-byte character, but 28 cannot continue it. The lone C3 is replaced by U+FFFD
  // (EF BF BD), and 28 stays as "(".
  EXPECT_EQ(odd.String(), "\xEF\xBF\xBD(");
}

// Running out of bytes and a malformed length are separate error types. A composite read reports
// the part that failed, so a cut Vector3 names Float.
TEST_F(MStreamTest, ReadsThatDoNotFitThrowNamingTheRead) {
  struct Case {
    const char* name;
    const char* bytes;
    std::function<void(MStream&)> read;
    const char* what;  // null: a format error
  } cases[] = {
      {"Int with three bytes left", "01 09 01 02 03", [](MStream& m) { m.Int(); }, "Int"},
      {"Long with four", "01 09 01 02 03 04", [](MStream& m) { m.Long(); }, "Long"},
      {"Float with none", "01 09", [](MStream& m) { m.Float(); }, "Float"},
      {"Byte with none", "01 09", [](MStream& m) { m.Byte(); }, "Byte"},
      {"Vector3 with one float", "01 09 00 00 80 3F", [](MStream& m) { m.Vector3(); }, "Float"},
      {"a text longer than the rest", "01 09 05 61 62", [](MStream& m) { m.String(); }, "String"},
      // A length of nearly 4 GiB from outside: refused before the text is made.
      {"a huge text length", "01 09 F0 FF FF FF 07 61", [](MStream& m) { m.String(); }, "String"},
      {"a cut text length", "01 09 80 80", [](MStream& m) { m.String(); }, "String length"},
      {"a six-byte text length", "01 09 80 80 80 80 80 01", [](MStream& m) { m.String(); }, nullptr},
      {"a negative text length", "01 09 FF FF FF FF 0F", [](MStream& m) { m.String(); }, nullptr},
  };
  // The length F0 FF FF FF 07 decodes to 2147483632, still a positive int32, so it fails for lack
  // of bytes. FF FF FF FF 0F decodes to -1, and a sixth length byte exceeds the five groups an
  // int32 can need; both are format errors.
  for (const auto& c : cases) {
    // The message is parsed outside the try block, so a header failure cannot pass for the
    // expected read error.
    MStream m(Hex(c.bytes));
    if (c.what) {
      try {
        c.read(m);
        ADD_FAILURE() << c.name << ": no error";
      } catch (const MStreamEndOfStream& e) {
        EXPECT_EQ(std::string(e.what()), std::string("MStream: end of stream reading ") + c.what) << c.name;
      }
    } else {
      EXPECT_THROW(c.read(m), MStreamFormatError) << c.name;
    }
  }
  // A message too short for its header.
  EXPECT_THROW(MStream(Bytes{}), MStreamEndOfStream);
  // The marker alone is not enough: the type byte must be there too.
  EXPECT_THROW(MStream(Bytes{1}), MStreamEndOfStream);
}

TEST_F(MStreamTest, ToArrayRefusesBuffersOf4000BytesAndCustomCommandsLogButAreMade) {
  MStream small(MsgType::UPDATE_TRANSFORM);
  small.Write(std::string(3994, 'x'));  // 2 + 2 + 3994 = 3998 bytes
  small.Write(uint8_t(0));
  // 3999 bytes is the largest size ToArray hands out. The ASSERT guards the dereference on the
  // next line.
  ASSERT_TRUE(small.ToArray().has_value());
  EXPECT_EQ(small.ToArray()->size(), 3999u);
  EXPECT_TRUE(errors.empty());
  small.Write(uint8_t(0));
  // At 4000 bytes ToArray gives no value and logs one line, but the message keeps its contents, as
  // GetBytes shows below.
  EXPECT_FALSE(small.ToArray().has_value());
  EXPECT_EQ(errors, std::vector<std::string>{"Msg invalid buffer length"});
  EXPECT_EQ(small.GetBytes().size(), 4000u);

  errors.clear();
  // The constructor only logs for this type: the header is still written and the message exists.
  MStream custom(MsgType::CUSTOM_CMD);
  EXPECT_EQ(errors, std::vector<std::string>{" can not************************ "});
  EXPECT_EQ(custom.GetBytes(), Hex("01 07"));
}

TEST_F(MStreamTest, ReleaseHappensOnceAndEndsReadsAndWrites) {
  MStream m(Hex("01 09 05 00 00 00"));
  EXPECT_TRUE(m.Readable());
  m.Release();
  EXPECT_TRUE(m.hasRelease);
  EXPECT_FALSE(m.Readable());
  EXPECT_TRUE(m.GetBytes().empty());
  // A released message has no bytes left, so a read fails with the same error as on a message that
  // is too short.
  EXPECT_THROW(m.Int(), MStreamEndOfStream);
  m.Dispose();  // again: nothing
  MStream w(MsgType::UPDATE_TRANSFORM);
  w.Dispose();
  // Writing after disposal is a logic_error, not an end-of-stream error.
  EXPECT_THROW(w.Write(int32_t(1)), std::logic_error);
}

TEST(FrameData, TextFormsHoldTheirPairsInOrder) {
  FrameData d = FrameData::Create();
  // The short form leaves out fields that are 0, apart from opt, which shows at 0 and disappears
  // at -1. dir is present in both samples.
  EXPECT_EQ(d.toUploadJson(true), "dir:-1,opt:0,");
  EXPECT_EQ(d.toJson(), "no:0,fps:0,dir:-1,left:0,right:0,jump:0,atk:0,s1:0,stand:0,revive:0,opt:0,");
  EXPECT_EQ(d.toUploadJson(false), "dir:-1,no:0,left:0,right:0,jump:0,atk:0,s1:0,stand:0,revive:0,opt:0,");
  d.no = 12;
  d.fps = 30;
  d.dir = 1;
  d.right = 1;
  d.atk = 2;
  d.revive = -1;
  d.opt = -1;
  // no and fps are set by now, yet the short form carries neither. The long upload form below has
  // no but not fps.
  EXPECT_EQ(d.toUploadJson(true), "dir:1,right:1,atk:2,revive:-1,");
  EXPECT_EQ(d.toUploadJson(false), "dir:1,no:12,left:0,right:1,jump:0,atk:2,s1:0,stand:0,revive:-1,opt:-1,");
  // The full form reads back as the record.
  const FrameData back = FrameData::CreateWithJson(d.toJson());
  // Comparing the texts covers all eleven fields at once.
  EXPECT_EQ(back.toJson(), d.toJson());
}

// A colon ends a key and a comma stores the value under the current key, so "jump:1,2," stores 1
// and then 2 in jump.
TEST(FrameData, SetJsonStoresEachValueUnderTheLastKey) {
  struct Case {
    const char* text;
    const char* json;  // toJson afterwards
  } cases[] = {
      {"left:1,right:0,", "no:0,fps:0,dir:-1,left:1,right:0,jump:0,atk:0,s1:0,stand:0,revive:0,opt:0,"},
      // The last value has no comma: ignored.
      {"left:1,right:5", "no:0,fps:0,dir:-1,left:1,right:0,jump:0,atk:0,s1:0,stand:0,revive:0,opt:0,"},
      // A value without a key of its own goes to the same field.
      {"jump:1,2,", "no:0,fps:0,dir:-1,left:0,right:0,jump:2,atk:0,s1:0,stand:0,revive:0,opt:0,"},
      // Unknown keys store nothing; a value before any key goes to the key "0".
      {"7,wing:3,dir: -4 ,s1:+6,", "no:0,fps:0,dir:-4,left:0,right:0,jump:0,atk:0,s1:6,stand:0,revive:0,opt:0,"},
      {"", "no:0,fps:0,dir:-1,left:0,right:0,jump:0,atk:0,s1:0,stand:0,revive:0,opt:0,"},
  };
  for (const auto& c : cases) {
    FrameData d;
    // The result is true even when nothing was stored, as with the empty text. Spaces around a
    // number and a leading plus are accepted.
    EXPECT_TRUE(d.setJson(c.text));
    EXPECT_EQ(d.toJson(), c.json) << c.text;
  }
}

// 2147483648 is one more than an int32 can hold. In "x," no key has come yet, so the error names
// the key "0".
TEST(FrameData, ValuesThatAreNoDecimalInt32FailNamingTheKey) {
  struct Case {
    const char* text;
    const char* key;
  } cases[] = {{"left:1,jump:x,", "jump"}, {"atk:,", "atk"},  {"no:2147483648,", "no"},
               {"opt:1.5,", "opt"},        {"s1:+-1,", "s1"}, {"x,", "0"}};
  for (const auto& c : cases) {
    FrameData d;
    try {
      d.setJson(c.text);
      ADD_FAILURE() << c.text << ": no error";
    } catch (const FrameDataFormatError& e) {
      // The key is searched for with its quotes, so a longer name containing it would not match.
      EXPECT_NE(std::string(e.what()).find(std::string("\"") + c.key + "\""), std::string::npos) << e.what();
    }
  }
  // The fields before the bad value are set.
  FrameData d;
  EXPECT_THROW(d.setJson("left:1,jump:x,"), FrameDataFormatError);
  EXPECT_EQ(d.left, 1);
}

TEST(FrameData, MultiRecordTextsGiveOneRecordPerPlusEndedPart) {
  const auto two = FrameData::CreateWithMultiJson("no:1,left:1,+no:2,right:1,+");
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].no, 1);
  EXPECT_EQ(two[0].left, 1);
  EXPECT_EQ(two[1].no, 2);
  EXPECT_EQ(two[1].right, 1);
  // Each part fills a fresh record: left from the first does not carry over.
  EXPECT_EQ(two[1].left, 0);
  const auto one = FrameData::CreateWithMultiJson("no:1,left:1,+no:2,right:1,");
  // The second part is complete but lacks its closing plus, so it is dropped.
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].no, 1);
  EXPECT_TRUE(FrameData::CreateWithMultiJson("no:1,").empty());
  // An empty part still counts, so two pluses give two records.
  EXPECT_EQ(FrameData::CreateWithMultiJson("++").size(), 2u);
}

}  // namespace
