/*
 * Exercises access to fields and methods by name through TypeAccessWrapper. Widget is described to
 * the type registry, then wrapped either as an instance held in a Variant or as a bare type for
 * static members. The calls on one widget build on each other, because Add changes count and
 * returns the new total.
 */
#include <gmock/gmock.h>

#include "foundation/util/type_access_wrapper.h"
#include "tests/runtime/engine/engine_fixture.h"

namespace tawtest {
struct Widget {
  int count = 1;
  std::string label = "w";
  static inline int made = 0;
  int Add(int a, int b) { return count += a + b; }
  int Add(int a) { return count += a; }
  int secret() const { return 42; }
  static int Twice(int v) { return v * 2; }
};
}  // namespace tawtest

RT_TYPE(tawtest::Widget) {
  t.Field("count", &tawtest::Widget::count);
  t.Field("label", &tawtest::Widget::label);
  t.StaticField("made", &tawtest::Widget::made);
  // The casts pick one overload each; the bare name would be ambiguous.
  t.Method("Add", static_cast<int (tawtest::Widget::*)(int, int)>(&tawtest::Widget::Add));
  t.Method("Add", static_cast<int (tawtest::Widget::*)(int)>(&tawtest::Widget::Add));
  // Public in C++ but registered as private, which is what the wrapper goes by.
  t.Method("secret", &tawtest::Widget::secret).Private();
  t.Method("Twice", &tawtest::Widget::Twice);
}

namespace {

rt::Variant MakeWidget() {
  const rt::TypeInfo* type = rt::TypeRegistry::Get(typeid(tawtest::Widget));
  return rt::Variant::FromHost(std::make_shared<tawtest::Widget>(), type);
}

TEST(TypeAccessWrapperTest, ReadsWritesAndCallsByName) {
  rt::Variant w = MakeWidget();
  TypeAccessWrapper access(w);
  EXPECT_EQ(access.GetProperty("count"), rt::Variant(1));
  access.SetProperty("label", rt::Variant("renamed"));
  EXPECT_EQ(access.GetProperty("label").AsString(), "renamed");
  EXPECT_TRUE(access.GetProperty("nothing").IsNull());
  access.SetProperty("nothing", rt::Variant(1));  // no such member: nothing happens
  // The text cannot become an int, so the write throws and count stays 1. The sums below rely on
  // that: 1 + 2 + 3 = 6, then 6 + 4 = 10, then 10 + 1 = 11.
  EXPECT_THROW(access.SetProperty("count", rt::Variant("abc")), std::invalid_argument);
  EXPECT_EQ(access.CallMethod("Add", {rt::Variant(2), rt::Variant(3)}), rt::Variant(6));
  EXPECT_EQ(access.CallMethod("Add", {rt::Variant(4)}), rt::Variant(10));
  // The static field made is left out of the names.
  EXPECT_THAT(access.GetPropertyNames(), ::testing::ElementsAre("count", "label"));
  // Non-public members only when asked.
  EXPECT_THROW(access.CallMethod("secret", {}), std::invalid_argument);
  EXPECT_EQ(TypeAccessWrapper::CallFunc(w, "secret", {}), rt::Variant(42));
  // The parameter list selects the overload, here the one taking a single int.
  auto bound = access.GetMethod("Add", {rt::TypeRegistry::Builtin(rt::VariantKind::Int32)});
  EXPECT_EQ(bound(std::vector<rt::Variant>{rt::Variant(1)}), rt::Variant(11));
  EXPECT_THROW(access.GetMethod("Add", {}), std::invalid_argument);
}

TEST(TypeAccessWrapperTest, StaticAccessAndMisuse) {
  const rt::TypeInfo* type = rt::TypeRegistry::Get(typeid(tawtest::Widget));
  TypeAccessWrapper statics(type);
  statics.SetStaticProperty("made", rt::Variant(5));
  EXPECT_EQ(tawtest::Widget::made, 5);
  EXPECT_EQ(statics.GetStaticProperty("made"), rt::Variant(5));
  try {
    statics.GetProperty("count");
    FAIL();
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "Can only access static members.");
  }
  // The cast tells the compiler which constructor a null argument is meant for.
  EXPECT_THROW(TypeAccessWrapper(static_cast<const rt::TypeInfo*>(nullptr)), std::invalid_argument);
  try {
    TypeAccessWrapper wrong(rt::TypeRegistry::Get(typeid(rt::Transform)), MakeWidget());
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Wrapped Object must be of type assignable to target type.");
  }
}

}  // namespace
