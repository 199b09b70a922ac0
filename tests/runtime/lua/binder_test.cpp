// Host classes bound into scripts: overloads, defaults, conversions, objects and errors.
#include <cmath>
#include <limits>
#include <stdexcept>

#include "tests/runtime/lua/lua_fixture.h"

namespace {

using luatest::LuaTest;
namespace lua = rt::lua;

// Plain host functions that need no instance. Their results show which overload ran and what it
// received: "one:4" can only come from SumOne, "two:9" from SumTwo.
struct Calc {
  // Outlives each test's Lua state, so a test that writes it has to put 5 back.
  static inline int count = 5;
  static std::string SumOne(int a) { return "one:" + std::to_string(a); }
  static std::string SumTwo(int a, int b) { return "two:" + std::to_string(a + b); }
  static std::string DescribeText(const std::string& s) { return "text:" + s; }
  // The cast drops the fraction, so 7 arriving as a double prints "number:7" and not
  // "number:7.000000".
  static std::string DescribeNumber(double d) { return "number:" + std::to_string(int(d)); }
  static int Scale(int v, int by) { return v * by; }
  static int32_t Int32(int32_t v) { return v; }
  static int64_t Echo64(int64_t v) { return v; }
  static bool Not(bool b) { return !b; }
  // The exception carries the script's own argument, which lets a test compare the error text
  // exactly.
  static int Throw(const std::string& what) { throw std::runtime_error(what); }
};

class Animal {
 public:
  explicit Animal(std::string name) : name_(std::move(name)) {}
  virtual ~Animal() = default;
  const std::string& Name() const { return name_; }
  int legs() const { return legs_; }
  void SetLegs(int n) { legs_ = n; }
  // Public so it can be bound directly with Field, while legs goes through a getter and setter
  // pair.
  int age = 1;

 private:
  std::string name_;
  int legs_ = 2;
};

// Its binding adds only a constructor and Bark; Name, legs, age and the text conversion have to be
// found through the bound base.
class Dog : public Animal {
 public:
  using Animal::Animal;
  std::string Bark(int times) const { return Name() + " barks " + std::to_string(times); }
};

// Bound without a constructor: instances come from AddComponent on the host, and a script may
// still hold one after its GameObject is destroyed.
class Hero : public rt::ScriptBehaviour {
 public:
  int hp = 100;
  void Hit(int damage) { hp -= damage; }
};

class Pet : public Hero {};

// Null has its own answer, so a test can tell an object that arrived as null from an argument that
// was refused.
static std::string HeroState(Hero* h) { return h ? "hero:" + std::to_string(h->hp) : "no hero"; }

class BinderTest : public LuaTest {
 protected:
  // The state is new for each test, so every class is bound again here. Bases are bound before the
  // classes that name them: Animal before Dog, Hero before Pet.
  void SetUp() override {
    LuaTest::SetUp();
    // Binding a name twice adds an overload instead of replacing the first. Defaults(10) belongs
    // to the last parameter of Scale, so it supplies by and never v.
    lua::ClassBinder<Calc>(lua, "Calc")
        .Static("Sum", &Calc::SumOne)
        .Static("Sum", &Calc::SumTwo)
        .Static("Describe", &Calc::DescribeText)
        .Static("Describe", &Calc::DescribeNumber)
        .Static("Scale", &Calc::Scale, lua::Defaults(10))
        .Static("Int32", &Calc::Int32)
        .Static("Echo64", &Calc::Echo64)
        .Static("Not", &Calc::Not)
        .Static("Throw", &Calc::Throw)
        .Static("HeroState", &HeroState)
        .StaticField("count", &Calc::count);
    lua::ClassBinder<Animal>(lua, "Animal")
        .Constructor<std::string>()
        .Method("Name", &Animal::Name)
        .Property("legs", &Animal::legs, &Animal::SetLegs)
        .Field("age", &Animal::age)
        .ToString([](Animal& a) { return "Animal " + a.Name(); });
    // The dotted name puts the class inside a Zoo table, and error messages repeat the full path,
    // as in "Zoo.Dog.Bark".
    lua::ClassBinder<Dog>(lua, "Zoo.Dog")
        .Base<Animal>()
        .Constructor<std::string>()
        .Method("Bark", &Dog::Bark, lua::Defaults(1));
    lua::ClassBinder<Hero>(lua, "Hero").Method("Hit", &Hero::Hit).Field("hp", &Hero::hp);
    lua::ClassBinder<Pet>(lua, "Pet").Base<Hero>();
  }
  // The engine is reset while the log recorder still listens; LuaTest::TearDown then detaches it.
  void TearDown() override {
    rt::Statics::ResetAll();
    LuaTest::TearDown();
  }
};

TEST_F(BinderTest, OverloadsAreChosenByCountAndTypeAndMisfitsGiveTheExactError) {
  EXPECT_EQ(Get<std::string>("Calc.Sum(4)"), "one:4");
  EXPECT_EQ(Get<std::string>("Calc.Sum(4, 5)"), "two:9");
  EXPECT_EQ(Get<std::string>("Calc.Describe('x')"), "text:x");
  EXPECT_EQ(Get<std::string>("Calc.Describe(7)"), "number:7");
  // In turn: a wrong type, too few arguments, too many, and the right count with one bad type. All
  // give the same message, which names the method but not the cause.
  for (const char* call : {"Calc.Sum('a')", "Calc.Sum()", "Calc.Sum(1, 2, 3)", "Calc.Sum(1, true)"})
    EXPECT_EQ(ErrorOf(call), "invalid arguments to method: Calc.Sum") << call;
  EXPECT_EQ(ErrorOf("Calc.Describe({})"), "invalid arguments to method: Calc.Describe");
}

TEST_F(BinderTest, DefaultArgumentsFillMissingTrailingParameters) {
  // 3 * 10 = 30 with the default, and 3 * 2 = 6 once the script passes its own value.
  EXPECT_EQ(Get<int>("Calc.Scale(3)"), 30);
  EXPECT_EQ(Get<int>("Calc.Scale(3, 2)"), 6);
  EXPECT_EQ(Get<std::string>("Zoo.Dog.New('rex'):Bark()"), "rex barks 1");
  // v has no default, so a call without arguments matches nothing.
  EXPECT_EQ(ErrorOf("Calc.Scale()"), "invalid arguments to method: Calc.Scale");
}

TEST_F(BinderTest, NumbersTruncateIntoInt32WithDocumentedEdges) {
  // Fractions are cut toward zero, so -1.9 gives -1. Values outside the range stick at the nearest
  // limit, whether they are floats (2^40), integers (1 << 40) or infinities (1/0), and NaN (0/0)
  // becomes 0. The two .9 cases sit just past the limits and must not wrap.
  struct Case {
    const char* expr;
    int32_t expected;
  } cases[] = {
      {"1.9", 1},
      {"-1.9", -1},
      {"0.5", 0},
      {"7", 7},
      {"2^40", std::numeric_limits<int32_t>::max()},
      {"-2^40", std::numeric_limits<int32_t>::min()},
      {"1 << 40", std::numeric_limits<int32_t>::max()},
      {"math.mininteger", std::numeric_limits<int32_t>::min()},
      {"1/0", std::numeric_limits<int32_t>::max()},
      {"-1/0", std::numeric_limits<int32_t>::min()},
      {"0/0", 0},
      {"2147483647.9", std::numeric_limits<int32_t>::max()},
      {"-2147483648.9", std::numeric_limits<int32_t>::min()},
  };
  for (const Case& c : cases) EXPECT_EQ(Get<int>(std::string("Calc.Int32(") + c.expr + ")"), c.expected) << c.expr;
}

TEST_F(BinderTest, Int64RoundTripsAsLuaInteger) {
  // 2^40 is too large for 32 bits but exact in a double, so comparing values alone would not
  // reveal a detour through a float. That is why math.type is checked as well.
  const int64_t big = int64_t(1) << 40;
  EXPECT_EQ(Get<int64_t>("Calc.Echo64(1 << 40)"), big);
  EXPECT_EQ(Get<std::string>("math.type(Calc.Echo64(1 << 40))"), "integer");
  Run("function twice(v) return v * 2, math.type(v) end");
  // The other direction: a host int64 goes in as an argument, and the script reports both its
  // double and the subtype it saw.
  auto r = lua.GetFunction("twice").CallMulti(big);
  ASSERT_TRUE(r);
  EXPECT_EQ((*r)[0].as<int64_t>(), big * 2);
  EXPECT_EQ((*r)[1].as<std::string>(), "integer");
}

TEST_F(BinderTest, BooleansConvertOnlyFromBooleans) {
  EXPECT_FALSE(Get<bool>("Calc.Not(true)"));
  // Lua's own truthiness is not applied: even nil and 0 are refused instead of being read as false
  // or true.
  for (const char* arg : {"1", "0", "nil", "'true'"})
    EXPECT_EQ(ErrorOf(std::string("Calc.Not(") + arg + ")"), "invalid arguments to method: Calc.Not") << arg;
}

// Statics bound at compile time (and captureless lambdas) take their own entry: the same results,
// truncation, errors and overloading as the runtime-bound ones.
TEST_F(BinderTest, CompileTimeStaticsKeepTheBindingRules) {
  // An empty type of its own, since Calc is already bound under another name by SetUp.
  struct FixedCalc : Calc {};
  // Here the function is a template argument instead of a call argument. Twice is the exception: a
  // captureless lambda passed the ordinary way.
  lua::ClassBinder<FixedCalc>(lua, "Fixed")
      .Static<&Calc::Int32>("Int32")
      .Static<&Calc::SumTwo>("Sum")
      .Static<&Calc::Not>("Not")
      .Static<&Calc::Throw>("Throw")
      .Static<&Calc::Scale>("Scale", lua::Defaults(10))
      .Static("Twice", [](int v) { return 2 * v; })
      .Static<&Calc::DescribeText>("Describe")
      .Static<&Calc::DescribeNumber>("Describe");
  EXPECT_EQ(Get<int>("Fixed.Int32(7)"), 7);
  EXPECT_EQ(Get<int>("Fixed.Int32(-1.9)"), -1);
  EXPECT_EQ(Get<int>("Fixed.Int32(2^40)"), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(Get<std::string>("Fixed.Sum(4, 5)"), "two:9");
  EXPECT_TRUE(Get<bool>("Fixed.Not(false)"));
  EXPECT_EQ(Get<int>("Fixed.Scale(3)"), 30);
  EXPECT_EQ(Get<int>("Fixed.Scale(3, 2)"), 6);
  EXPECT_EQ(Get<int>("Fixed.Twice(21)"), 42);
  EXPECT_EQ(Get<std::string>("Fixed.Describe('x')"), "text:x");
  EXPECT_EQ(Get<std::string>("Fixed.Describe(7)"), "number:7");
  EXPECT_EQ(ErrorOf("Fixed.Throw('boom')"), "boom");
  // The method name is kept beside the call so the expected message can be built from it. '7' is
  // refused although Lua arithmetic would accept it, and Throw() must fail on its arguments before
  // the host function can throw.
  struct Misfit {
    const char* call;
    const char* name;
  } misfits[] = {
      {"Fixed.Int32()", "Int32"}, {"Fixed.Int32('7')", "Int32"}, {"Fixed.Int32(1, 2)", "Int32"},
      {"Fixed.Sum(4)", "Sum"},    {"Fixed.Sum(4, true)", "Sum"}, {"Fixed.Not(1)", "Not"},
      {"Fixed.Twice()", "Twice"}, {"Fixed.Scale()", "Scale"},    {"Fixed.Describe({})", "Describe"},
      {"Fixed.Throw()", "Throw"},
  };
  for (const Misfit& m : misfits)
    EXPECT_EQ(ErrorOf(m.call), std::string("invalid arguments to method: Fixed.") + m.name) << m.call;
}

TEST_F(BinderTest, PlainClassesHaveConstructorsPropertiesFieldsInheritanceAndText) {
  // d is a global so that the later chunks can reach the same object. Its age goes from 1 to 3,
  // its legs from 2 to 4.
  Run(R"(
    d = Zoo.Dog.New('rex')
    d.legs = 4
    d.age = d.age + 2
  )");
  EXPECT_EQ(Get<std::string>("d:Name()"), "rex");
  EXPECT_EQ(Get<int>("d.legs"), 4);
  EXPECT_EQ(Get<int>("d.age"), 3);
  EXPECT_EQ(Get<std::string>("d:Bark(2)"), "rex barks 2");
  EXPECT_EQ(Get<std::string>("tostring(d)"), "Animal rex");
  EXPECT_EQ(Get<std::string>("Animal.__tostring(d)"), "Animal rex");
  // The message names the object's own class, Zoo.Dog, although legs was bound on Animal.
  EXPECT_EQ(ErrorOf("d.legs = 'many'"), "invalid value for property: Zoo.Dog.legs");
  // Writing an unknown member raises an error instead of quietly adding a field to the object.
  EXPECT_NE(ErrorOf("d.wings = 2").find("does not exist"), std::string::npos);
  // A base object is not a Dog; a Dog is an Animal.
  EXPECT_EQ(ErrorOf("Zoo.Dog.Bark(Animal.New('cat'), 1)"), "invalid arguments to method: Zoo.Dog.Bark");
  EXPECT_EQ(Get<std::string>("Animal.Name(d)"), "rex");
  // The host sees the same object.
  auto held = lua.GetGlobal("d");
  lua_State* L = lua.L();
  rt::lua::detail::StackGuard g(L);
  // Push leaves the object on top of the stack, where index -1 reads it back as a shared_ptr to
  // Dog. The 4 legs set by the script show that it is no copy.
  held.Push(L);
  auto dog = lua::Stack<std::shared_ptr<Dog>>::Get(L, -1);
  ASSERT_TRUE(dog);
  EXPECT_EQ(dog->legs(), 4);
}

// The field holds 3 and the method returns 6, so the result tells which of the two answered to
// "size".
struct Box {
  int size = 3;
  int Twice() const { return size * 2; }
};
class Cat : public Animal {
 public:
  using Animal::Animal;
};

TEST_F(BinderTest, AnOwnMethodShadowsAPropertyOfItsName) {
  lua::ClassBinder<Box>(lua, "Box").Constructor<>().Field("size", &Box::size).Method("size", &Box::Twice);
  // The method returns 4 while the inherited property would give 2, so the two cannot be confused.
  lua::ClassBinder<Cat>(lua, "Cat").Base<Animal>().Constructor<std::string>().Method("legs", [](Cat&) { return 4; });
  Run("b = Box.New() c = Cat.New('tom')");
  EXPECT_EQ(Get<std::string>("type(b.size)"), "function");
  EXPECT_EQ(Get<int>("b:size()"), 6);
  // A derived class's method hides the base's property of that name; the base's other members stay.
  EXPECT_EQ(Get<int>("c:legs()"), 4);
  EXPECT_EQ(Get<int>("c.age"), 1);
  // Hiding legs in Cat must not touch Animal, so a Dog still reads its property.
  EXPECT_EQ(Get<int>("Zoo.Dog.New('rex').legs"), 2);
}

class Tiger : public Animal {
 public:
  using Animal::Animal;
};
class Cub : public Tiger {
 public:
  using Tiger::Tiger;
};

TEST_F(BinderTest, AClassGivenItsBaseAfterItsOwnDerivedClassPassesTheBasePropertiesDown) {
  // Kept in a variable because its base is added only after Cub has been bound.
  lua::ClassBinder<Tiger> tiger(lua, "Tiger");
  tiger.Constructor<std::string>();
  lua::ClassBinder<Cub>(lua, "Cub").Base<Tiger>().Constructor<std::string>();
  // Cub was linked to Tiger while Tiger had no base yet. Reading legs, age and Name through a Cub
  // works only if this late link reaches classes already derived from Tiger.
  tiger.Base<Animal>();
  Run("t = Tiger.New('shere') c = Cub.New('mowgli') c.legs = 4");
  EXPECT_EQ(Get<int>("t.legs"), 2);
  EXPECT_EQ(Get<int>("c.legs"), 4);
  EXPECT_EQ(Get<int>("c.age"), 1);
  EXPECT_EQ(Get<std::string>("c:Name()"), "mowgli");
}

TEST_F(BinderTest, StaticFieldsReadAndWriteThroughTheClassTable) {
  EXPECT_EQ(Get<int>("Calc.count"), 5);
  Run("Calc.count = 9");
  // The write lands in the C++ variable itself, not in a value stored in the class table.
  EXPECT_EQ(Calc::count, 9);
  EXPECT_EQ(ErrorOf("Calc.count = 'x'"), "invalid value for property: Calc.count");
  Calc::count = 5;
}

TEST_F(BinderTest, EngineObjectsAreCheckedForClassAndReadAsNullOnceDestroyed) {
  auto* go = rt::GameObject::Create("h");
  Hero* hero = go->AddComponent<Hero>();
  // The same object is pushed once as a raw pointer and once as a Ref; the script must see the two
  // as equal.
  lua.SetGlobal("hero", hero);
  lua.SetGlobal("hero2", rt::Ref<Hero>(hero));
  Run("hero:Hit(30)");
  EXPECT_EQ(hero->hp, 70);
  EXPECT_TRUE(Get<bool>("hero == hero2"));
  EXPECT_EQ(Get<std::string>("Calc.HeroState(hero)"), "hero:70");
  EXPECT_FALSE(Get<bool>("IsNull(hero)"));
  // A derived engine class binds under its own class and still passes as its base.
  Pet* pet = rt::GameObject::Create("p")->AddComponent<Pet>();
  lua.SetGlobal("pet", pet);
  EXPECT_EQ(Get<std::string>("Calc.HeroState(pet)"), "hero:100");
  Run("pet:Hit(1)");
  EXPECT_EQ(pet->hp, 99);
  // Wrong host class and non-objects are refused.
  EXPECT_EQ(ErrorOf("Calc.HeroState(Animal.New('x'))"), "invalid arguments to method: Calc.HeroState");
  EXPECT_EQ(ErrorOf("Calc.HeroState({})"), "invalid arguments to method: Calc.HeroState");
  // Called with a dot so that the script can pass a wrong self, which is checked like any other
  // argument.
  EXPECT_EQ(ErrorOf("Hero.Hit(Animal.New('x'), 1)"), "invalid arguments to method: Hero.Hit");

  // The script's variable outlives the object. Passed as an argument it now reads as null, but
  // used as self it raises an error that mentions "destroyed".
  rt::Object::DestroyImmediate(go);
  EXPECT_TRUE(Get<bool>("IsNull(hero)"));
  EXPECT_EQ(Get<std::string>("Calc.HeroState(hero)"), "no hero");
  EXPECT_NE(ErrorOf("hero:Hit(1)").find("destroyed"), std::string::npos);
  EXPECT_EQ(ErrorOf("hero:Hit('x')"), "invalid arguments to method: Hero.Hit");  // arguments first
  lua.SetGlobal("gone", hero);  // a dead pointer pushes as nil (it is not dereferenced)
  EXPECT_TRUE(Get<bool>("gone == nil"));
}

TEST_F(BinderTest, HostExceptionsBecomeScriptErrorsWithTheirMessage) {
  EXPECT_EQ(ErrorOf("Calc.Throw('boom')"), "boom");
  // The script keeps running after catching it, and an uncaught one is logged, not fatal.
  EXPECT_EQ(Get<int>("(function() pcall(Calc.Throw, 'x') return 5 end)()"), 5);
  EXPECT_FALSE(lua.DoString("Calc.Throw('uncaught')"));
  EXPECT_NE(LastLog().find("uncaught"), std::string::npos);
  EXPECT_NE(LastLog().find("stack traceback"), std::string::npos);
  // A failed chunk must leave nothing behind on the Lua stack, neither the error value nor a
  // handler.
  EXPECT_EQ(lua_gettop(lua.L()), 0);
}

}  // namespace

namespace {

// Holds the host's share of the list after Keep has returned. It is a global, so the test resets
// it at the end.
std::shared_ptr<std::vector<std::string>> g_list;
void Keep(std::shared_ptr<std::vector<std::string>> l) { g_list = std::move(l); }
struct Lists {};

TEST_F(LuaTest, HostListsAreSharedByHandle) {
  rt::lua::BindList<std::string>(lua, "List_string");
  rt::lua::ClassBinder<Lists>(lua, "Lists").Static("Keep", &Keep);
  // The list is handed over before Set replaces 'a', so the host sees "z" only if both sides share
  // one list. Indices start at 0, unlike Lua tables.
  Run("l = List_string.New() l:Add('a') l:Add('b') Lists.Keep(l) l:Set(0, 'z')");
  ASSERT_TRUE(g_list);
  EXPECT_EQ(*g_list, (std::vector<std::string>{"z", "b"}));  // the host holds the same list
  g_list->push_back("c");
  EXPECT_EQ(Get<int>("l.Count"), 3);
  EXPECT_EQ(Get<std::string>("table.concat(l:ToTable(), ',')"), "z,b,c");
  // With three items the last index is 2, so 3 is the first one out of range.
  EXPECT_EQ(ErrorOf("l:Get(3)"), "list index out of range");
  EXPECT_EQ(ErrorOf("l:Add(1)"), "invalid arguments to method: List_string.Add");
  g_list.reset();
}

}  // namespace
