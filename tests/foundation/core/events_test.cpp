/*
 * Covers the event bus, on which handlers are registered under a section and a key and answer
 * whether they wish to stay. A handler is either a function or a target object whose method is
 * looked up by the joined name through the type registry. Firing calls the entries in order and
 * drops those that answer false; a firing marked as required logs an error when no receiver is
 * left. The tests also fix what happens when handlers are added, destroyed or throw while a firing
 * is under way.
 */
#include <gmock/gmock.h>

#include "foundation/core/events.h"
#include "runtime/engine/type_registry.h"
#include "tests/runtime/engine/engine_fixture.h"

using enginetest::EngineTest;
using ::testing::ElementsAre;

namespace eventstest {
std::vector<std::string> calls;

// A component target: each method records the object's name with its argument, so both the order
// of calls and the receiver can be checked. Its answer decides whether the entry stays on the bus.
struct Listener : rt::ScriptBehaviour {
  bool answer = true;
  bool uitest1(float v) {
    calls.push_back(name() + ":" + rt::Variant(v).ToString());
    return answer;
  }
  bool battlehit(int amount) {
    calls.push_back(name() + ":hit " + std::to_string(amount));
    return true;
  }
};

// A plain object the bus holds strongly.
struct Plain {
  int got = 0;
  bool uitest2() {
    ++got;
    return true;
  }
};
}  // namespace eventstest

// The bus finds a handler by these names, and each must equal section and key joined: "ui" and
// "test1" give "uitest1". A method left out here cannot be found.
RT_TYPE(eventstest::Listener, rt::ScriptBehaviour) {
  t.Method("uitest1", &eventstest::Listener::uitest1);
  t.Method("battlehit", &eventstest::Listener::battlehit);
}
RT_TYPE(eventstest::Plain) { t.Method("uitest2", &eventstest::Plain::uitest2); }

namespace {
using namespace eventstest;

class EventsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    calls.clear();
    token = rt::LogEvents::AddThreaded([this](const std::string& m, const std::string&, rt::LogType t) {
      if (t == rt::LogType::Error) errors.push_back(m);
    });
  }
  void TearDown() override {
    // The callback holds this, so it must be removed before the fixture is destroyed.
    rt::LogEvents::Remove(token);
    EngineTest::TearDown();
  }
  Base::Events& bus() { return *Base::Events::ins(); }
  std::vector<std::string> errors;
  int token = 0;
};

TEST_F(EventsTest, FalseAnswerRemovesTheEntryAfterItsCall) {
  std::vector<std::string> order;
  auto handler = [&](const char* n, bool keep) {
    return [&order, n, keep](const rt::Variant&) {
      order.push_back(n);
      return keep;
    };
  };
  bus().Add("ui", "k", handler("A", true));
  bus().Add("ui", "k", handler("B", false));
  bus().Add("ui", "k", handler("C", true));
  bus().Fire("ui", "k", true);
  bus().Fire("ui", "k", true);
  // B is called once and then removed in the middle of the firing. C still gets its turn in that
  // same firing, so a removal does not make the loop skip the next entry.
  EXPECT_THAT(order, ElementsAre("A", "B", "C", "A", "C"));
  EXPECT_EQ(bus().Count("uik"), 2u);
  EXPECT_TRUE(errors.empty());
}

TEST_F(EventsTest, NoReceiverErrorsAndPlainKeyConcatenation) {
  bus().Fire("ui", "never", false);
  EXPECT_TRUE(errors.empty());
  bus().Fire("ui", "never", true);
  EXPECT_THAT(errors, ElementsAre("Base.Events.Fire require_revicer can not Fire event=uinever"));
  int got = 0;
  bus().Add("uib", "x", [&](const rt::Variant&) { return ++got, true; });
  // The names are joined without a separator, so "uib" with "x" and "ui" with "bx" are the same
  // event, "uibx".
  bus().Fire("ui", "bx", true);
  EXPECT_EQ(got, 1);
  // All handlers answering false: removed, and each later required firing reports it.
  errors.clear();
  bus().Add("g", "e", [](const rt::Variant&) { return false; });
  bus().Fire("g", "e", true);
  bus().Fire("g", "e", true);
  // Two errors, not one: the first firing reports as well, because its only handler answered false
  // and left no receiver.
  EXPECT_EQ(errors.size(), 2u);
}

TEST_F(EventsTest, DelegateArgumentShaping) {
  std::vector<rt::Variant> seen;
  // A function handler takes one value, whatever the number of arguments: none arrives as null,
  // one as itself and two as a sequence.
  bus().Add("ui", "shape", [&](const rt::Variant& v) {
    seen.push_back(v);
    return true;
  });
  bus().Fire("ui", "shape", false);
  bus().Fire("ui", "shape", false, {rt::Variant(7)});
  bus().Fire("ui", "shape", false, {rt::Variant(1), rt::Variant("two")});
  auto three = rt::Variant::FromArray({rt::Variant(1), rt::Variant(2), rt::Variant(3)});
  bus().Fire("ui", "shape", false, {three});  // an array passed as one value stays one value
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_TRUE(seen[0].IsNull());
  EXPECT_EQ(seen[1], rt::Variant(7));
  ASSERT_TRUE(seen[2].IsSequence());
  EXPECT_EQ(seen[2].AsSequence()->size(), 2u);
  EXPECT_EQ(seen[3].AsSequence()->size(), 3u);
}

TEST_F(EventsTest, HandlerAddedDuringFiringIsCalledInThatFiring) {
  int late = 0;
  bus().Add("ui", "grow", [&](const rt::Variant&) {
    // The new entry joins the list being walked. The outer handler then answers false and is
    // removed, yet the inner one is still reached, once.
    bus().Add("ui", "grow", [&](const rt::Variant&) { return ++late, true; });
    return false;
  });
  bus().Fire("ui", "grow", true);
  EXPECT_EQ(late, 1);
}

TEST_F(EventsTest, MethodEntriesResolveByKeyAndFollowTheirTarget) {
  auto* a = rt::GameObject::Create("A")->AddComponent<Listener>();
  auto* b = rt::GameObject::Create("B")->AddComponent<Listener>();
  // No method is named here: the bus finds uitest1 from the event's own name. A whole float prints
  // without decimals, so 5.0f is recorded as "A:5".
  bus().Add("ui", "test1", a);
  bus().Add("ui", "test1", b);
  bus().Fire("ui", "test1", true, {rt::Variant(5.0f)});
  EXPECT_THAT(calls, ElementsAre("A:5", "B:5"));
  // A destroyed component's entry answers false and goes.
  rt::Object::DestroyImmediate(a->gameObject());
  calls.clear();
  bus().Fire("ui", "test1", true, {rt::Variant(1.5f)});
  EXPECT_THAT(calls, ElementsAre("B:1.5"));
  EXPECT_EQ(bus().Count("uitest1"), 1u);
  // Takes out the entries of this target, which leaves the event without a receiver.
  bus().Remove(b);
  bus().Fire("ui", "test1", true, {rt::Variant(2.0f)});
  EXPECT_THAT(errors, ElementsAre("Base.Events.Fire require_revicer can not Fire event=uitest1"));
}

TEST_F(EventsTest, MissingHandlerIsReportedAndDroppedAtFirstFiring) {
  auto* a = rt::GameObject::Create("A")->AddComponent<Listener>();
  // The failed lookup is reported when the entry is added, but the entry is still listed. The
  // first firing drops it and, as it was the only one, reports that there is no receiver.
  bus().Add("ui", "nohandler", a);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_THAT(errors[0], ::testing::StartsWith("Base.Events can not find CallInfo =uinohandler Type="));
  // A null target has no type in which to look up a method, so it gets a different error.
  bus().Add("ui", "x", rt::Variant());
  EXPECT_EQ(errors.back(), "Base.Events call info param error");
  errors.clear();
  bus().Fire("ui", "nohandler", true);
  EXPECT_THAT(errors, ElementsAre("Base.Events.Fire require_revicer can not Fire event=uinohandler"));
  EXPECT_EQ(bus().Count("uinohandler"), 0u);
  EXPECT_TRUE(calls.empty());
}

TEST_F(EventsTest, LuaFireConvertsToParameterTypesAndReportsCastFailures) {
  auto* a = rt::GameObject::Create("A")->AddComponent<Listener>();
  bus().Add("battle", "hit", a);
  // A script number arrives as a double, while battlehit takes an int; LuaFire converts 3.0 to 3
  // before the call.
  bus().LuaFire("battle", "hit", true, {rt::Variant(3.0)});  // a script number
  EXPECT_THAT(calls, ElementsAre("A:hit 3"));
  errors.clear();
  // Text that is no number cannot be converted. The failure is logged first and then thrown to the
  // caller, and the handler is not run.
  EXPECT_THROW(bus().LuaFire("battle", "hit", true, {rt::Variant("abc")}), std::invalid_argument);
  ASSERT_FALSE(errors.empty());
  EXPECT_THAT(errors[0], ::testing::StartsWith("Base.Events.Call type cast error:"));
  EXPECT_EQ(bus().Count("battlehit"), 1u) << "the throwing entry stays registered";
}

TEST_F(EventsTest, HandlerExceptionReachesTheFirerAndStopsTheFiring) {
  int after = 0;
  bus().Add("ui", "boom", [](const rt::Variant&) -> bool { throw std::runtime_error("handler failed"); });
  bus().Add("ui", "boom", [&](const rt::Variant&) { return ++after, true; });
  EXPECT_THROW(bus().Fire("ui", "boom", true), std::runtime_error);
  EXPECT_EQ(after, 0);
  // Both entries stay. The first threw instead of answering false, and the second was never
  // reached.
  EXPECT_EQ(bus().Count("uiboom"), 2u);
}

TEST_F(EventsTest, PlainObjectsAreHeldAndRemovedOnlyByTheirOwnEntries) {
  auto plain = std::make_shared<Plain>();
  auto target = rt::Variant::FromHost(plain, rt::TypeRegistry::Get(typeid(Plain)));
  bus().Add("ui", "test2", target);
  int delegateCalls = 0;
  bus().Add("ui", "test2", [&](const rt::Variant&) { return ++delegateCalls, true; });
  // A weak pointer lets the test look at the object without itself keeping it alive.
  std::weak_ptr<Plain> weak = plain;
  plain.reset();
  bus().Fire("ui", "test2", true);
  ASSERT_FALSE(weak.expired()) << "the bus keeps it reachable";
  EXPECT_EQ(weak.lock()->got, 1);
  bus().Remove(target);
  bus().Fire("ui", "test2", true);
  // One call from each of the two firings: the delegate shares the event with the removed target
  // but is not tied to it.
  EXPECT_EQ(delegateCalls, 2) << "removing a target leaves delegate entries";
  bus().Clear(true);
  EXPECT_EQ(bus().Count("uitest2"), 0u);
}

}  // namespace
