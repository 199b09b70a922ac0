/*
 * Checks that objects can be made from a type name only when the class was put on the creatable
 * list. The types are described and listed at file scope, before the test body runs.
 * QXObject::Create also demands the QXObject base, while Utils::Create accepts a listed class
 * without it.
 */
#include <gmock/gmock.h>

#include "foundation/core/qx_object.h"
#include "foundation/util/creatable.h"
#include "foundation/util/utils.h"
#include "tests/runtime/engine/engine_fixture.h"

namespace creatabletest {
struct Spawned : QXObject {
  int value = 7;
};
// Described to the type registry but not listed, so both ways of creating it fail.
struct NotListed : QXObject {};
struct PlainListed {
  int x = 3;
};
}  // namespace creatabletest

RT_TYPE(creatabletest::Spawned, QXObject) { t.Field("value", &creatabletest::Spawned::value); }
RT_TYPE(creatabletest::NotListed, QXObject) {}
RT_TYPE(creatabletest::PlainListed) { t.Field("x", &creatabletest::PlainListed::x); }
CREATABLE_CLASS(creatabletest::Spawned);
CREATABLE_CLASS(creatabletest::PlainListed);

namespace {

TEST(CreatableTest, OnlyListedClassesAreMadeByName) {
  rt::Statics::ResetAll();
  std::vector<std::string> errors;
  rt::LogEvents::AddThreaded([&](const std::string& m, const std::string&, rt::LogType t) {
    if (t == rt::LogType::Error) errors.push_back(m);
  });
  auto made = QXObject::Create<creatabletest::Spawned>("Spawned");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->value, 7);
  EXPECT_THAT(QXObject::track_list, ::testing::Contains(made.get()));
  // The full name is written with a dot where C++ has a double colon.
  EXPECT_EQ(QXObject::Create("creatabletest.Spawned") != nullptr, true) << "full names work too";
  EXPECT_EQ(QXObject::Create("NotListed"), nullptr);
  EXPECT_EQ(QXObject::Create("Nope"), nullptr);
  EXPECT_EQ(QXObject::Create("PlainListed"), nullptr);
  // Successful creations add no line, so the three refusals stand alone and in call order.
  EXPECT_THAT(errors, ::testing::ElementsAre("UnKnown type:NotListed", "UnKnown type:Nope",
                                             "class PlainListed not the subclass of QXObject"));
  rt::Variant v = Utils::Create("PlainListed");
  ASSERT_FALSE(v.IsNull());
  EXPECT_EQ(static_cast<creatabletest::PlainListed*>(v.AsPointer())->x, 3);
  EXPECT_TRUE(Utils::Create("NotListed").IsNull());
  EXPECT_EQ(errors.back(), "UnKnown type:NotListed");
}

}  // namespace
