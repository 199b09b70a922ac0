// The preloaded modules: system cjson, lpeg, socket and mime, and our struct and pb.
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/text_format.h>
#include <google/protobuf/util/message_differencer.h>

#include "tests/runtime/lua/lua_fixture.h"

namespace {

using luatest::LuaTest;
namespace gp = google::protobuf;

TEST_F(LuaTest, CjsonRoundTripsATableAndTheSafeVariantReturnsNil) {
  // same and safe are globals, since locals would be gone before the checks below read them.
  Run(R"(
    local cjson = require('cjson')
    local text = cjson.encode({ name = 'x', list = { 1, 2, 3 }, nested = { ok = true } })
    local t = cjson.decode(text)
    same = t.name == 'x' and #t.list == 3 and t.list[3] == 3 and t.nested.ok == true
    safe = require('cjson.safe').decode('{broken') == nil
  )");
  EXPECT_TRUE(Get<bool>("same"));
  EXPECT_TRUE(Get<bool>("safe"));
  // The plain module raises an error where the safe one returns nil.
  EXPECT_NE(ErrorOf("require('cjson').decode('{broken')"), "");
}

TEST_F(LuaTest, LpegSocketAndMimeCoresLoad) {
  // The pattern takes one or more lowercase letters and stops at the digit, so the capture is
  // "abc".
  EXPECT_EQ(Get<std::string>("require('lpeg').match(require('lpeg').C(require('lpeg').R('az') ^ 1), 'abc1')"), "abc");
  EXPECT_EQ(Get<std::string>("type(require('socket.core').gettime)"), "function");
  // The outer parentheses keep only the first of the values returned.
  EXPECT_EQ(Get<std::string>("(require('mime.core').b64('hello'))"), "aGVsbG8=");
}

TEST_F(LuaTest, StructPacksWithStringPackFormats) {
  // '<' means little-endian without padding: 4 bytes for the integer and 8 for the double, 12 in
  // all.
  Run("struct = require('struct') packed = struct.pack('<i4d', -5, 0.5)");
  EXPECT_EQ(Get<int>("#packed"), 12);
  EXPECT_EQ(Get<int>("struct.size('<i4d')"), 12);
  EXPECT_EQ(Get<int>("(struct.unpack('<i4', packed))"), -5);
  // Positions count from 1, so the double starts at byte 5, right after the integer.
  EXPECT_DOUBLE_EQ(Get<double>("(struct.unpack('<d', packed, 5))"), 0.5);
}

// A file descriptor in protobuf's text format, so the schema needs no generated code. map_entry is
// what turns the repeated tags into a map. BIG is numbered 2 although it is the second value, so
// its number differs from its zero-based position.
constexpr const char* kProto = R"(
  name: "person.proto" package: "test" syntax: "proto3"
  message_type {
    name: "Person"
    field { name: "name" number: 1 label: LABEL_OPTIONAL type: TYPE_STRING }
    field { name: "id" number: 2 label: LABEL_OPTIONAL type: TYPE_INT64 }
    field { name: "scores" number: 3 label: LABEL_REPEATED type: TYPE_INT32 }
    field { name: "inner" number: 4 label: LABEL_OPTIONAL type: TYPE_MESSAGE type_name: ".test.Inner" }
    field { name: "tags" number: 5 label: LABEL_REPEATED type: TYPE_MESSAGE type_name: ".test.Person.TagsEntry" }
    field { name: "kind" number: 6 label: LABEL_OPTIONAL type: TYPE_ENUM type_name: ".test.Kind" }
    field { name: "blob" number: 7 label: LABEL_OPTIONAL type: TYPE_BYTES }
    field { name: "flag" number: 8 label: LABEL_OPTIONAL type: TYPE_BOOL }
    nested_type {
      name: "TagsEntry"
      field { name: "key" number: 1 label: LABEL_OPTIONAL type: TYPE_STRING }
      field { name: "value" number: 2 label: LABEL_OPTIONAL type: TYPE_INT32 }
      options { map_entry: true }
    }
  }
  message_type { name: "Inner" field { name: "x" number: 1 label: LABEL_OPTIONAL type: TYPE_DOUBLE } }
  enum_type { name: "Kind" value { name: "NONE" number: 0 } value { name: "BIG" number: 2 } }
)";

// Gives one schema to two implementations, libprotobuf through the pool and the script's pb
// through desc, so that each can check the other.
class PbTest : public LuaTest {
 protected:
  void SetUp() override {
    LuaTest::SetUp();
    gp::FileDescriptorProto file;
    ASSERT_TRUE(gp::TextFormat::ParseFromString(kProto, &file));
    // pb.load is given a serialized set of files, so the single descriptor is wrapped in one; the
    // pool takes the file directly.
    gp::FileDescriptorSet set;
    *set.add_file() = file;
    ASSERT_TRUE(pool.BuildFile(file));
    lua.SetGlobal("desc", set.SerializeAsString());
    Run("pb = require('pb') assert(pb.load(desc))");
  }
  // Builds an empty Person at run time and fills it from the bytes. The caller owns the message
  // but must drop it before the factory goes.
  std::unique_ptr<gp::Message> Parse(const std::string& bytes) {
    std::unique_ptr<gp::Message> m(factory.GetPrototype(pool.FindMessageTypeByName("test.Person"))->New());
    EXPECT_TRUE(m->ParseFromString(bytes));
    return m;
  }
  gp::DescriptorPool pool;
  // Declared after the pool it points to, so it is destroyed first.
  gp::DynamicMessageFactory factory{&pool};
};

TEST_F(PbTest, EncodedTableParsesEqualInLibprotobufAndDecodesBack) {
  // The values are picked to strain the encoding: an id beyond 32 bits, a negative score, an enum
  // given by name, and a blob with a zero byte and a 255.
  Run(R"(
    bytes = pb.encode('test.Person', {
      name = 'ann', id = 1 << 40, scores = { 3, -1, 7 }, inner = { x = 0.5 },
      tags = { red = 1, blue = 2 }, kind = 'BIG', blob = '\0\1\255', flag = true })
  )");
  auto got = Parse(Get<std::string>("bytes"));
  // Made from the parsed message so that both share one descriptor, which the comparison requires.
  std::unique_ptr<gp::Message> want(got->New());
  ASSERT_TRUE(gp::TextFormat::ParseFromString(
      R"(name: "ann" id: 1099511627776 scores: [3, -1, 7] inner { x: 0.5 }
         tags { key: "red" value: 1 } tags { key: "blue" value: 2 } kind: BIG blob: "\000\001\377" flag: true)",
      want.get()));
  // Fields are compared instead of bytes, because the order in which a Lua table yields the tags
  // is not fixed.
  gp::util::MessageDifferencer diff;
  std::string report;
  // Has to be set before Compare, which writes the differences it finds into the report.
  diff.ReportDifferencesToString(&report);
  EXPECT_TRUE(diff.Compare(*want, *got)) << report;

  Run("t = pb.decode('test.Person', bytes)");
  EXPECT_EQ(Get<std::string>("t.name"), "ann");
  EXPECT_EQ(Get<int64_t>("t.id"), int64_t(1) << 40);
  EXPECT_EQ(Get<std::string>("table.concat(t.scores, ',')"), "3,-1,7");
  EXPECT_DOUBLE_EQ(Get<double>("t.inner.x"), 0.5);
  // 1 + 2 * 10 = 21; swapped values would give 12.
  EXPECT_EQ(Get<int>("t.tags.red + t.tags.blue * 10"), 21);
  // Decoding yields the enum's number, although the name was encoded. Encoding t again below
  // therefore also covers an enum given as a number.
  EXPECT_EQ(Get<int>("t.kind"), 2);
  // The length is spelled out because the blob begins with a zero byte, which would end a C
  // string.
  EXPECT_EQ(Get<std::string>("t.blob"), std::string("\0\1\xff", 3));
  EXPECT_TRUE(Get<bool>("t.flag"));
  // Re-encoding the decoded table gives the same message.
  auto again = Parse(Get<std::string>("pb.encode('test.Person', t)"));
  EXPECT_TRUE(gp::util::MessageDifferencer::Equals(*want, *again));
}

TEST_F(PbTest, BadInputFailsCleanly) {
  // One misfit per kind: text for an integer, a number for a list, an unknown enum name, a number
  // for a boolean, and a fraction for an int32.
  for (const char* bad :
       {"{ id = 'x' }", "{ scores = 5 }", "{ kind = 'HUGE' }", "{ flag = 1 }", "{ scores = { 1.5 } }"}) {
    EXPECT_NE(ErrorOf(std::string("pb.encode('test.Person', ") + bad + ")").find("pb.encode"), std::string::npos)
        << bad;
  }
  EXPECT_NE(ErrorOf("pb.encode('test.Nobody', {})").find("unknown message"), std::string::npos);
  // The doubled backslashes leave the escapes to Lua. Each 255 byte says that more of the number
  // follows, so the data ends too early and decode returns nil instead of raising an error.
  EXPECT_TRUE(Get<bool>("pb.decode('test.Person', '\\255\\255\\255') == nil"));
  EXPECT_TRUE(Get<bool>("pb.decode('test.Nobody', '') == nil"));
  EXPECT_FALSE(Get<bool>("(pb.load('garbage'))"));
  // A failed load keeps what was loaded before.
  EXPECT_EQ(Get<std::string>("pb.decode('test.Person', pb.encode('test.Person', { name = 'z' })).name"), "z");
}

}  // namespace
