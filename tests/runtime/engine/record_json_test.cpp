/*
 * Checks how registered records turn into JSON text and back, how numbers are printed, and how
 * unsuitable documents are refused. The record types are registered member by member, and the
 * tests reach their members through that registration, so one table of values can drive both
 * writing and reading. Failures are observed as a false result plus a logged line or an error
 * text. The last tests use ParseJson and DescribeJson directly, without the engine fixture, for
 * the limits on whole documents and for the short descriptions of values.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "runtime/engine/record_json.h"
#include "tests/runtime/engine/engine_fixture.h"

using namespace enginetest;

namespace jsontest {

// B is 7 and not 2, so code that confuses an enumerator's position with its value fails the round
// trip.
enum class Kind { A = 1, B = 7 };

struct Inner {
  int n = 0;
  std::string s;
};

// Holds one member for each kind of value under test. A new member needs a registration below and
// a row in the round-trip table, which compares the two counts.
struct Everything {
  bool b = false;
  uint8_t u8 = 0;
  int16_t i16 = 0;
  int32_t i32 = 0;
  int64_t i64 = 0;
  uint64_t u64 = 0;
  float f = 0;
  double d = 0;
  Kind e = Kind::A;
  std::string str;
  std::vector<uint8_t> bytes;
  rt::Vector2 v2;
  rt::Vector3 v3;
  rt::Vector4 v4;
  rt::Quaternion q;
  rt::Color c;
  Inner inner;
  std::shared_ptr<Inner> shared;
  std::vector<int> list;
  rt::Array<std::string> array;
  std::array<float, 3> fixed{};
  std::vector<Inner> records;
  std::vector<std::vector<int>> nested;
};

// Refers to its own type through a pointer, so a document can nest as deep as its text does.
struct Deep {
  std::shared_ptr<Deep> next;
};

}  // namespace jsontest

// Registers the names that text may use for the enum; "C" is not among them and is refused in the
// bad input table.
RT_TYPE(jsontest::Kind) { RT_ENUM_VALUES(t, jsontest::Kind, A, B); }
RT_TYPE(jsontest::Inner) {
  t.Field("n", &jsontest::Inner::n);
  t.Field("s", &jsontest::Inner::s);
}
// The names given here are the JSON keys, the names FindMember looks up, and the member part of
// error lines such as "Everything.u8".
RT_TYPE(jsontest::Everything) {
  using E = jsontest::Everything;
  t.Field("b", &E::b);
  t.Field("u8", &E::u8);
  t.Field("i16", &E::i16);
  t.Field("i32", &E::i32);
  t.Field("i64", &E::i64);
  t.Field("u64", &E::u64);
  t.Field("f", &E::f);
  t.Field("d", &E::d);
  t.Field("e", &E::e);
  t.Field("str", &E::str);
  t.Field("bytes", &E::bytes);
  t.Field("v2", &E::v2);
  t.Field("v3", &E::v3);
  t.Field("v4", &E::v4);
  t.Field("q", &E::q);
  t.Field("c", &E::c);
  t.Field("inner", &E::inner);
  t.Field("shared", &E::shared);
  t.Field("list", &E::list);
  t.Field("array", &E::array);
  t.Field("fixed", &E::fixed);
  t.Field("records", &E::records);
  t.Field("nested", &E::nested);
}
RT_TYPE(jsontest::Deep) { t.Field("next", &jsontest::Deep::next); }

namespace {

using jsontest::Everything;
using RecordJsonTest = EngineTest;

// Wraps a new Inner in a record value. The same form is used to set a member held by value, one
// held by shared pointer, and the elements of a list.
rt::Variant Rec(int n, std::string s) {
  auto p = std::make_shared<jsontest::Inner>();
  p->n = n;
  p->s = std::move(s);
  return rt::Variant::FromRecord(p, rt::TypeOf<jsontest::Inner>());
}

TEST_F(RecordJsonTest, EveryMemberKindRoundTripsThroughTextInEachNumberFormat) {
  struct Row {
    const char* member;
    rt::Variant value;
  };
  const std::vector<Row> rows = {
      {"b", rt::Variant(true)},
      {"u8", rt::Variant(uint8_t(255))},
      {"i16", rt::Variant(int16_t(-32768))},
      {"i32", rt::Variant(int32_t(-2147483647))},
      {"i64", rt::Variant(int64_t(-9007199254740993))},  // beyond double precision
      {"u64", rt::Variant(uint64_t(18446744073709551615ull))},
      {"f", rt::Variant(0.1f)},
      {"d", rt::Variant(-1.0e-300)},
      {"e", rt::Variant::FromEnum(rt::TypeOf<jsontest::Kind>(), 7)},
      {"str", rt::Variant("quote \" slash \\ newline \n unicode \xC3\xA9")},
      {"bytes", rt::Variant::FromBytes({0, 1, 2, 254, 255})},
      {"v2", rt::Variant(rt::Vector2(1.5f, -2))},
      {"v3", rt::Variant(rt::Vector3(1e-7f, 3, 1e30f))},
      {"v4", rt::Variant(rt::Vector4(1, 2, 3, 4))},
      {"q", rt::Variant(rt::Quaternion(0, 0.70710677f, 0, 0.70710677f))},
      {"c", rt::Variant(rt::Color(0.25f, 0.5f, 1, 0))},
      {"inner", Rec(3, "x")},
      {"shared", Rec(4, "y")},
      {"list", rt::Variant::FromList({rt::Variant(1), rt::Variant(-2)})},
      {"array", rt::Variant::FromArray({rt::Variant("a"), rt::Variant("")})},
      {"fixed", rt::Variant::FromArray({rt::Variant(1.f), rt::Variant(2.f), rt::Variant(3.f)})},
      {"records", rt::Variant::FromList({Rec(1, "a"), Rec(2, "b")})},
      {"nested", rt::Variant::FromList({rt::Variant::FromList({rt::Variant(1)}), rt::Variant::FromList({})})},
  };
  const rt::TypeInfo* type = rt::TypeOf<Everything>();
  // Forces a row for each registered member, so a member added later cannot go untested.
  ASSERT_EQ(type->serializedMembers().size(), rows.size());
  Everything src;
  for (const auto& r : rows) ASSERT_TRUE(type->FindMember(r.member)->Set(&src, r.value)) << r.member;
  // Formats that keep every float exactly (7 digits would not: 0.70710677 needs 8).
  for (rt::NumberFormat format : {rt::NumberFormat::RoundTrip(), rt::NumberFormat::Widened15()}) {
    // An indent of -1 writes compact text and 2 writes indented text, so each number format is
    // read back from both layouts.
    for (int indent : {-1, 2}) {
      std::string text = rt::RecordJson::Write(src, format, indent);
      Everything back;
      back.shared.reset();
      ASSERT_TRUE(rt::RecordJson::Read(text, back)) << text;
      for (const auto& r : rows) {
        const rt::MemberInfo* m = type->FindMember(r.member);
        // Compares the two objects as variants through the registered getters, so one check serves
        // scalars, records and nested lists alike.
        EXPECT_EQ(m->Get(&back), m->Get(&src)) << r.member << " in " << text;
      }
    }
  }
  // Null records and empty sequences, and non-finite floats.
  src.shared.reset();
  src.list.clear();
  // JSON numbers cannot express infinity or NaN. They are checked with isinf and isnan because a
  // NaN is not equal to itself, so the comparison used above could not confirm it.
  src.f = std::numeric_limits<float>::infinity();
  src.d = std::nan("");
  Everything back;
  ASSERT_TRUE(rt::RecordJson::Read(rt::RecordJson::Write(src), back));
  EXPECT_EQ(back.shared, nullptr);
  EXPECT_TRUE(back.list.empty());
  EXPECT_TRUE(std::isinf(back.f));
  EXPECT_TRUE(std::isnan(back.d));
}

TEST_F(RecordJsonTest, NumberFormatsGiveTheDocumentsExactForms) {
  struct Row {
    rt::NumberFormat format;
    float f;
    std::string expect;
  };
  // With seven digits, 1234567 still fits and stays plain, while 12345678 has eight and is rounded
  // to 1.234568E+07. Exponents are written with a capital E, a sign and two digits. Widened15
  // shows the float as the double it widens to, so 0.1f gives 0.100000001490116, while RoundTrip
  // prints the short form 0.1.
  const std::vector<Row> rows = {
      {rt::NumberFormat::Significant7(), 5e-05f, "5E-05"},
      {rt::NumberFormat::Significant7(), 0.0001f, "0.0001"},
      {rt::NumberFormat::Significant7(), 0.1f, "0.1"},
      {rt::NumberFormat::Significant7(), 1234567.f, "1234567"},
      {rt::NumberFormat::Significant7(), 12345678.f, "1.234568E+07"},
      {rt::NumberFormat::Significant7(), -2.5f, "-2.5"},
      {rt::NumberFormat::Significant7(), 0.f, "0"},
      {rt::NumberFormat::Significant7(), 0.70710677f, "0.7071068"},
      {rt::NumberFormat::Widened15(), 0.1f, "0.100000001490116"},
      {rt::NumberFormat::Widened15(), 3.f, "3"},
      {rt::NumberFormat::RoundTrip(), 0.1f, "0.1"},
      {rt::NumberFormat::RoundTrip(), 1e-7f, "1E-07"},
      {rt::NumberFormat::RoundTrip(), 1e30f, "1E+30"},
  };
  for (const auto& r : rows) {
    // A new writer for each row, so str() holds that one number.
    rt::JsonTextOut out(r.format);
    out.Float(r.f);
    EXPECT_EQ(out.str(), r.expect) << r.f;
  }
  // A document of floats written in the 7-digit form.
  rt::Json doc = rt::Json::parse(R"({"a":[5e-05,1.5],"b":{"c":0.1}})");
  // The parsed document holds these numbers as doubles, yet the chosen format applies to them too:
  // 5e-05 comes out as 5E-05, also inside arrays and objects.
  EXPECT_EQ(rt::WriteJson(doc, rt::NumberFormat::Significant7(), -1, true), R"({"a":[5E-05,1.5],"b":{"c":0.1}})");
  EXPECT_EQ(rt::WriteJson(doc, rt::NumberFormat::Significant7(), 1),
            "{\n \"a\": [\n  5E-05,\n  1.5\n ],\n \"b\": {\n  \"c\": 0.1\n }\n}");
}

TEST_F(RecordJsonTest, BadInputIsRefusedWithOneLineNamingTheMember) {
  struct Row {
    const char* json;
    const char* error;  // part of the logged line
  };
  // Values sit just outside what is allowed where a range matters: 256 is one past the largest
  // uint8_t. Errors inside a value add their own step after the member, so the string in [1, "2"]
  // is reported as "Everything.list: [1]", counted from zero.
  const std::vector<Row> rows = {
      {R"({"u8": 256})", "Everything.u8: Value was either too large"},
      {R"({"i32": 1.5})", "Everything.i32: expected an integer"},
      {R"({"b": "true"})", "Everything.b: expected a boolean"},
      {R"({"e": "C"})", "'C' is not a value of jsontest.Kind"},
      {R"({"v3": {"x": "1"}})", "Everything.v3: x: expected a number"},
      {R"({"list": [1, "2"]})", "Everything.list: [1]: expected an integer"},
      {R"({"inner": [1]})", "Everything.inner: expected an object"},
      {R"({"bytes": "abc"})", "Everything.bytes: bad base64"},
      {R"([1, 2])", "expected an object"},
      {R"({"b": tru)", "parse error"},
      {"", "parse error"},
  };
  for (const auto& r : rows) {
    std::vector<std::string> lines;
    int token = rt::LogEvents::AddGameThread(
        [&](const std::string& m, const std::string&, rt::LogType) { lines.push_back(m); });
    Everything e;
    EXPECT_FALSE(rt::RecordJson::Read(r.json, e)) << r.json;
    // Removed before the ASSERT below, which leaves the function on failure; the callback refers
    // to this row's list and must not outlive it.
    rt::LogEvents::Remove(token);
    ASSERT_EQ(lines.size(), 1u) << r.json;
    EXPECT_THAT(lines[0], ::testing::HasSubstr(r.error));
  }
  // Unknown keys are ignored, absent members keep their values.
  Everything e;
  // The document does not mention i32, so the 5 set here must survive the read.
  e.i32 = 5;
  EXPECT_TRUE(rt::RecordJson::Read(R"({"unknown": {"x": 1}, "b": true})", e));
  EXPECT_TRUE(e.b);
  EXPECT_EQ(e.i32, 5);
  // Nesting beyond the limit is refused, not followed.
  std::string deep;
  // Builds {"next":{"next": ... null}} with 200 levels. The text is well formed, so depth is the
  // only reason to refuse it.
  for (int i = 0; i < 200; ++i) deep += "{\"next\":";
  deep += "null";
  for (int i = 0; i < 200; ++i) deep += "}";
  ErrorCounter errors;
  jsontest::Deep d;
  EXPECT_FALSE(rt::RecordJson::Read(deep, d));
  EXPECT_EQ(errors.errors, 1);
}

}  // namespace

namespace {

// Outside JSON is one whole document, nested no deeper than the limit, checked while it is read.
TEST(ParseJsonTest, TakesOneWholeDocumentNestedNoDeeperThanTheLimit) {
  // Wraps the inner text in the given number of levels. For objects each level opens with a key,
  // so depth 2 around 1 gives {"k":{"k":1}}; an object therefore needs an inner value, while
  // arrays may stay empty.
  auto nested = [](int depth, char open, char close, const char* inner) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += open == '{' ? std::string("{\"k\":") : std::string(1, open);
    s += inner;
    s.append(size_t(depth), close);
    return s;
  };
  // The texts are built from the constant but the expected messages spell out 512, so changing the
  // limit means changing those strings too.
  const int limit = rt::kMaxJsonDepth;
  struct Row {
    std::string text;
    const char* error;  // nullptr: accepted
  };
  // Texts with a NUL byte are given an explicit length, because a C string would end there. In the
  // first one {"a":1} takes offsets 0 to 6, the NUL is at 7, and seven more characters make 15.
  // The row cut to 100000 opening brackets is never closed, yet it must fail on depth, since that
  // is reached before the end of the text.
  const std::vector<Row> rows = {
      {nested(limit, '[', ']', ""), nullptr},
      {nested(limit, '{', '}', "1"), nullptr},
      {nested(limit + 1, '[', ']', ""), "nested deeper than 512 levels"},
      {nested(limit + 1, '{', '}', "1"), "nested deeper than 512 levels"},
      // Far past the limit: refused without building (or recursing into) the tree.
      {nested(100000, '[', ']', ""), "nested deeper than 512 levels"},
      {nested(100000, '[', ']', "").substr(0, 100000), "nested deeper than 512 levels"},
      {std::string("{\"a\":1}\0garbage", 15), "a NUL byte at offset 7 of 15"},
      {std::string("[1,\0]", 5), "a NUL byte at offset 3"},
      {"{\"a\":1} trailing", "parse error at line 1"},
      {"{\"a\":1}{}", "parse error"},
      {"", "parse error"},
      {" [1, 2] \n", nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text.substr(0, 40));
    // Starts as a filled array, so a null document after a failure shows that ParseJson cleared
    // it.
    rt::Json doc = rt::Json::array({1});
    std::string error;
    const bool ok = rt::ParseJson(r.text, doc, error);
    if (!r.error) {
      EXPECT_TRUE(ok) << error;
      continue;
    }
    EXPECT_FALSE(ok);
    EXPECT_THAT(error, ::testing::HasSubstr(r.error));
    // The JSON library puts its own exception name into its messages; that part must not reach the
    // caller.
    EXPECT_THAT(error, ::testing::Not(::testing::HasSubstr("json.exception")));
    EXPECT_TRUE(doc.is_null());  // nothing half-read is left behind
  }
  std::string error;
  rt::Json doc;
  // The last argument replaces the default limit and is inclusive: 8 levels pass and 9 fail.
  EXPECT_TRUE(rt::ParseJson(nested(8, '[', ']', ""), doc, error, 8));
  EXPECT_FALSE(rt::ParseJson(nested(9, '[', ']', ""), doc, error, 8));
  EXPECT_EQ(error, "nested deeper than 8 levels");
}

TEST(ParseJsonTest, DescribeJsonCutsAndReplacesWhatItCannotPrint) {
  EXPECT_EQ(rt::DescribeJson(rt::Json("ab")), "\"ab\"");
  EXPECT_EQ(rt::DescribeJson(rt::Json(std::string("\xff", 1))), "\"\xEF\xBF\xBD\"");  // invalid UTF-8, replaced
  // The limit counts the opening quote: one quote and nine letters make 10, then the dots follow.
  EXPECT_EQ(rt::DescribeJson(rt::Json(std::string(200, 'x')), 10), "\"xxxxxxxxx...");
  // The quote and the first two-byte character take 3 bytes. The second character would end at
  // byte 5, past the limit of 4, so it is left out whole.
  EXPECT_EQ(rt::DescribeJson(rt::Json("\xC3\xA9\xC3\xA9"), 4), "\"\xC3\xA9...");  // whole characters only
}

}  // namespace
