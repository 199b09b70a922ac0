/*
 * Runs the sample and self-check components and compares what they log, line by line, with the
 * expected sequence. Each test adds a component to a game object, runs frames and takes the log
 * written since its last check, so the position of a line tells in which stretch of frames it was
 * written. Frame counts stand for time at 60 frames a second. Bus entries, pools and the reference
 * to a test object are reached through statics, which is why several tests also look at what is
 * left there at the end.
 */
#include <gmock/gmock.h>

#include "foundation/containers/lru_tesy.h"
#include "foundation/core/events.h"
#include "foundation/core/events_testcase.h"
#include "foundation/pools/object_pool_test.h"
#include "foundation/services/new_behaviour_script.h"
#include "tests/runtime/engine/engine_fixture.h"

using ::testing::ElementsAre;

namespace {

const std::string kNoTest1 = "Base.Events.Fire require_revicer can not Fire event=uitest1";
const std::string kNoTest2 = "Base.Events.Fire require_revicer can not Fire event=uitest2";

// Records the log as "E:text" (errors) and "L:text" (plain lines).
class SelfCheckTest : public enginetest::EngineTest {
 protected:
  // The engine is set up first, so lines logged by that step are not recorded.
  void SetUp() override {
    EngineTest::SetUp();
    token = rt::LogEvents::AddThreaded([this](const std::string& m, const std::string&, rt::LogType t) {
      lines.push_back((t == rt::LogType::Log ? "L:" : t == rt::LogType::Warning ? "W:" : "E:") + m);
    });
  }
  void TearDown() override {
    rt::LogEvents::Remove(token);
    EngineTest::TearDown();
  }
  // Returns the recorded lines and clears them, so each check covers only what was logged since
  // the one before.
  std::vector<std::string> Take() {
    auto l = lines;
    lines.clear();
    return l;
  }
  int token = 0;
  std::vector<std::string> lines;
};

TEST_F(SelfCheckTest, DelegateEntryIsHandledThenDroppedWhenItsReferenceGoes) {
  rt::GameObject::Create("d")->AddComponent<EventsTestcaseUserObjectTest_delegate>();
  Frames(1);
  EXPECT_THAT(Take(), ElementsAre("L:EventsTestcaseUserObjectTest_delegate received 5"));
  // Three seconds and one frame, enough for the firings that follow the one in the first frame.
  Frames(3 * 60 + 1);
  EXPECT_THAT(Take(), ElementsAre("L:EventsTestcaseUserObjectTest_delegate received 5",  // 1st: handled
                                  "L:EventsTestcaseUserObjectTest_delegate received 5",  // 2nd: false, removed
                                  "E:" + kNoTest1, "E:" + kNoTest1));                    // 3rd: nobody
  EXPECT_EQ(Base::Events::ins()->Count("uitest1"), 0u);
}

TEST_F(SelfCheckTest, MethodEntryBehavesLikeTheDelegate) {
  rt::GameObject::Create("m")->AddComponent<EventsTestcaseUserObjectTest_method>();
  // 182 frames in all, the same span as the 1 + 181 of the delegate test, but checked in one go.
  Frames(3 * 60 + 2);
  EXPECT_THAT(Take(),
              ElementsAre("L:EventsTestcaseUserObjectTest_method received 5",
                          "L:EventsTestcaseUserObjectTest_method received 5",
                          "L:EventsTestcaseUserObjectTest_method received 5", "E:" + kNoTest1, "E:" + kNoTest1));
}

TEST_F(SelfCheckTest, ThePlainObjectKeepsReceivingAfterItsCreatorIsGoneUntilTheBusLetsGo) {
  rt::GameObject::Create("m2")->AddComponent<EventsTestcaseUserObjectTest_method2>();
  Frames(1);
  EXPECT_THAT(Take(), ElementsAre("E:" + kNoTest2, "L:Test1 received test2", "L:Test1 received test2"));
  Frames(3 * 60 + 2);
  // Two firings of the routine around its self-destruction and one at the destruction, all
  // handled by Test1.
  EXPECT_THAT(Take(), ElementsAre("L:Test1 received test2", "L:Test1 received test2", "L:Test1 received test2"));
  ASSERT_NE(Test1::reference, nullptr) << "the bus keeps it";
  // Two calls from the first frame and three from the frames since.
  EXPECT_EQ(Test1::reference->received, 5);
  Base::Events::ins()->Fire("ui", "test2", true);
  EXPECT_THAT(Take(), ElementsAre("L:Test1 received test2"));
  // Letting go of it: the bus empties first, so its last firings find nobody.
  Base::Events::ins()->Clear(true);
  // The reference turns null once the object is gone. The three errors before "Release" are the
  // object's own last firings, and the one event was fired five times with a receiver before that.
  EXPECT_EQ(Test1::reference, nullptr);
  EXPECT_THAT(Take(), ElementsAre("E:" + kNoTest2, "E:" + kNoTest2, "E:" + kNoTest2, "L:Release"));
}

TEST_F(SelfCheckTest, ADisposedObjectIsRemovedOnItsFalseAnswer) {
  // The whole life of the object fits into the first frame: it registers, is disposed, answers
  // false once and is released.
  rt::GameObject::Create("m3")->AddComponent<EventsTestcaseUserObjectTest_method3>();
  Frames(1);
  EXPECT_THAT(Take(), ElementsAre("E:" + kNoTest2,                            // before registering
                                  "L:Test2 received test2",                   // handled
                                  "L:Test2 received test2", "E:" + kNoTest2,  // false: removed
                                  "E:" + kNoTest2, "L:Release"));
  EXPECT_EQ(Base::Events::ins()->Count("uitest2"), 0u);
}

TEST_F(SelfCheckTest, TheTestcaseEmptiesTheBusAndRemovedEntriesAreNotCalled) {
  // This handler would answer true and stay for good, so only a clearing of the bus can account
  // for the count of 0 below.
  Base::Events::ins()->Add("ui", "stale", [](const rt::Variant&) { return true; });
  auto* go = rt::GameObject::Create("t");
  go->AddComponent<Testcase::EventsTestcase>();
  Frames(1);
  ASSERT_NE(Base::EventsTestcase::ins(), nullptr);
  EXPECT_EQ(Base::Events::ins()->Count("uistale"), 0u) << "cleared at creation";
  EXPECT_NE(go->GetComponent<EventsTestcaseUserObjectTest_method4>(), nullptr);
  Frames(2);
  EXPECT_THAT(Take(), ElementsAre("L:EventsTestcaseUserObjectTest_method4 received 5"));
  EXPECT_GT(Base::EventsTestcase::ins()->counter, 0);
  // Sixty frames are one second. The firing after the object has gone finds no receiver, and the
  // test case's own instance is gone as well.
  Frames(60);  // after 1 s the method4 object (the test case's own) goes
  EXPECT_THAT(Take(), ElementsAre("E:" + kNoTest1));
  EXPECT_EQ(Base::EventsTestcase::ins(), nullptr);
}

TEST_F(SelfCheckTest, SampleWaitsGoOnWhenTheirJobOrCallbackLetsThem) {
  auto* lambada = rt::GameObject::Create("s2")->AddComponent<NewBehaviourScript2>();
  Frames(1);
  EXPECT_THAT(Take(), ElementsAre("E:1111111"));
  // The first frame logged the opening line. With these 49 the routine has had 50 frames and must
  // still be waiting.
  Frames(49);
  EXPECT_TRUE(Take().empty()) << "fifty polls keep waiting";
  Frames(1);
  // 1 + 49 + 1 frames make 51 polls, and the wait ends at the 51st.
  EXPECT_EQ(lambada->counter, 51);
  EXPECT_THAT(Take(), ElementsAre("E:2222222222"));

  // The job thread ends when it ends: frames go on until the routine has gone on.
  rt::GameObject::Create("s1")->AddComponent<NewBehaviourScript1>();
  std::vector<std::string> seen;
  // Frames here are not tied to real time, so the number needed depends on how fast the job thread
  // runs. The upper bound makes a job that never ends fail the test instead of hanging it.
  for (int i = 0; i < 5000000 && seen.size() < 2; ++i) {
    Frames(1);
    for (auto& l : Take()) seen.push_back(l);
  }
  EXPECT_THAT(seen, ElementsAre("E:1111111", "E:2222222222"));
  // The differences are 5, -3.5 and 2.75, whose squares add up to 44.8125, so the distance is
  // about 6.694.
  EXPECT_FLOAT_EQ(NewBehaviourScript1::lastDistance, rt::Vector3::Distance({1, 2, 3}, {-4, 5.5f, 0.25f}));
  EXPECT_TRUE(bool(NewBehaviourScript1::job)) << "kept for later runs";
}

TEST_F(SelfCheckTest, PoolAndRecencyListTestComponents) {
  rt::GameObject::Create("pool")->AddComponent<ObjectPoolTest>();
  Frames(1);
  // Both ObjectPoolTestObject2 went back once each; the single object went back too.
  EXPECT_EQ(Base::ObjectPool<ObjectPoolTestObject2>::Reserve(), 2);
  EXPECT_EQ(Base::ObjectPool<ObjectPoolTestObject>::Reserve(), 1);
  EXPECT_THAT(Take(), ElementsAre("L:2"));
  Frames(1);
  EXPECT_THAT(Take(), ElementsAre("L:2"));

  rt::GameObject::Create("lru")->AddComponent<LRUTesy>();
  Frames(1);
  auto l = Take();
  // The size is asserted first because begin() + 3 would run past the end of a shorter list. Lines
  // after the third are not checked.
  ASSERT_GE(l.size(), 3u);
  EXPECT_THAT(std::vector<std::string>(l.begin(), l.begin() + 3), ElementsAre("E:10", "E:2", "E:1"));
}

}  // namespace
