// The inspector's member rules over the type registry: which fields and properties are editable,
// defaults, script components, assignable classes, and members named in code.
#include <gmock/gmock.h>

#include "editor_panels/inspector/reflection.h"
#include "platform/sdk/umeng_sdk_host.h"
#include "runtime/engine/component.h"
#include "runtime/engine/transform.h"
#include "runtime/physics/collider.h"

namespace inspecttest {

// Registered as a base, to show that its field is not listed among those of the derived type.
struct InspBase {
  int inherited = 1;
};

enum class InspMode { Off = 0, On = 3 };

// Each member stands for one case of the rules, and the markers that make the difference are set
// in the registration, not here.
class InspFixture : public InspBase {
 public:
  int open = 2;
  int skipped = 3;
  std::string title = "t";
  float both() const { return both_; }
  void SetBoth(float v) { both_ = v; }
  int readOnly() const { return 7; }
  int halfOpen() const { return half_; }
  void SetHalfOpen(int v) { half_ = v; }
  void Poke() {}

 private:
  // The registration names the private fields kept_ and hidden_, which would not compile without
  // this access.
  RT_REFLECT_ACCESS;
  int kept_ = 4;
  int hidden_ = 5;
  float both_ = 0;
  int half_ = 0;
};

class InspScript : public rt::ScriptBehaviour {
 public:
  int speed = 1;
};

}  // namespace inspecttest

using inspecttest::InspBase;
using inspecttest::InspFixture;

RT_TYPE(inspecttest::InspBase) { t.Field("inherited", &inspecttest::InspBase::inherited); }
RT_TYPE(inspecttest::InspMode) { RT_ENUM_VALUES(t, inspecttest::InspMode, Off, On); }
// The order of these lines is the order the tests expect. In the class kept_ comes after title,
// but it is registered before it, and the result is open, kept, title.
RT_TYPE(inspecttest::InspFixture, inspecttest::InspBase) {
  using T = inspecttest::InspFixture;
  t.Field("open", &T::open);
  t.Field("skipped", &T::skipped).Ignore();
  // Serialized makes a private field editable; the hidden field below has no such marker and stays
  // out.
  t.Field("kept", &T::kept_).Private().Serialized();
  t.Field("hidden", &T::hidden_).Private();
  t.Field("title", &T::title);
  t.Property("both", &T::both, &T::SetBoth);
  // This entry and markedHalfOpen share the same accessors and differ only in Serialized, which
  // alone decides whether a property with a private setter is editable.
  t.Property("halfOpen", &T::halfOpen, &T::SetHalfOpen).PrivateSetter();
  t.Property("markedHalfOpen", &T::halfOpen, &T::SetHalfOpen).PrivateSetter().Serialized();
  t.Property("readOnly", &T::readOnly);
  // Has a public getter and setter like "both", so only Ignore keeps it out.
  t.Property("ignoredBoth", &T::both, &T::SetBoth).Ignore();
  t.Method("Poke", &T::Poke);
}
RT_TYPE(inspecttest::InspScript, rt::ScriptBehaviour) { t.Field("speed", &inspecttest::InspScript::speed); }

namespace {

using ::testing::ElementsAre;

std::vector<std::string> Names(const Reflection::Members& members) {
  std::vector<std::string> out;
  for (const auto* m : members) out.push_back(m->name);
  return out;
}

TEST(ReflectionTest, EditableMembersFollowVisibilityAndMarkersInDeclarationOrder) {
  const rt::TypeInfo* fixture = rt::TypeOf<InspFixture>();
  EXPECT_THAT(Names(Reflection::GetSerializableFields(fixture)), ElementsAre("open", "kept", "title"));
  EXPECT_THAT(Names(Reflection::GetSerializableProperties(fixture)), ElementsAre("both", "markedHalfOpen"));
  // Inherited members belong to their own type only.
  EXPECT_THAT(Names(Reflection::GetSerializableFields(rt::TypeOf<InspBase>())), ElementsAre("inherited"));
  // Asks about each member singly, so that the check on one member and the lists above are held to
  // the same rules.
  const struct {
    const char* member;
    bool editable;
  } cases[] = {{"open", true},           {"skipped", false},  {"kept", true},
               {"hidden", false},        {"both", true},      {"halfOpen", false},
               {"markedHalfOpen", true}, {"readOnly", false}, {"ignoredBoth", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.member);
    const rt::MemberInfo* m = fixture->FindMember(c.member);
    // Stops the test on a misspelled name, because the pointer is dereferenced next.
    ASSERT_TRUE(m);
    EXPECT_EQ(Reflection::IsSerializable(*m), c.editable);
  }
  EXPECT_TRUE(Reflection::GetSerializableFields(nullptr).empty());
}

// Value types give their zero and strings give empty text, while a class type, like a missing
// type, gives a null variant.
TEST(ReflectionTest, DefaultsByKindOfType) {
  EXPECT_EQ(Reflection::GetDefault(rt::TypeOf<std::string>()).kind(), rt::VariantKind::String);
  EXPECT_EQ(Reflection::GetDefault(rt::TypeOf<std::string>()).AsString(), "");
  EXPECT_EQ(Reflection::GetDefault(rt::TypeOf<int32_t>()), rt::Variant(int32_t(0)));
  EXPECT_EQ(Reflection::GetDefault(rt::TypeOf<float>()), rt::Variant(0.0f));
  EXPECT_EQ(Reflection::GetDefault(rt::TypeOf<bool>()), rt::Variant(false));
  // All four parts are zero, so this is not the identity rotation, whose w would be 1.
  EXPECT_EQ(Reflection::GetDefault(rt::TypeOf<rt::Quaternion>()), rt::Variant(rt::Quaternion(0, 0, 0, 0)));
  EXPECT_EQ(Reflection::GetDefault(rt::TypeOf<rt::Vector3>()), rt::Variant(rt::Vector3(0, 0, 0)));
  // The default keeps the enum kind and does not decay to a plain integer.
  const rt::Variant mode = Reflection::GetDefault(rt::TypeOf<inspecttest::InspMode>());
  EXPECT_EQ(mode.kind(), rt::VariantKind::Enum);
  EXPECT_EQ(mode.AsInt64(), 0);
  EXPECT_TRUE(Reflection::GetDefault(rt::TypeOf<InspFixture>()).IsNull());
  EXPECT_TRUE(Reflection::GetDefault(nullptr).IsNull());
}

TEST(ReflectionTest, ScriptsClassesAndBaseTypes) {
  EXPECT_TRUE(Reflection::IsScript(rt::TypeOf<inspecttest::InspScript>()));
  EXPECT_TRUE(Reflection::IsScript(rt::TypeOf<UmengSDKHost>()));
  // ScriptBehaviour itself does not count as a script, only classes derived from it.
  EXPECT_FALSE(Reflection::IsScript(rt::TypeOf<rt::ScriptBehaviour>()));
  EXPECT_FALSE(Reflection::IsScript(rt::TypeOf<rt::Transform>()));
  EXPECT_FALSE(Reflection::IsScript(rt::TypeOf<rt::BoxCollider>()));
  EXPECT_FALSE(Reflection::IsScript(rt::TypeOf<InspFixture>()));

  EXPECT_EQ(Reflection::BaseType(rt::TypeOf<InspFixture>()), rt::TypeOf<InspBase>());
  EXPECT_TRUE(Reflection::IsEnum(rt::TypeOf<inspecttest::InspMode>()));
  EXPECT_TRUE(Reflection::IsValueType(rt::TypeOf<int32_t>()));
  EXPECT_TRUE(Reflection::IsClass(rt::TypeOf<InspFixture>()));
  EXPECT_FALSE(Reflection::IsClass(rt::TypeOf<rt::Vector3>()));
  // The two containers are told apart: a std::vector is a generic type and not an array, while an
  // rt::Array is an array.
  EXPECT_TRUE(Reflection::IsGenericType(rt::TypeOf<std::vector<int32_t>>()));
  EXPECT_TRUE(Reflection::IsArray(rt::TypeOf<rt::Array<int32_t>>()));
  EXPECT_FALSE(Reflection::IsArray(rt::TypeOf<std::vector<int32_t>>()));

  const auto assignable = Reflection::GetAssignableFromTypes(rt::TypeOf<InspBase>());
  // The type itself comes first, then the derived one. The match is exact, so registering another
  // class under InspBase in this program would break it.
  EXPECT_THAT(assignable, ElementsAre(rt::TypeOf<InspBase>(), rt::TypeOf<InspFixture>()));
  const auto own = Reflection::GetAllFromCurrentAssembly();
  EXPECT_NE(std::find(own.begin(), own.end(), rt::TypeOf<InspFixture>()), own.end());
  // Types of the engine are left out of the program's own.
  EXPECT_EQ(std::find(own.begin(), own.end(), rt::TypeOf<rt::Transform>()), own.end());
}

// The pointer ties the call to a real member at compile time, while the name finds the registered
// description, so the two have to agree.
TEST(StrongTest, MembersNamedInCodeFindTheirDescriptions) {
  const rt::MemberInfo& open = Strong::MemberInfo(&InspFixture::open, "open");
  EXPECT_EQ(open.name, "open");
  EXPECT_EQ(open.kind, rt::MemberKind::Field);
  const rt::MemberInfo& position = Strong::PropertyInfo(&rt::Transform::position, "position");
  EXPECT_EQ(position.kind, rt::MemberKind::Property);
  EXPECT_EQ(position.declaringType, rt::TypeOf<rt::Transform>());
  // Inherited members are found on the derived type.
  EXPECT_EQ(Strong::MemberInfo(&InspFixture::inherited, "inherited").declaringType, rt::TypeOf<InspBase>());
  // Asking for a property but naming a field is an error of kind, distinct from the unknown name
  // in the next check.
  EXPECT_THROW(Strong::PropertyInfo(&InspFixture::open, "open"), std::bad_cast);
  EXPECT_THROW(Strong::MemberInfo(&InspFixture::open, "opn"), std::logic_error);
  const rt::MethodInfo* poke = Strong::MethodInfo(&InspFixture::Poke, "Poke");
  ASSERT_TRUE(poke);
  EXPECT_EQ(poke->name, "Poke");
  // Unlike MemberInfo, which throws on an unknown name, this returns null, so callers have to test
  // the result.
  EXPECT_EQ(Strong::MethodInfo(&InspFixture::Poke, "Prod"), nullptr);
}

}  // namespace
