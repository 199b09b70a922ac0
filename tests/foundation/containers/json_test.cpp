/*
 * Pins down the flat text form in which a HashTable is written and read back: key:value pairs,
 * each closed by a comma, with braces round each table when several are joined. Expected texts are
 * spelled out in full, so a change of separator, order or refusal rule shows up here. EntriesOf
 * flattens a table into a vector, so comparisons cover the order of the pairs as well as their
 * content.
 */
#include <gmock/gmock.h>

#include <map>
#include <string>
#include <vector>

#include "foundation/containers/hash_table.h"
#include "foundation/containers/json.h"
#include "runtime/engine/log.h"

using ::testing::ElementsAre;
using ::testing::Pair;

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

Entries EntriesOf(const HashTable& t) {
  Entries e;
  for (const auto& kv : t.GetHashtable().entries()) e.push_back(kv);
  return e;
}

struct DecodeCase {
  std::string text;
  Entries expected;
};

TEST(FlatJsonTest, DecodeCases) {
  // A pair counts only once its closing comma is reached, so "a:1,b:2" loses b. A repeated key
  // keeps its last value, "x," has no colon and lands under key "0", and "a:b:c," keeps just its
  // last two pieces. Empty text gives an empty table, not null.
  const std::vector<DecodeCase> cases = {
      {"a:1,b:xy,", {{"a", "1"}, {"b", "xy"}}},
      {"a:1,b:2", {{"a", "1"}}},  // no final ","
      {"a:1,a:2,", {{"a", "2"}}},
      {"x,", {{"0", "x"}}},
      {"a:b:c,", {{"b", "c"}}},
      {"", {}},
      {":,", {{"", ""}}},
      {"k:\xe4\xbd\xa0\xe5\xa5\xbd,", {{"k", "\xe4\xbd\xa0\xe5\xa5\xbd"}}},
  };
  for (const auto& c : cases) {
    auto t = Json::Decode(c.text);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(EntriesOf(*t), c.expected) << c.text;
  }
}

TEST(FlatJsonTest, EncodeKeepsOrderAndRoundTrips) {
  auto t = HashTable::Create();
  t->Set("b", "xy");
  t->Set("a", "1");
  EXPECT_EQ(Json::Encode(*t), "b:xy,a:1,");
  EXPECT_EQ(t->ToJson(), "b:xy,a:1,");
  EXPECT_EQ(EntriesOf(*HashTable::CreateWithJson(t->ToJson())), EntriesOf(*t));
  EXPECT_EQ(Json::Encode(*HashTable::Create()), "");
}

TEST(FlatJsonTest, EncoderRefusesSeparatorsWithAnErrorLine) {
  std::vector<std::string> errors;
  // The callback writes to the local errors vector, so it has to be removed before that vector
  // goes out of scope.
  int token = rt::LogEvents::AddThreaded([&](const std::string& m, const std::string&, rt::LogType t) {
    if (t == rt::LogType::Error) errors.push_back(m);
  });
  auto t = HashTable::Create();
  t->Set("ok", "1");
  t->Set("v", "a:b");
  t->Set("w", "a,b");
  t->Set("k:", "x");
  t->Set("end", "2");
  std::string text = Json::Encode(*t);
  rt::LogEvents::Remove(token);
  // Three of the five pairs hold a separator in the key or the value. Each is left out with its
  // own error line, while ok and end keep their order.
  EXPECT_EQ(text, "ok:1,end:2,");
  EXPECT_EQ(errors.size(), 3u);
}

TEST(FlatJsonTest, MultiEncodeDecode) {
  auto a = HashTable::Create();
  a->Set("a", "1");
  auto b = HashTable::Create();
  b->Set("b", "2");
  std::string text = Json::MultiEncode({a, b});
  EXPECT_EQ(text, "{a:1,}{b:2,}");
  auto list = Json::MultiDecode(text);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->size(), 2u);
  EXPECT_THAT(EntriesOf(*(*list)[0]), ElementsAre(Pair("a", "1")));
  EXPECT_THAT(EntriesOf(*(*list)[1]), ElementsAre(Pair("b", "2")));

  // An empty pair of braces is one table with no entries, whereas text without braces gives null
  // rather than an empty list.
  auto one = Json::MultiDecode("{}");
  ASSERT_NE(one, nullptr);
  ASSERT_EQ(one->size(), 1u);
  EXPECT_EQ((*one)[0]->Count(), 0);
  EXPECT_EQ(Json::MultiDecode(""), nullptr);
  EXPECT_EQ(Json::MultiDecode("no braces"), nullptr);
  // Malformed: a "}" before the start of its table.
  EXPECT_EQ(Json::MultiDecode("}"), nullptr);
  // The stray brace spoils the whole result: the well-formed first table is not returned either.
  EXPECT_EQ(Json::MultiDecode("{a:1,}}"), nullptr);

  // A "}" would cut its table short when read back: that pair is left out, the table and its other
  // pairs stay, so the tables after it keep their places; a "{" reads back as text.
  auto braces = HashTable::Create();
  braces->Set("x", "}");
  braces->Set("y", "{z");
  braces->Set("w}", "3");
  std::string mixed = Json::MultiEncode({a, braces, b});
  EXPECT_EQ(mixed, "{a:1,}{y:{z,}{b:2,}");
  auto back = Json::MultiDecode(mixed);
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->size(), 3u);
  EXPECT_THAT(EntriesOf(*(*back)[1]), ElementsAre(Pair("y", "{z")));
  EXPECT_THAT(EntriesOf(*(*back)[2]), ElementsAre(Pair("b", "2")));
}

}  // namespace
