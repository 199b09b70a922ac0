// The in-place record reader names where a document failed, also inside values it skips.
#include "runtime/engine/record_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/runtime/engine/engine_fixture.h"

namespace readertest {

struct Leaf {
  int n = 0;
};

// Offers a plain member, a nested record and a list of records, which give the path forms "a",
// "leaf.n" and "leaves[1].odd".
struct Branch {
  int a = 0;
  Leaf leaf;
  std::vector<Leaf> leaves;
};

}  // namespace readertest

RT_TYPE(readertest::Leaf) { t.Field("n", &readertest::Leaf::n); }
RT_TYPE(readertest::Branch) {
  t.Field("a", &readertest::Branch::a);
  t.Field("leaf", &readertest::Branch::leaf);
  t.Field("leaves", &readertest::Branch::leaves);
}

namespace {

using RecordReaderTest = enginetest::EngineTest;

// Deep(2) gives "[[]]". The brackets always balance, so nesting is the only fault such a text can
// have.
std::string Deep(int levels) { return std::string(size_t(levels), '[') + std::string(size_t(levels), ']'); }

TEST_F(RecordReaderTest, AFailureNamesThePathOfTheKeyItIsUnderKnownOrNot) {
  // Keys such as "zzz" and "odd" are not registered, so their values are skipped, but they still
  // appear in the path. The last two rows fail at a known key after a skipped one, which shows
  // that the skipped key has been taken off the path again.
  struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      {R"({"a":1,"zzz":)" + Deep(100000) + "}", "zzz: nested deeper than 64 levels"},
      {R"({"zzz":)" + Deep(100000) + "}", "zzz: nested deeper than 64 levels"},
      {R"({"a":1,"zzz":{"k":)" + Deep(100) + "}}", "zzz: nested deeper than 64 levels"},
      {R"({"a":1,"leaf":{"n":2,"odd":)" + Deep(100) + "}}", "leaf.odd: nested deeper than 64 levels"},
      {R"({"leaves":[{"n":1},{"n":2,"odd":)" + Deep(100) + "}]}", "leaves[1].odd: nested deeper than 64 levels"},
      {R"({"zzz":[1],"a":"x"})", "a: expected a value of int, got string"},
      {R"({"a":1,"zzz":{"leaf":1},"leaf":{"n":true}})", "leaf.n: expected a value of int, got bool"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    readertest::Branch b;
    std::string error;
    EXPECT_FALSE(rt::ReadRecordInPlace(c.text, b, error));
    EXPECT_EQ(error, c.error);
  }
  // Skipped values that stay within the limit are read past.
  readertest::Branch b;
  std::string error;
  // Sixty levels inside the outer object stay below the limit of 64. The members after each
  // skipped value must still be read, which shows that skipping stops at the right place.
  ASSERT_TRUE(rt::ReadRecordInPlace(R"({"zzz":)" + Deep(60) + R"(,"a":3,"leaf":{"x":{"y":[]},"n":4}})", b, error))
      << error;
  EXPECT_EQ(b.a, 3);
  EXPECT_EQ(b.leaf.n, 4);
}

}  // namespace
