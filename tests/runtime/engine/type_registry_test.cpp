/*
 * Registers a handful of sample types and checks that the registry can describe, read, write,
 * convert, call and construct them by name. The RT_TYPE blocks attach names and markers to C++
 * members; the tests then fetch a TypeInfo, pick a MemberInfo from it and pass values through
 * rt::Variant. Mover and FastMover carry the inheritance cases, Route the list cases and Counter
 * the plain class cases. The expected member lists depend on the order of the registration calls,
 * so reordering those changes the results.
 */
#include <gmock/gmock.h>

#include "runtime/engine/block_list.h"
#include "runtime/engine/type_registry.h"
#include "tests/runtime/engine/engine_fixture.h"

using namespace enginetest;

namespace regtest {

// The values have gaps, so position and value differ: Fast sits at index 2 but has value 5. A
// registry that stored positions would fail the check on enumValues.
enum class Mode { Off = 0, Slow = 2, Fast = 5 };

struct IDamageable {
  virtual ~IDamageable() = default;
  virtual int Hp() const = 0;
};

struct Stats {
  int hp = 10;
  float speed = 1.5f;
  std::string label = "s";
  bool operator==(const Stats&) const = default;
};

// Holds one member of each sort the registration must tell apart: number, enum, lists, record,
// object reference, static, constant, and private with or without a marker. The interface is a
// second base, so a pointer to it need not equal the pointer to the object.
class Mover : public rt::ScriptBehaviour, public IDamageable {
  // The RT_TYPE block below lies outside the class yet takes the addresses of secret_ and
  // notListed_, so it needs this access.
  RT_REFLECT_ACCESS;

 public:
  float speed = 2;
  Mode mode = Mode::Slow;
  std::vector<int> path;
  rt::Array<float> weights;
  Stats stats;
  rt::Ref<rt::Transform> target;
  int hidden = 3;  // public but ignored
  static int created;
  static constexpr int kMax = 9;
  int Hp() const override { return stats.hp; }
  int Add(int a, int b) { return a + b; }
  std::string Add(const std::string& a, const std::string& b) { return a + "+" + b; }
  float Scale(float v, float by) { return v * by; }
  // Written by OnHit and not registered, so the SendMessage test reads it directly.
  std::string last;
  void OnHit(const std::string& what) { last = what; }

 private:
  int secret_ = 7;     // serialised through the marker
  int notListed_ = 1;  // private, unmarked
};
int Mover::created = 0;

// Adds a single member of its own, which lets the tests separate declared members from inherited
// ones and check that boost comes last in the serialised order.
class FastMover : public Mover {
 public:
  int boost = 4;
};

// Not registered: found through its registered base.
class UnregisteredMover : public FastMover {};

// Lists on the object blocks, and a list property whose setter may set another one through
// reflection before it reads what it was given.
class Route : public rt::ScriptBehaviour {
 public:
  rt::BlockList<int> stops;
  rt::BlockList<rt::Ref<rt::Transform>> marks;
  // When set, SetLegs first writes {1, 2} to this other Route. A chain of echoes must end in null,
  // because a cycle would recurse without end.
  Route* echo = nullptr;
  const std::vector<int>& legs() const { return legs_; }
  void SetLegs(const std::vector<int>& given);

 private:
  std::vector<int> legs_;
};

struct Counter {
  int n = 0;
  // The one argument is what Constructor<int> registers; the C++ default of 0 plays no part when a
  // test passes a start value.
  explicit Counter(int start = 0) : n(start) {}
  int Bump(int by) { return n += by; }
};

}  // namespace regtest

RT_TYPE(regtest::Mode) { RT_ENUM_VALUES(t, regtest::Mode, Off, Slow, Fast); }
RT_TYPE(regtest::IDamageable) { t.Flags(rt::TypeFlags::Interface); }
RT_TYPE(regtest::Stats) {
  t.Field("hp", &regtest::Stats::hp);
  t.Field("speed", &regtest::Stats::speed);
  t.Field("label", &regtest::Stats::label);
}
RT_TYPE(regtest::Mover, rt::ScriptBehaviour) {
  using regtest::Mover;
  // The interface link is declared on Mover alone, and FastMover still counts as a subclass of
  // IDamageable through its base.
  t.Implements<regtest::IDamageable>();
  t.Field("speed", &Mover::speed).Description("metres per second");
  t.Field("mode", &Mover::mode);
  t.Field("path", &Mover::path);
  t.Field("weights", &Mover::weights);
  t.Field("stats", &Mover::stats);
  t.Field("target", &Mover::target);
  // Public, yet kept out of serializedMembers by the marker; nothing about the C++ declaration
  // would exclude it.
  t.Field("hidden", &Mover::hidden).Ignore();
  // The registered name has no trailing underscore, so lookups and the serialised list use
  // "secret". Private() alone would drop the member from that list, as happens to notListed;
  // Serialized() brings it back.
  t.Field("secret", &Mover::secret_).Private().Serialized();
  t.Field("notListed", &Mover::notListed_).Private();
  t.StaticField("created", &Mover::created);
  t.Constant("kMax", Mover::kMax);
  // Registered with a getter and no setter, which is why canWrite is false and the serialised list
  // leaves it out.
  t.Property("hp", &Mover::Hp);
  // Add is overloaded, so &Mover::Add alone has no single type; the cast picks the overload to
  // register. Both go in under one name and Invoke chooses between them by arguments.
  t.Method("Add", static_cast<int (Mover::*)(int, int)>(&Mover::Add));
  t.Method("Add", static_cast<std::string (Mover::*)(const std::string&, const std::string&)>(&Mover::Add));
  // One default for two parameters belongs to the last one. Scale called with 1.5 alone therefore
  // runs as 1.5 * 2 = 3.
  t.Method("Scale", &Mover::Scale).Params({"v", "by"}).Defaults({2.0f});
  t.Method("OnHit", &Mover::OnHit);
}
RT_TYPE(regtest::FastMover, regtest::Mover) { t.Field("boost", &regtest::FastMover::boost); }
RT_TYPE(regtest::Route, rt::ScriptBehaviour) {
  using regtest::Route;
  t.Field("stops", &Route::stops);
  t.Field("marks", &Route::marks);
  t.Property("legs", &Route::legs, &Route::SetLegs);
}
// The nested Set goes through the same "legs" member while the outer call still holds a reference
// to its own list. If both calls shared one converted list, given would read {1, 2} by the time it
// is copied. With {7, 8, 9} passed in, echo ends with {1, 2} and this object with {7, 8, 9}.
void regtest::Route::SetLegs(const std::vector<int>& given) {
  if (echo) rt::TypeOf<Route>()->FindMember("legs")->Set(echo, rt::ValueTraits<std::vector<int>>::To({1, 2}));
  legs_ = given;
}
RT_TYPE(regtest::Counter) {
  t.Plain();
  t.Constructor<int>();
  t.Method("Bump", &regtest::Counter::Bump);
}

namespace {

using regtest::Mover;
using RegistryTest = EngineTest;

// Keeps the order of the input, so ElementsAre can check sequence as well as content.
std::vector<std::string> Names(const std::vector<const rt::MemberInfo*>& ms) {
  std::vector<std::string> out;
  for (auto* m : ms) out.push_back(m->name);
  return out;
}

TEST_F(RegistryTest, TypesDescribeNamesBasesInterfacesAndFlags) {
  // The short name, the dotted name and the C++ spelling with colons must all lead to the same
  // TypeInfo, since the tests compare types by pointer.
  const rt::TypeInfo* mover = rt::TypeRegistry::Find("Mover");
  ASSERT_NE(mover, nullptr);
  EXPECT_EQ(mover, rt::TypeRegistry::FindQualified("regtest.Mover"));
  EXPECT_EQ(mover, rt::TypeRegistry::Find("regtest::Mover"));
  EXPECT_EQ(mover->fullName(), "regtest.Mover");
  EXPECT_FALSE(mover->isRuntime());
  EXPECT_TRUE(mover->Is(rt::TypeFlags::Component));
  EXPECT_EQ(mover->base(), rt::TypeOf<rt::ScriptBehaviour>());
  const rt::TypeInfo* fast = rt::TypeOf<regtest::FastMover>();
  EXPECT_TRUE(fast->IsSubclassOf(rt::TypeOf<rt::Component>()));
  EXPECT_TRUE(fast->IsSubclassOf(rt::TypeOf<regtest::IDamageable>()));
  EXPECT_TRUE(rt::TypeOf<regtest::IDamageable>()->IsAssignableFrom(fast));
  EXPECT_FALSE(fast->IsAssignableFrom(mover));
  // The result includes the type itself and its registered subclass. UnregisteredMover derives
  // from both but has no entry, so it does not appear.
  auto assignable = rt::TypeRegistry::AssignableTo(mover);
  EXPECT_THAT(assignable, ::testing::UnorderedElementsAre(mover, fast));
  EXPECT_TRUE(rt::TypeOf<regtest::Stats>()->Is(rt::TypeFlags::Record));
  EXPECT_EQ(rt::TypeOf<regtest::Counter>()->valueKind(), rt::VariantKind::Host);
  const rt::TypeInfo* mode = rt::TypeOf<regtest::Mode>();
  EXPECT_TRUE(mode->Is(rt::TypeFlags::Enum));
  ASSERT_EQ(mode->enumValues().size(), 3u);
  EXPECT_EQ(mode->enumValues()[2].name, "Fast");
  EXPECT_EQ(mode->enumValues()[2].value, 5);
  // The runtime's types are registered too, under their plain names.
  EXPECT_EQ(rt::TypeRegistry::Find("Transform"), rt::TypeOf<rt::Transform>());
  EXPECT_EQ(rt::TypeOf<rt::Transform>()->fullName(), "rt.Transform");
  EXPECT_EQ(rt::TypeRegistry::Find("NoSuchType"), nullptr);
}

TEST_F(RegistryTest, MembersKeepOrderKindsMarkersAndInheritance) {
  const rt::TypeInfo* mover = rt::TypeOf<Mover>();
  EXPECT_EQ(mover->members().front().name, "speed");
  EXPECT_EQ(mover->FindMember("speed")->description, "metres per second");
  EXPECT_EQ(mover->FindMember("path")->type->valueKind(), rt::VariantKind::List);
  EXPECT_EQ(mover->FindMember("weights")->type->valueKind(), rt::VariantKind::Array);
  EXPECT_EQ(mover->FindMember("weights")->type->elementType(), rt::TypeRegistry::Builtin(rt::VariantKind::Float));
  EXPECT_TRUE(mover->FindMember("created")->isStatic);
  EXPECT_TRUE(mover->FindMember("kMax")->isConstant);
  EXPECT_FALSE(mover->FindMember("secret")->isPublic);
  EXPECT_EQ(mover->FindMember("hp")->kind, rt::MemberKind::Property);
  EXPECT_FALSE(mover->FindMember("hp")->canWrite);
  // Declared-only lookups do not see the base's members; inherited ones do.
  const rt::TypeInfo* fast = rt::TypeOf<regtest::FastMover>();
  // The false argument limits the search to members declared on FastMover itself.
  EXPECT_EQ(fast->FindMember("speed", false), nullptr);
  EXPECT_NE(fast->FindMember("speed"), nullptr);
  EXPECT_NE(fast->FindMember("enabled"), nullptr);
  // Serialised: base members first; ignored, unmarked private, static and read-only ones left out.
  EXPECT_THAT(Names(fast->serializedMembers()), ::testing::ElementsAre("enabled", "speed", "mode", "path", "weights",
                                                                       "stats", "target", "secret", "boost"));
  EXPECT_THAT(Names(rt::TypeOf<rt::Transform>()->serializedMembers()),
              ::testing::ElementsAre("localPosition", "localRotation", "localScale"));
}

TEST_F(RegistryTest, MembersReadAndWriteThroughTheirDescriptions) {
  auto* go = rt::GameObject::Create("m");
  auto* m = go->AddComponent<regtest::FastMover>();
  const rt::TypeInfo* type = rt::TypeRegistry::TypeOfObject(m);
  const rt::MemberInfo* speed = type->FindMember("speed");
  // The member pointers belong to Mover, where speed is declared, so the object must first be
  // turned into a pointer of that declaring type. The same self serves mode, target and stats
  // below because Mover declares those too.
  void* self = speed->declaringType->FromObject(m);
  EXPECT_TRUE(speed->Set(self, rt::Variant(int32_t(7))));  // converted to float
  EXPECT_EQ(m->speed, 7.0f);
  EXPECT_EQ(speed->Get(self).kind(), rt::VariantKind::Float);
  std::string err;
  // The text does not parse as a number, so Set returns false and fills err instead of storing
  // anything.
  EXPECT_FALSE(speed->Set(self, rt::Variant("fast"), &err));
  EXPECT_EQ(err, "Input string was not in a correct format.");
  const rt::MemberInfo* mode = type->FindMember("mode");
  EXPECT_TRUE(mode->Set(self, rt::Variant("Fast")));
  EXPECT_EQ(m->mode, regtest::Mode::Fast);
  EXPECT_EQ(mode->Get(self).ToString(), "Fast");
  const rt::MemberInfo* target = type->FindMember("target");
  EXPECT_FALSE(target->Set(self, rt::Variant::FromObject(go)));  // a game object is not a transform
  EXPECT_TRUE(target->Set(self, rt::Variant::FromObject(go->transform())));
  EXPECT_EQ(m->target.get(), go->transform());
  // A static member has no object behind it, so null is accepted as self.
  EXPECT_TRUE(type->FindMember("created")->Set(nullptr, rt::Variant(int32_t(3))));
  EXPECT_EQ(Mover::created, 3);
  // The static outlives this test's objects, so it is put back to 0 for later tests.
  Mover::created = 0;
  const rt::MemberInfo* stats = type->FindMember("stats");
  rt::Variant s = stats->Get(self);
  ASSERT_EQ(s.kind(), rt::VariantKind::Record);
  // Edits only the copy held by the Variant. The object keeps hp = 10 until the Variant is written
  // back with Set, after which it reads 99.
  static_cast<regtest::Stats*>(s.AsPointer())->hp = 99;
  EXPECT_EQ(m->stats.hp, 10);  // a by-value record is copied out
  EXPECT_TRUE(stats->Set(self, s));
  EXPECT_EQ(m->stats.hp, 99);
  // An unregistered subclass answers as its nearest registered base.
  auto* u = go->AddComponent<regtest::UnregisteredMover>();
  EXPECT_EQ(rt::TypeRegistry::TypeOfObject(u), rt::TypeOf<regtest::FastMover>());
}

TEST_F(RegistryTest, BlockListsAndListSettersPassAsPlainLists) {
  using regtest::Route;
  EXPECT_EQ(rt::TypeOf<rt::BlockList<int>>(), rt::TypeOf<std::vector<int>>()) << "one list type for both";
  auto* go = rt::GameObject::Create("r");
  auto* r = go->AddComponent<Route>();
  const rt::TypeInfo* type = rt::TypeOf<Route>();
  const rt::MemberInfo* stops = type->FindMember("stops");
  // The field is an rt::BlockList<int>, but its registered type is the std::vector<int> one, so
  // one Variant list can be passed to either kind.
  EXPECT_EQ(stops->type, rt::TypeOf<std::vector<int>>());
  const rt::Variant list = rt::ValueTraits<std::vector<int>>::To({3, 1, 2});
  ASSERT_TRUE(stops->Set(r, list));
  EXPECT_THAT(r->stops, testing::ElementsAre(3, 1, 2));
  const rt::Variant back = stops->Get(r);
  EXPECT_EQ(back.type(), stops->type);
  EXPECT_EQ(back, list);
  std::string err;
  // The first element converts to int and the second does not, so this shows that a failure midway
  // does not leave the 5 behind in the member.
  const rt::Variant bad = rt::Variant::FromList({rt::Variant(int32_t(5)), rt::Variant("x")}, stops->type);
  EXPECT_FALSE(stops->Set(r, bad, &err));
  EXPECT_FALSE(err.empty());
  EXPECT_THAT(r->stops, testing::ElementsAre(3, 1, 2)) << "a list that fails leaves the member as it was";

  const rt::MemberInfo* marks = type->FindMember("marks");
  // The empty Variant in second place must become a null reference rather than be dropped, so the
  // size stays 2.
  ASSERT_TRUE(
      marks->Set(r, rt::Variant::FromList({rt::Variant::FromObject(go->transform()), rt::Variant()}, marks->type)));
  ASSERT_EQ(r->marks.size(), 2u);
  EXPECT_EQ(r->marks[0].get(), go->transform());
  EXPECT_EQ(r->marks[1].get(), nullptr);

  auto* echo = rt::GameObject::Create("e")->AddComponent<Route>();
  r->echo = echo;
  const rt::MemberInfo* legs = type->FindMember("legs");
  ASSERT_TRUE(legs->Set(r, rt::ValueTraits<std::vector<int>>::To({7, 8, 9})));
  EXPECT_THAT(r->legs(), testing::ElementsAre(7, 8, 9)) << "the setter reads its own list after the inner one";
  EXPECT_THAT(echo->legs(), testing::ElementsAre(1, 2));
  // The setter route refuses the same bad list, and legs keeps its earlier contents.
  EXPECT_FALSE(legs->Set(r, bad));
  EXPECT_THAT(r->legs(), testing::ElementsAre(7, 8, 9));
}

// One row of the table: ok decides whether expect is compared with the converted value or with the
// error text.
struct ConversionCase {
  rt::Variant from;
  rt::VariantKind to;
  bool ok;
  std::string expect;  // ToString of the result, or the error
};

TEST_F(RegistryTest, ConversionsAmongNumbersBooleansAndStrings) {
  // The rows sit on the edges of the rules: 300 exceeds a byte's 255, -1 has no unsigned form,
  // 18446744073709551615 is the largest uint64_t and must not pass through a double, and blanks
  // around a number are accepted while trailing letters are not.
  const std::vector<ConversionCase> cases = {
      {rt::Variant(int32_t(3)), rt::VariantKind::Float, true, "3"},
      {rt::Variant(2.5), rt::VariantKind::Int32, true, "2"},  // halves to even
      {rt::Variant(3.5), rt::VariantKind::Int32, true, "4"},
      {rt::Variant(300), rt::VariantKind::Byte, false, "Value was either too large or too small for an Byte."},
      {rt::Variant(int64_t(-1)), rt::VariantKind::UInt64, false,
       "Value was either too large or too small for an UInt64."},
      {rt::Variant(" 42 "), rt::VariantKind::Int32, true, "42"},
      {rt::Variant("4x"), rt::VariantKind::Int32, false, "Input string was not in a correct format."},
      {rt::Variant("1e-5"), rt::VariantKind::Double, true, "1E-05"},
      {rt::Variant("TRUE"), rt::VariantKind::Bool, true, "True"},
      {rt::Variant("yes"), rt::VariantKind::Bool, false, "String 'yes' was not recognized as a valid Boolean."},
      {rt::Variant(0), rt::VariantKind::Bool, true, "False"},
      {rt::Variant(true), rt::VariantKind::Int16, true, "1"},
      {rt::Variant(0.1f), rt::VariantKind::String, true, "0.1"},
      {rt::Variant(uint64_t(18446744073709551615ull)), rt::VariantKind::String, true, "18446744073709551615"},
      {rt::Variant(), rt::VariantKind::Int32, false, "Null object cannot be converted to a value type."},
      {rt::Variant(rt::Vector3(1, 2, 3)), rt::VariantKind::Int32, false, "Invalid cast from 'Vector3' to 'int32'."},
  };
  for (const auto& c : cases) {
    rt::Variant out;
    std::string err;
    bool ok = c.from.ConvertTo(c.to, out, &err);
    EXPECT_EQ(ok, c.ok) << c.from.ToString() << " -> " << rt::VariantKindName(c.to);
    if (ok) {
      // The kind is checked as well as the text, because "3" would look the same for an int and a
      // float.
      EXPECT_EQ(out.kind(), c.to);
      EXPECT_EQ(out.ToString(), c.expect);
    } else {
      EXPECT_EQ(err, c.expect);
    }
  }
  // Guards the size of Variant: a new or larger payload that pushes it past 32 bytes fails here.
  EXPECT_LE(sizeof(rt::Variant), 32u);
}

TEST_F(RegistryTest, MethodsAreCalledByNameWithOverloadsAndDefaults) {
  auto* m = rt::GameObject::Create("m")->AddComponent<Mover>();
  rt::Variant self = rt::Variant::FromObject(m);
  rt::Variant r;
  // Integers select the int overload, giving 2 + 3 = 5; the strings below select the other one and
  // give "a+b".
  std::vector<rt::Variant> ints{rt::Variant(2), rt::Variant(3)};
  ASSERT_TRUE(rt::TypeRegistry::Invoke(self, "Add", ints, &r));
  EXPECT_EQ(r, rt::Variant(5));
  std::vector<rt::Variant> strs{rt::Variant("a"), rt::Variant("b")};
  ASSERT_TRUE(rt::TypeRegistry::Invoke(self, "Add", strs, &r));
  EXPECT_EQ(r, rt::Variant("a+b"));
  // Doubles from a script convert to the int overload's parameters.
  std::vector<rt::Variant> dbl{rt::Variant(2.0), rt::Variant(4.0)};
  ASSERT_TRUE(rt::TypeRegistry::Invoke(self, "Add", dbl, &r));
  EXPECT_EQ(r, rt::Variant(6));
  std::vector<rt::Variant> one{rt::Variant(1.5f)};
  ASSERT_TRUE(rt::TypeRegistry::Invoke(self, "Scale", one, &r));  // default "by" = 2
  EXPECT_EQ(r, rt::Variant(3.0f));
  std::string err;
  // No Add overload takes three arguments, so the call fails and the message names both the method
  // and the count.
  std::vector<rt::Variant> three{rt::Variant(1), rt::Variant(2), rt::Variant(3)};
  EXPECT_FALSE(rt::TypeRegistry::Invoke(self, "Add", three, &r, &err));
  EXPECT_THAT(err, ::testing::HasSubstr("no method 'Add' taking 3"));
  // Plain classes: constructor with arguments, then an instance method.
  const rt::TypeInfo* counter = rt::TypeRegistry::Find("Counter");
  std::vector<rt::Variant> start{rt::Variant(10)};
  // Counter is not a component, so the Variant itself stands for the instance. Its state must
  // survive into the next call: it starts at 10, "5" converts to int, and Bump returns 15.
  rt::Variant c = rt::TypeRegistry::Construct(counter, start);
  ASSERT_EQ(c.kind(), rt::VariantKind::Host);
  std::vector<rt::Variant> by{rt::Variant("5")};
  ASSERT_TRUE(rt::TypeRegistry::Invoke(c, "Bump", by, &r));
  EXPECT_EQ(r, rt::Variant(15));
  // SendMessage finds registered methods, inherited ones too.
  auto* fast = rt::GameObject::Create("f")->AddComponent<regtest::FastMover>();
  // OnHit is registered on Mover only, so the lookup has to climb from FastMover to its base.
  fast->gameObject()->SendMessage("OnHit", "boom");
  EXPECT_EQ(fast->last, "boom");
}

TEST_F(RegistryTest, AddComponentByNameRefusesUnknownAndNonComponentTypes) {
  auto* go = rt::GameObject::Create("g");
  auto* added = go->AddComponent("FastMover");
  ASSERT_NE(added, nullptr);
  EXPECT_NE(dynamic_cast<regtest::FastMover*>(added), nullptr);
  // Created after the successful call, so the count covers just the four refusals below, one error
  // apiece.
  ErrorCounter errors;
  EXPECT_EQ(go->AddComponent("Nonexistent"), nullptr);
  EXPECT_EQ(go->AddComponent("Stats"), nullptr);
  // Being a registered component type is not enough: Transform and the ScriptBehaviour base are
  // refused as well.
  EXPECT_EQ(go->AddComponent("Transform"), nullptr);
  EXPECT_EQ(go->AddComponent("ScriptBehaviour"), nullptr);
  EXPECT_EQ(errors.errors, 4);
  // The transform and the one FastMover; the refused calls must leave nothing attached.
  EXPECT_EQ(go->components().size(), 2u);
}

}  // namespace
