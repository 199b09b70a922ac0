// Registered types bound into scripts: overloads, members, statics, inheritance, enums, engine
// objects and variants crossing the stack.
#include <cstring>
#include <limits>
#include <stdexcept>

#include "runtime/engine/type_registry.h"
#include "runtime/lua/lua_variant.h"
#include "runtime/lua/type_binder.h"
#include "tests/runtime/lua/lua_fixture.h"

namespace regbind {

// The numbers differ from the positions 0 and 1, so a binding that exposed positions instead of
// values would fail.
enum class Team { Red = 1, Blue = 2 };
// Shares its simple name with the engine's rt::Space.
enum class Space { Up = 7 };

struct Stats {
  int hp = 10;
  float speed = 1.5f;
  std::string label = "s";
};

// Bound on its own: crosses as a table.
struct Loose {
  int n = 0;
  std::string tag;
};

// Engine component with public fields and one method. Its lifetime belongs to its GameObject, so
// scripts can still hold it after it has been destroyed.
class Hero : public rt::ScriptBehaviour {
 public:
  int hp = 100;
  Team team = Team::Red;
  // Reads as null once the buddy is destroyed, and a script then sees nil in this field.
  rt::Ref<Hero> buddy;
  void Hit(int damage) { hp -= damage; }
};

// Free-standing functions called from scripts. Many return text or their own argument, so that the
// result shows which overload ran or what the conversion made of the value.
struct Calc {
  // Lives as long as the process, so a test that changes it must set it back to 5 for the others.
  static inline int count = 5;
  static std::string SumOne(int a) { return "one:" + std::to_string(a); }
  static std::string SumTwo(int a, int b) { return "two:" + std::to_string(a + b); }
  static std::string DescribeText(const std::string& s) { return "text:" + s; }
  static std::string DescribeNumber(double d) { return "number:" + std::to_string(int(d)); }
  static std::string PickInt(int) { return "int"; }
  static std::string PickDouble(double) { return "double"; }
  static int Scale(int v, int by) { return v * by; }
  static int Int32(int v) { return v; }
  static bool Not(bool b) { return !b; }
  static std::string TeamName(Team t) { return t == Team::Blue ? "Blue" : "Red"; }
  // The null branch also serves a destroyed hero, which arrives here as a null pointer.
  static std::string HeroState(Hero* h) { return h ? "hero:" + std::to_string(h->hp) : "no hero"; }
  // The -1 for null tells a nil argument apart from a record whose hp is low or zero.
  static int StatsHp(std::shared_ptr<Stats> s) { return s ? s->hp : -1; }
  static std::string Apply(std::function<std::string(std::string, int)> f, std::string s, int n) { return f(s, n); }
  // The returned function captures by as a copy, because the script calls it after Adder has
  // returned.
  static std::function<int(int)> Adder(int by) {
    return [by](int x) { return x + by; };
  }
  static int Throw(const std::string& what) { throw std::runtime_error(what); }
  // This and the next three functions hand back their argument, so what a test sees is the
  // conversion alone.
  static uint8_t Byte(uint8_t v) { return v; }
  static int16_t Short(int16_t v) { return v; }
  static uint64_t Unsigned(uint64_t v) { return v; }
  static float Single(float v) { return v; }
  static inline int64_t stored = 0;
  // Gives no result, so tests read the effect from stored on the host side.
  static void Store(int64_t v, bool negate) { stored = negate ? -v : v; }
  // The exception's text must arrive in the script as the whole error message.
  static double Positive(double v) {
    if (v < 0) throw std::invalid_argument("negative");
    return v;
  }
  // Returns a view into the argument's characters and not a copy, so those must stay alive until
  // the result has been handed on. Text shorter than three characters comes back whole.
  static std::string_view Head(std::string_view s) { return s.substr(0, 3); }
  static Team Other(Team t) { return t == Team::Red ? Team::Blue : Team::Red; }
  static Hero* BuddyOf(Hero* h) { return h ? h->buddy.get() : nullptr; }
};

// A plain C++ class outside the engine's object system. It has no default constructor, so a script
// must give a name to New.
class Animal {
 public:
  explicit Animal(std::string name) : name_(std::move(name)) {}
  virtual ~Animal() = default;
  // Registered as a property without a setter, which is what makes name read-only in scripts.
  const std::string& name() const { return name_; }
  int legs() const { return legs_; }
  void SetLegs(int n) { legs_ = n; }
  std::string Speak() const { return name_ + " speaks"; }
  std::string ToString() const { return "Animal " + name_; }
  int age = 1;

 private:
  std::string name_;
  int legs_ = 2;
};

class Dog : public Animal {
 public:
  using Animal::Animal;
  std::string Bark(int times) const { return name() + " barks " + std::to_string(times); }
  // Registered under the name Speak, where it stands beside the base's form without arguments.
  std::string SpeakTo(const std::string& who) const { return name() + " speaks to " + who; }
};

// Has nothing to construct or call; it is here so that the binder can be seen to refuse an
// interface.
struct IPet {
  virtual ~IPet() = default;
};

}  // namespace regbind

// The registrations below feed the binder. The C++ scope becomes a dotted path, so regbind::Team
// is regbind.Team in a script.
RT_TYPE(regbind::Team) { RT_ENUM_VALUES(t, regbind::Team, Red, Blue); }
RT_TYPE(regbind::Space) { RT_ENUM_VALUES(t, regbind::Space, Up); }
RT_TYPE(regbind::Stats) {
  t.Field("hp", &regbind::Stats::hp);
  t.Field("speed", &regbind::Stats::speed);
  t.Field("label", &regbind::Stats::label);
}
RT_TYPE(regbind::Loose) {
  t.Field("n", &regbind::Loose::n);
  t.Field("tag", &regbind::Loose::tag);
}
// Naming the base here is what lets a script reach name, enabled and gameObject on a Hero.
RT_TYPE(regbind::Hero, rt::ScriptBehaviour) {
  t.Field("hp", &regbind::Hero::hp);
  t.Field("team", &regbind::Hero::team);
  t.Field("buddy", &regbind::Hero::buddy);
  t.Method("Hit", &regbind::Hero::Hit);
}
RT_TYPE(regbind::Calc) {
  using regbind::Calc;
  // Static and without a factory, so the class table in the script has no New.
  t.Flags(rt::TypeFlags::Static).NoFactory();
  // Registering a second function under one name adds an overload and does not replace the first.
  // Scripts see only the registered name, never SumOne or SumTwo.
  t.Method("Sum", &Calc::SumOne);
  t.Method("Sum", &Calc::SumTwo);
  t.Method("Describe", &Calc::DescribeText);
  t.Method("Describe", &Calc::DescribeNumber);
  t.Method("Pick", &Calc::PickInt);
  t.Method("Pick", &Calc::PickDouble);
  // The default fills the missing last argument: Scale(3) runs as 3 * 10 = 30. The first parameter
  // has no default, so Scale() stays an error.
  t.Method("Scale", &Calc::Scale).Defaults({10});
  t.Method("Int32", &Calc::Int32);
  t.Method("Not", &Calc::Not);
  t.Method("TeamName", &Calc::TeamName);
  t.Method("HeroState", &Calc::HeroState);
  t.Method("StatsHp", &Calc::StatsHp);
  t.Method("Apply", &Calc::Apply);
  t.Method("Adder", &Calc::Adder);
  t.Method("Throw", &Calc::Throw);
  t.Method("Byte", &Calc::Byte);
  t.Method("Short", &Calc::Short);
  t.Method("Unsigned", &Calc::Unsigned);
  t.Method("Single", &Calc::Single);
  t.Method("Store", &Calc::Store);
  t.Method("Positive", &Calc::Positive);
  t.Method("Head", &Calc::Head);
  t.Method("Other", &Calc::Other);
  t.Method("BuddyOf", &Calc::BuddyOf);
  // Bound by address, so a script assignment changes the C++ variable itself.
  t.StaticField("count", &Calc::count);
  t.Constant("kMax", 9);
}
RT_TYPE(regbind::Animal) {
  using regbind::Animal;
  t.Plain();
  t.Constructor<std::string>();
  t.Property("name", &Animal::name);
  // A getter and a setter make one property, so d.legs = 4 in a script ends in SetLegs(4).
  t.Property("legs", &Animal::legs, &Animal::SetLegs);
  t.Field("age", &Animal::age);
  t.Method("Speak", &Animal::Speak);
  // tostring on a bound object gives this method's text, also for a Dog, which registers none of
  // its own.
  t.Method("ToString", &Animal::ToString);
}
RT_TYPE(regbind::Dog, regbind::Animal) {
  using regbind::Dog;
  t.Plain();
  t.Constructor<std::string>();
  t.Method("Bark", &Dog::Bark).Defaults({1});
  // Shares its name with a method of the base. A call without arguments must still find the base's
  // form, and a call with one string finds this one.
  t.Method("Speak", &Dog::SpeakTo);
}
RT_TYPE(regbind::IPet) { t.Flags(rt::TypeFlags::Interface); }

namespace {

using luatest::LuaTest;
namespace lua = rt::lua;
using regbind::Hero;
using rt::Variant;
using rt::VariantKind;

// Binds the test types into a fresh fixture before each test and keeps the number of types that
// were bound.
class TypeBinderTest : public LuaTest {
 protected:
  void SetUp() override {
    // The base comes first, because binding needs the state that it prepares.
    LuaTest::SetUp();
    // The predicate selects types by their full name: rfind at position 0 is a test for a leading
    // "regbind.". Loose is left out so that it has no class and must cross as a table.
    bound = lua::BindAllTypes(
        lua, [](const rt::TypeInfo& t) { return t.fullName().rfind("regbind.", 0) == 0 && t.name() != "Loose"; });
  }
  void TearDown() override {
    rt::Statics::ResetAll();
    LuaTest::TearDown();
  }
  int bound = 0;
};

TEST_F(TypeBinderTest, OverloadsAreChosenByCountAndTypeAndMisfitsGiveTheExactError) {
  EXPECT_EQ(Get<std::string>("regbind.Calc.Sum(4)"), "one:4");
  EXPECT_EQ(Get<std::string>("regbind.Calc.Sum(4, 5)"), "two:9");
  EXPECT_EQ(Get<std::string>("regbind.Calc.Describe('x')"), "text:x");
  EXPECT_EQ(Get<std::string>("regbind.Calc.Describe(7)"), "number:7");
  // Both forms take a number; the registry's match prefers the exact kind of the argument.
  EXPECT_EQ(Get<std::string>("regbind.Calc.Pick(2)"), "int");
  // 2.5 is a float in Lua and picks the double form, while 2 is an integer and picks the int form.
  EXPECT_EQ(Get<std::string>("regbind.Calc.Pick(2.5)"), "double");
  EXPECT_EQ(Get<int>("regbind.Calc.Scale(3)"), 30);
  EXPECT_EQ(Get<int>("regbind.Calc.Scale(3, 2)"), 6);
  // Whole messages are compared, so neither a chunk position nor an argument list may be added.
  // Among the rows, true does not pass for a number, an enum is not accepted by name, and a table
  // with the unknown member hq is no Stats record. The last row shows that an exception from the
  // function itself keeps its own text.
  struct Case {
    const char* call;
    const char* error;
  } misfits[] = {
      {"regbind.Calc.Sum('a')", "invalid arguments to method: regbind.Calc.Sum"},
      {"regbind.Calc.Sum()", "invalid arguments to method: regbind.Calc.Sum"},
      {"regbind.Calc.Sum(1, 2, 3)", "invalid arguments to method: regbind.Calc.Sum"},
      {"regbind.Calc.Sum(1, true)", "invalid arguments to method: regbind.Calc.Sum"},
      {"regbind.Calc.Describe({})", "invalid arguments to method: regbind.Calc.Describe"},
      {"regbind.Calc.Scale()", "invalid arguments to method: regbind.Calc.Scale"},
      {"regbind.Calc.TeamName('Blue')", "invalid arguments to method: regbind.Calc.TeamName"},
      {"regbind.Calc.StatsHp({hq = 1})", "invalid arguments to method: regbind.Calc.StatsHp"},
      {"regbind.Calc.Throw('boom')", "boom"},
  };
  for (const Case& c : misfits) EXPECT_EQ(ErrorOf(c.call), c.error) << c.call;
}

TEST_F(TypeBinderTest, ConversionsFollowTheClassBinderRules) {
  // Numbers are cut toward zero and then held within the range of the parameter: 1.9 gives 1, and
  // 2^40 gives the largest int32. Infinity is held at the limit in the same way, and not-a-number
  // becomes 0.
  struct Case {
    const char* expr;
    int32_t expected;
  } ints[] = {
      {"1.9", 1},
      {"-1.9", -1},
      {"2^40", std::numeric_limits<int32_t>::max()},
      {"-1/0", std::numeric_limits<int32_t>::min()},
      {"0/0", 0},
  };
  for (const Case& c : ints)
    EXPECT_EQ(Get<int>(std::string("regbind.Calc.Int32(") + c.expr + ")"), c.expected) << c.expr;
  EXPECT_FALSE(Get<bool>("regbind.Calc.Not(true)"));
  // Booleans are strict. Lua itself would treat 1 and 'true' as true and nil as false, but none of
  // them is accepted for a bool parameter.
  for (const char* arg : {"1", "nil", "'true'"})
    EXPECT_EQ(ErrorOf(std::string("regbind.Calc.Not(") + arg + ")"), "invalid arguments to method: regbind.Calc.Not")
        << arg;
}

TEST_F(TypeBinderTest, EveryParameterAndResultKindFollowsTheBinderRules) {
  // Results are compared as text, which also shows the number's subtype: an integer prints as 2, a
  // float of the same value as 2.0. The narrow types stop at their limits instead of wrapping, so
  // Byte(300) is 255 and not 44, and Unsigned(-5) is 0.
  struct Case {
    const char* expr;
    const char* text;  // tostring of the result
  } cases[] = {
      {"regbind.Calc.Byte(300)", "255"},
      {"regbind.Calc.Byte(-1)", "0"},
      {"regbind.Calc.Byte(7.9)", "7"},
      {"math.type(regbind.Calc.Byte(3))", "integer"},
      {"regbind.Calc.Short(40000)", "32767"},
      {"regbind.Calc.Short(-40000.5)", "-32768"},
      {"regbind.Calc.Unsigned(-5)", "0"},
      {"regbind.Calc.Unsigned(1 << 40)", "1099511627776"},
      {"regbind.Calc.Single(0.5)", "0.5"},
      {"regbind.Calc.Head('abcdef')", "abc"},
      {"regbind.Calc.Head(nil)", ""},
      {"regbind.Calc.Other(regbind.Team.Red)", "2"},
      {"math.type(regbind.Calc.Other(regbind.Team.Blue))", "integer"},
      {"regbind.Calc.BuddyOf(nil)", "nil"},
  };
  for (const Case& c : cases) EXPECT_EQ(Get<std::string>(std::string("tostring(") + c.expr + ")"), c.text) << c.expr;
  // Head() fails although Head(nil) gave empty text above: an explicit nil counts as an argument,
  // a missing one does not. Only the start of the message is compared, since the method name
  // differs from call to call.
  for (const char* call : {"regbind.Calc.Byte('1')", "regbind.Calc.Short(true)", "regbind.Calc.Head(1)",
                           "regbind.Calc.Head()", "regbind.Calc.Single({})", "regbind.Calc.BuddyOf(1)"})
    EXPECT_EQ(ErrorOf(call).rfind("invalid arguments to method: regbind.Calc.", 0), 0u) << call;
}

TEST_F(TypeBinderTest, ScalarStaticsReturnNothingForVoidAndPassHostErrors) {
  // A void function must return no value at all. A nil result would be counted by select and give
  // 1.
  EXPECT_EQ(Get<int>("select('#', regbind.Calc.Store(1 << 40, true))"), 0);
  // The amount lies beyond 32 bits and the sign depends on the flag, so both arguments must have
  // arrived whole.
  EXPECT_EQ(regbind::Calc::stored, -(int64_t(1) << 40));
  EXPECT_EQ(Get<double>("regbind.Calc.Positive(2.5)"), 2.5);
  EXPECT_EQ(ErrorOf("regbind.Calc.Positive(-1)"), "negative");
  // The Store calls have too few arguments, too many, and a 0 where a bool belongs. Positive('2')
  // fails because numeric text is not converted, although Lua's own arithmetic would do so.
  for (const char* call : {"regbind.Calc.Store(1)", "regbind.Calc.Store(1, true, 2)", "regbind.Calc.Store(1, 0)",
                           "regbind.Calc.Positive('2')", "regbind.Calc.Positive()"})
    EXPECT_EQ(ErrorOf(call).rfind("invalid arguments to method: regbind.Calc.", 0), 0u) << call;
}

TEST_F(TypeBinderTest, PlainClassesHaveConstructorsMembersInheritanceAndText) {
  // The script keeps d as a global for the rest of the test. age starts at 1 in C++ and is 3
  // afterwards, so it is both read and written through the binding.
  Run(R"(
    d = regbind.Dog.New('rex')
    d.legs = 4
    d.age = d.age + 2
  )");
  EXPECT_EQ(Get<std::string>("d.name"), "rex");
  EXPECT_EQ(Get<int>("d.legs"), 4);
  EXPECT_EQ(Get<int>("d.age"), 3);
  EXPECT_EQ(Get<std::string>("d:Bark()"), "rex barks 1");
  EXPECT_EQ(Get<std::string>("d:Bark(2)"), "rex barks 2");
  // The base's form of a name stays next to the derived one.
  EXPECT_EQ(Get<std::string>("d:Speak()"), "rex speaks");
  EXPECT_EQ(Get<std::string>("d:Speak('tom')"), "rex speaks to tom");
  EXPECT_EQ(Get<std::string>("tostring(d)"), "Animal rex");
  // The message names the object's own class, Dog, although legs is registered on Animal.
  EXPECT_EQ(ErrorOf("d.legs = 'many'"), "invalid value for property: regbind.Dog.legs");
  EXPECT_EQ(ErrorOf("d.name = 'max'"), "property regbind.Dog.name is read-only");
  // Assigning to an unknown member raises instead of adding a field, so a misspelled name does not
  // pass unnoticed.
  EXPECT_NE(ErrorOf("d.wings = 2").find("does not exist"), std::string::npos);
  // A base object is not a Dog; a Dog is an Animal.
  EXPECT_EQ(ErrorOf("regbind.Dog.Bark(regbind.Animal.New('cat'), 1)"), "invalid arguments to method: regbind.Dog.Bark");
  // Called with a dot, the method takes its object as the first argument, so a base method accepts
  // a derived object here.
  EXPECT_EQ(Get<std::string>("regbind.Animal.Speak(d)"), "rex speaks");
  EXPECT_EQ(ErrorOf("regbind.Dog.New()"), "invalid arguments to method: regbind.Dog.New");

  // Records: a handle from New, or a table with member names where one is expected.
  Run("s = regbind.Stats.New() s.hp = 3");
  // s.hp was set through the handle, and the host function reads the same 3 from the record behind
  // it.
  EXPECT_EQ(Get<int>("regbind.Calc.StatsHp(s)"), 3);
  // speed is missing from the table, so a record may be given in part; only unknown names make it
  // a misfit.
  EXPECT_EQ(Get<int>("regbind.Calc.StatsHp({hp = 7, label = 'x'})"), 7);
  EXPECT_EQ(Get<int>("regbind.Calc.StatsHp(nil)"), -1);
  // A handle of another class is refused and is not searched for matching member names.
  EXPECT_EQ(ErrorOf("regbind.Calc.StatsHp(d)"), "invalid arguments to method: regbind.Calc.StatsHp");
}

TEST_F(TypeBinderTest, StaticClassesExposeFieldsAndReadOnlyConstants) {
  EXPECT_EQ(Get<int>("regbind.Calc.kMax"), 9);
  EXPECT_EQ(ErrorOf("regbind.Calc.kMax = 1"), "static field regbind.Calc.kMax is read-only");
  // Read once more, since a refused write must leave the value as it was.
  EXPECT_EQ(Get<int>("regbind.Calc.kMax"), 9);
  EXPECT_EQ(Get<int>("regbind.Calc.count"), 5);
  Run("regbind.Calc.count = 9");
  EXPECT_EQ(regbind::Calc::count, 9);
  EXPECT_EQ(ErrorOf("regbind.Calc.count = 'x'"), "invalid value for property: regbind.Calc.count");
  // Sets the shared C++ variable back, because it outlives this test and its state.
  regbind::Calc::count = 5;
  EXPECT_TRUE(Get<bool>("regbind.Calc.New == nil"));  // no instances of a static class
}

TEST_F(TypeBinderTest, EnumsAreTablesOfValues) {
  EXPECT_EQ(Get<int>("regbind.Team.Red"), 1);
  EXPECT_EQ(Get<int>("regbind.Team.Blue"), 2);
  // The enum's entries are plain integers, so the 2 stored under Blue is what the enum parameter
  // receives.
  EXPECT_EQ(Get<std::string>("regbind.Calc.TeamName(regbind.Team.Blue)"), "Blue");
}

TEST_F(TypeBinderTest, EngineObjectsReachBaseMembersAndReadAsNilOnceDestroyed) {
  // Create and AddComponent give raw pointers that the engine owns. The test ends these lifetimes
  // itself with DestroyImmediate further down.
  auto* go = rt::GameObject::Create("h");
  Hero* hero = go->AddComponent<Hero>();
  auto* buddyGo = rt::GameObject::Create("b");
  hero->buddy = buddyGo->AddComponent<Hero>();
  lua.SetGlobal("hero", hero);
  // Hit(30) takes hp from 100 to 70 on the C++ object. b keeps a handle of its own to the buddy,
  // apart from the field, for the checks after the buddy is destroyed.
  Run(R"(
    hero:Hit(30)
    hero.team = regbind.Team.Blue
    b = hero.buddy
  )");
  EXPECT_EQ(hero->hp, 70);
  EXPECT_EQ(hero->team, regbind::Team::Blue);
  EXPECT_EQ(Get<int>("hero.buddy.hp"), 100);
  EXPECT_EQ(Get<std::string>("regbind.Calc.HeroState(hero)"), "hero:70");
  // Members of the engine's registered bases.
  EXPECT_EQ(Get<std::string>("hero.name"), "h");
  EXPECT_TRUE(Get<bool>("hero.enabled"));
  EXPECT_EQ(Get<std::string>("hero.gameObject.name"), "h");
  EXPECT_EQ(ErrorOf("regbind.Calc.HeroState(regbind.Animal.New('x'))"),
            "invalid arguments to method: regbind.Calc.HeroState");
  EXPECT_EQ(ErrorOf("regbind.Hero.Hit(regbind.Animal.New('x'), 1)"), "invalid arguments to method: regbind.Hero.Hit");
  // Methods of the bases on a derived object; objects as results, under their own class.
  ASSERT_TRUE(lua::BindType(lua, *rt::TypeOf<rt::GameObject>()));
  // SetUp bound only the regbind types, so GameObject and Transform need classes of their own
  // before their methods can be called on results such as hero.transform.
  ASSERT_TRUE(lua::BindType(lua, *rt::TypeOf<rt::Transform>()));
  EXPECT_EQ(Get<int>("hero:GetInstanceID()"), hero->GetInstanceID());
  EXPECT_TRUE(Get<bool>("hero:CompareTag('Untagged')"));
  // The object reaches the script by two routes, as a result and as a field, and must compare
  // equal as one and the same object.
  EXPECT_TRUE(Get<bool>("regbind.Calc.BuddyOf(hero) == hero.buddy"));
  // The component type is given by its registered name, and the result is usable at once as a Hero
  // with its own members.
  Run("added = hero.gameObject:AddComponent('regbind.Hero')");
  EXPECT_EQ(Get<int>("added.hp"), 100);
  EXPECT_EQ(Get<std::string>("tostring(added.team)"), "1");
  // An object parameter with a default after it, and an object result of a method.
  auto* kid = rt::GameObject::Create("kid");
  lua.SetGlobal("kid", kid);
  Run("kid.transform:SetParent(hero.transform)");
  // Compares the C++ pointers, so the parenting done by the script must have reached the engine's
  // own hierarchy.
  EXPECT_EQ(kid->transform()->parent(), go->transform());
  EXPECT_EQ(Get<std::string>("hero.transform:GetChild(0).gameObject.name"), "kid");

  // Destroys the buddy while two script paths still lead to it. The field is read anew and gives
  // nil; the older handle b still exists, so it has to be asked with IsNull, and reading a member
  // through it raises.
  rt::Object::DestroyImmediate(buddyGo);
  EXPECT_TRUE(Get<bool>("hero.buddy == nil"));
  EXPECT_TRUE(Get<bool>("IsNull(b)"));
  EXPECT_NE(ErrorOf("return b.hp").find("destroyed"), std::string::npos);

  // The hero goes the same way. As an argument it turns into null, which HeroState reports as "no
  // hero", while as the receiver of a method it raises an error.
  rt::Object::DestroyImmediate(go);
  EXPECT_TRUE(Get<bool>("IsNull(hero)"));
  EXPECT_EQ(Get<std::string>("regbind.Calc.HeroState(hero)"), "no hero");
  EXPECT_NE(ErrorOf("hero:Hit(1)").find("destroyed"), std::string::npos);
  // Arguments are checked before the receiver's object is.
  EXPECT_EQ(ErrorOf("hero:Hit('x')"), "invalid arguments to method: regbind.Hero.Hit");
}

TEST_F(TypeBinderTest, BindingByNameAndRefusals) {
  // Seven types pass: Team, Space, Stats, Hero, Calc, Animal and Dog.
  EXPECT_EQ(bound, 7);                                    // the interface is left out
  EXPECT_TRUE(lua::BindTypeByName(lua, "regbind.Calc"));  // already bound: nothing happens
  // Taken after the successful call, so the three refusals below must log exactly one line each.
  size_t before = logs.size();
  EXPECT_FALSE(lua::BindTypeByName(lua, "NoSuchType"));
  EXPECT_FALSE(lua::BindType(lua, *rt::TypeOf<regbind::IPet>()));
  EXPECT_FALSE(lua::BindType(lua, *rt::TypeOf<int>()));
  EXPECT_EQ(logs.size(), before + 3);
  // An engine type goes by its bare name, without the rt scope; this is why Space below can mean
  // the engine's enum.
  EXPECT_EQ(lua::ScriptName(*rt::TypeOf<rt::Transform>()), "Transform");
  // A bare name is the class bound under it by default: the engine's, not the namespaced one.
  EXPECT_TRUE(lua::BindTypeByName(lua, "Space"));
  EXPECT_EQ(Get<int>("Space.Self"), int(rt::Space::Self));
  // Binding the engine's Space must not disturb the test's enum of the same simple name.
  EXPECT_EQ(Get<int>("regbind.Space.Up"), 7);
}

// ---- variants ----

class VariantStackTest : public TypeBinderTest {
 protected:
  // Host -> script -> host: through a script function, read back as the value's own type.
  Variant ThroughScript(const Variant& v) {
    // Calls the global function id, which the test has to define first.
    lua_State* L = lua.L();
    // Puts the stack back when the function returns. The result is read from the top before that,
    // so the variant must not depend on its stack slot.
    lua::detail::StackGuard g(L);
    lua_getglobal(L, "id");
    lua::detail::PushVariant(L, v);
    EXPECT_EQ(lua_pcall(L, 1, 1, 0), LUA_OK);
    // Asks first whether the value fits, since the conversion below is told the wanted type and
    // does not have to guess it.
    EXPECT_TRUE(lua::detail::FitsType(L, -1, v.type())) << rt::VariantKindName(v.kind());
    // The type is needed because Lua keeps only integers and floats: a uint8_t of 200 read without
    // it would come back as an int64_t.
    return lua::detail::ToVariantAs(L, -1, v.type());
  }
  // Evaluates an expression and reads it without a wanted type, so the kind of the variant comes
  // from the Lua value alone.
  Variant Natural(const std::string& expr) {
    auto r = lua.Eval("return " + expr);
    EXPECT_TRUE(r && !r->empty()) << expr;
    lua_State* L = lua.L();
    lua::detail::StackGuard g(L);
    (*r)[0].Push(L);
    return lua::detail::ToVariant(L, -1);
  }
};

TEST_F(VariantStackTest, EveryKindRoundTripsThroughAScript) {
  Run("function id(x) return x end");
  Hero* hero = rt::GameObject::Create("h")->AddComponent<Hero>();
  auto stats = std::make_shared<regbind::Stats>();
  stats->hp = 42;
  auto loose = std::make_shared<regbind::Loose>();
  loose->n = 3;
  loose->tag = "t";
  int calls = 0;
  // The length is given because the text has a zero byte in the middle; without it the string
  // would stop after the a.
  std::string text("a\0b", 3);
  // The order counts: the checks at the end pick the Stats and the Loose record by index, 21 and
  // 22, so new cases belong after those. 0.1f and 0.1 both appear because a float travels through
  // Lua as a double and must return to the same float.
  const Variant cases[] = {
      Variant(),
      Variant(true),
      Variant(false),
      Variant(uint8_t(200)),
      Variant(int16_t(-300)),
      Variant(int32_t(-7)),
      Variant(int64_t(1) << 40),
      Variant(uint64_t((uint64_t(1) << 40) + 3)),
      Variant(1.5f),
      Variant(0.1f),
      Variant(0.1),
      Variant::FromEnum(rt::TypeOf<regbind::Team>(), 2),
      Variant(text),
      Variant::FromBytes({0, 255, 10}),
      Variant(rt::Vector2(1, -2)),
      Variant(rt::Vector3(1, 2, 3.5f)),
      Variant(rt::Vector4(1, 2, 3, 4)),
      Variant(rt::Quaternion(0, 0.5f, 0, 0.75f)),
      Variant(rt::Color(0.25f, 0.5f, 1, 0.125f)),
      Variant::FromObject(hero),
      Variant::FromHost(std::make_shared<regbind::Dog>("rex"), rt::TypeOf<regbind::Dog>()),
      Variant::FromRecord(stats, rt::TypeOf<regbind::Stats>()),
      Variant::FromRecord(loose, rt::TypeOf<regbind::Loose>()),  // no class: a table and back
      Variant::FromCallback([&calls](std::span<const Variant>) { return Variant(++calls); }),
      rt::ValueTraits<std::vector<int>>::To({1, 2, 3}),
      rt::ValueTraits<rt::Array<std::string>>::To({"x", "y"}),
      rt::ValueTraits<std::vector<rt::Vector3>>::To({rt::Vector3(1, 2, 3)}),
      rt::ValueTraits<std::vector<std::vector<int>>>::To({{1}, {2, 3}}),
  };
  for (const Variant& v : cases) {
    Variant back = ThroughScript(v);
    // The kind is checked apart from equality, so that a mismatch is reported by name.
    EXPECT_EQ(back.kind(), v.kind()) << rt::VariantKindName(v.kind());
    EXPECT_TRUE(back == v) << rt::VariantKindName(v.kind()) << ": " << v.ToString() << " came back as "
                           << back.ToString();
  }
  // Shared values stay shared: the script's handle is the host's record.
  EXPECT_EQ(ThroughScript(cases[21]).AsPointer(), stats.get());
  // Loose has no class, so its value is rebuilt from a table: equal in content, but at another
  // address.
  EXPECT_NE(ThroughScript(cases[22]).AsPointer(), loose.get());
}

TEST_F(VariantStackTest, ScriptValuesReadInTheirNaturalKinds) {
  // With no type to aim for, Lua integers become int64_t and floats become double. A table with
  // consecutive entries becomes a list, and a table inside it is read by the same rule.
  struct Case {
    const char* expr;
    Variant expected;
  } cases[] = {
      {"nil", Variant()},
      {"true", Variant(true)},
      {"7", Variant(int64_t(7))},
      {"1.5", Variant(1.5)},
      {"'s'", Variant("s")},
      {"{1, 'a', {2}}",
       Variant::FromList({Variant(int64_t(1)), Variant("a"), Variant::FromList({Variant(int64_t(2))})})},
  };
  for (const Case& c : cases) EXPECT_TRUE(Natural(c.expr) == c.expected) << c.expr;
  Variant dog = Natural("regbind.Dog.New('rex')");
  // The kind tells how the type was registered: the plain class Dog comes back as a host object,
  // Stats as a record.
  EXPECT_EQ(dog.kind(), VariantKind::Host);
  EXPECT_EQ(dog.type(), rt::TypeOf<regbind::Dog>());
  EXPECT_EQ(static_cast<regbind::Dog*>(dog.AsPointer())->name(), "rex");
  EXPECT_EQ(Natural("regbind.Stats.New()").kind(), VariantKind::Record);
}

TEST_F(VariantStackTest, FunctionsCrossAsCallbacksBothWaysAndAreReleasedWhenDropped) {
  Run("function join(a, b) return a .. b end");
  // n must reach the script as an integer, because a float 3 would join as "a/3.0".
  EXPECT_EQ(Get<std::string>("regbind.Calc.Apply(function(s, n) return s .. '/' .. n end, 'a', 3)"), "a/3");
  // The C++ function returned by Adder is called by the script after Adder has ended: 10 + 4 = 14.
  EXPECT_EQ(Get<int>("regbind.Calc.Adder(10)(4)"), 14);
  // Clears the references that the two calls above may have left in the queue, so the count taken
  // next is steady.
  lua.Collect();
  const int before = lua.refCount();
  lua_State* L = lua.L();
  {
    // Declared outside the inner block, so that it outlives the stack slot it was read from and
    // must hold the function by a reference of its own.
    Variant cb;
    {
      lua::detail::StackGuard g(L);
      lua_getglobal(L, "join");
      cb = lua::detail::ToVariant(L, -1);
    }
    ASSERT_EQ(cb.kind(), VariantKind::Callback);
    EXPECT_EQ(lua.refCount(), before + 1);
    const Variant args[] = {Variant("x"), Variant(2)};
    // The host calls the Lua function through the variant, and 2 joins as an integer: "x" .. 2 is
    // "x2".
    EXPECT_TRUE((*cb.AsCallback())(args) == Variant("x2"));
    // Back in the script it is the same function.
    lua::detail::StackGuard g(L);
    lua::detail::PushVariant(L, cb);
    lua_getglobal(L, "join");
    // Compares identity without metamethods: the push must give back the function itself and not a
    // wrapper around it.
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
  }
  // The callback has gone out of scope, but that only queued its reference; the count falls here.
  lua.Collect();
  EXPECT_EQ(lua.refCount(), before);
  // A host callback handed to a script and back is the same callback.
  Variant host = Variant::FromCallback([](std::span<const Variant> a) { return Variant(int32_t(a.size())); });
  lua.SetGlobal("host", host);
  EXPECT_EQ(Get<int>("host(1, 2, 3)"), 3);
  // Equal to the original variant, so the round trip did not wrap the callback a second time.
  EXPECT_TRUE(Natural("host") == host);
}

}  // namespace
