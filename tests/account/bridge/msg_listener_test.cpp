// The push table: routing by class name, the log line of each received message, chains of
// callbacks, removal by identity, and the errors of registrations that do not fit.
#include <gmock/gmock.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "account.pb.h"
#include "account/bridge/msg_listener.h"
#include "battle.pb.h"
#include "runtime/engine/rt_engine.h"
#include "tests/support/log_capture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Exercises a table that maps each listener kind to a chain of callbacks. The tests register small
// free functions or methods of a panel, send a message or a signal, and compare what was run. Most
// of the callbacks append a line to this shared vector, so its content shows both which callbacks
// ran and in what order. The fixture empties it before each test, and tests that send more than
// once clear it in between. The expected chains also assume that a test starts with no callbacks
// registered.
std::vector<std::string> heard;

// Takes the base message type, so it can be registered for a kind of any message; the prefix tells
// its calls from those of HostB.
void HostA(const google::protobuf::Message& m) { heard.push_back("A:" + m.GetDescriptor()->name()); }
void HostB(const google::protobuf::Message& m) { heard.push_back("B:" + m.GetDescriptor()->name()); }
// Takes the concrete record and reads a field of it, so a line such as "switch 42" proves that the
// callback received the sent object as its real type.
void Switch(const battle::MP2C_SwitchHost& m) { heard.push_back("switch " + std::to_string(m.host())); }
void Count(const int& n) { heard.push_back("signal " + std::to_string(n)); }

// Two panels share one method and differ in address and name, which lets a test see which object a
// method callback was bound to.
struct Panel {
  std::string name;
  void Show(const google::protobuf::Message&) { heard.push_back(name + " shows"); }
};

class MsgListenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::Engine::Init();
    heard.clear();
  }
};

TEST_F(MsgListenerTest, AMessageReachesTheCallbacksOfTheKindOfItsNameAndEveryReceivedNameIsLogged) {
  MsgListener::AddListener(ListenerType::MP2C_SwitchHost, PushCallBack::Of<&HostA>());
  // This is the typed form of registration; it must share one chain with the base-message callback
  // above, since both belong to the same kind.
  MsgListener::AddListener(ListenerType::MP2C_SwitchHost, PushCallBack::OfRecord<battle::MP2C_SwitchHost, &Switch>());
  MsgListener::AddListener(ListenerType::MP2C_KickGamer, PushCallBack::Of<&HostB>());
  battle::MP2C_SwitchHost host;
  host.set_host(42);
  struct Case {
    const google::protobuf::Message* message;
    // Inside the struct this name hides the global vector; it holds the lines expected for one
    // message.
    std::vector<std::string> heard;
    bool logged;
  };
  account::R2C_Login answer;
  account::D2C_SettleRank rank;
  account::G2C_HeartBeat gateBeat;
  battle::MP2C_HeartBeatAck battleBeat;
  battle::MP2C_KickGamer kick;
  battle::A2A_PlumeMsg plume;
  // The cases keep pointers to the local messages above, so those must outlive this vector.
  const std::vector<Case> cases = {
      {&host, {"A:MP2C_SwitchHost", "switch 42"}, true},  // in registration order
      {&kick, {"B:MP2C_KickGamer"}, true},
      {&plume, {}, true},   // a kind without callbacks
      {&answer, {}, true},  // an answer: no kind of that name
      {&rank, {}, true},    // a kind nobody registers
      {&gateBeat, {}, false},
      {&battleBeat, {}, false},
  };
  for (const Case& c : cases) {
    const std::string name = c.message->GetDescriptor()->name();
    SCOPED_TRACE(name);
    heard.clear();
    // A new capture for each case keeps the log lines of earlier messages out of the count.
    testsupport::LogCapture log;
    MsgListener::Send(*c.message);
    EXPECT_EQ(heard, c.heard);
    // Logging does not depend on having a callback: the plume message runs nothing but is logged
    // once, while the two heartbeats run nothing and are logged zero times.
    EXPECT_EQ(log.Count(rt::LogType::Log, name), c.logged ? 1 : 0);
  }
}

TEST_F(MsgListenerTest, KindNamesAreExactAndSignalsBearNoMessageName) {
  // Pins the numeric values as well as the spelling, so inserting a kind in the middle of the enum
  // fails here: with one more before MP2C_SwitchHost, 35 would become 36.
  const std::vector<std::pair<std::string, int>> names = {{"NULL", 0},
                                                          {"NeedDownload", 1},
                                                          {"BattleNetDisconnect", 24},
                                                          {"MP2C_GamerEnterMap", 31},
                                                          {"MP2C_SyncMapServer", 32},
                                                          {"MP2C_FirstEnterMap", 33},
                                                          {"MP2C_MapChange", 34},
                                                          {"MP2C_SwitchHost", 35},
                                                          {"MP2C_SyncAllMaps", 36},
                                                          {"A2A_PlumeMsg", 37},
                                                          {"MP2C_KickGamer", 38}};
  for (const auto& [name, value] : names) {
    // A failed lookup must stop the test here, because the next line dereferences the result.
    ASSERT_TRUE(ListenerTypeOf(name)) << name;
    EXPECT_EQ(int(*ListenerTypeOf(name)), value) << name;
    EXPECT_EQ(ListenerTypeName(ListenerType(value)), name);
  }
  // Near misses: wrong case, a trailing space, no text, an extra character, and a message that is
  // not a kind. Lookup neither trims nor folds case.
  for (const char* other : {"mp2c_switchhost", "MP2C_SwitchHost ", "", "NULL_", "R2C_Login"})
    EXPECT_FALSE(ListenerTypeOf(other)) << other;
  // One past 38, the highest value in the table above: an unknown value gives an empty name rather
  // than an error.
  EXPECT_EQ(ListenerTypeName(ListenerType(39)), "");
}

// Walks one chain from A, B, A down to nothing, to show that duplicates are kept and that each
// removal takes out a single entry.
TEST_F(MsgListenerTest, ACallbackRegisteredTwiceRunsTwiceAndRemovalTakesOneEqualCallbackAtATime) {
  const auto kind = ListenerType::MP2C_SwitchHost;
  battle::MP2C_SwitchHost host;
  MsgListener::AddListener(kind, PushCallBack::Of<&HostA>());
  MsgListener::AddListener(kind, PushCallBack::Of<&HostB>());
  MsgListener::AddListener(kind, PushCallBack::Of<&HostA>());
  MsgListener::Send(host);
  EXPECT_THAT(heard, ElementsAre("A:MP2C_SwitchHost", "B:MP2C_SwitchHost", "A:MP2C_SwitchHost"));

  // A new callback object for the same function removes one registered earlier (the last).
  MsgListener::RemoveListener(kind, PushCallBack::Of<&HostA>());
  heard.clear();
  MsgListener::Send(host);
  // Had the first match been removed, the order would be B, A; the result A, B shows that the
  // search runs from the end.
  EXPECT_THAT(heard, ElementsAre("A:MP2C_SwitchHost", "B:MP2C_SwitchHost"));
  MsgListener::RemoveListener(kind, PushCallBack::Of<&HostB>());
  heard.clear();
  MsgListener::Send(host);
  EXPECT_THAT(heard, ElementsAre("A:MP2C_SwitchHost"));
  // The kind still has an entry holding one A, so removing an absent callback passes silently.
  // Once the chain is empty, the same kind of call throws, as the end of this test shows.
  MsgListener::RemoveListener(kind, PushCallBack::Of<&HostB>());  // not in the chain: nothing
  EXPECT_EQ(MsgListener::Count(kind), 1u);
  MsgListener::RemoveListener(kind, PushCallBack::Of<&HostA>());
  EXPECT_EQ(MsgListener::Count(kind), 0u);
  heard.clear();
  MsgListener::Send(host);
  EXPECT_THAT(heard, IsEmpty());
  // The last removal deleted the entry: removing again is a programming error.
  try {
    MsgListener::RemoveListener(kind, PushCallBack::Of<&HostA>());
    // Reached only if the removal returns normally, so a missing exception fails the test.
    ADD_FAILURE() << "no error";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "移除监听错误：MP2C_SwitchHost没有时间码");
  }
}

// Equality covers the method and the object's address, so a callback need not be kept in order to
// remove it: building it again from the same object is enough.
TEST_F(MsgListenerTest, MethodCallbacksAreEqualForTheSameObjectOnly) {
  Panel first{"first"}, second{"second"};
  const auto kind = ListenerType::MP2C_MapChange;
  MsgListener::AddListener(kind, PushCallBack::Of<&Panel::Show>(&first));
  MsgListener::AddListener(kind, PushCallBack::Of<&Panel::Show>(&second));
  EXPECT_TRUE(PushCallBack::Of<&Panel::Show>(&first) == PushCallBack::Of<&Panel::Show>(&first));
  EXPECT_FALSE(PushCallBack::Of<&Panel::Show>(&first) == PushCallBack::Of<&Panel::Show>(&second));
  MsgListener::RemoveListener(kind, PushCallBack::Of<&Panel::Show>(&first));
  MsgListener::Send(battle::MP2C_MapChange{});
  EXPECT_THAT(heard, ElementsAre("second shows"));
}

// The first registration fixes the argument type of a kind's chain. Adding or removing a callback
// of another type throws, whereas sending a value of another type just reaches nobody.
TEST_F(MsgListenerTest, ACallbackOfAnotherArgumentTypeIsAProgrammingErrorAndASignalReachesOnlyItsType) {
  MsgListener::AddListener(ListenerType::NeedDownload, EventCallBack<int>::Of<&Count>());
  try {
    MsgListener::AddListener(ListenerType::NeedDownload, PushCallBack::Of<&HostA>());
    ADD_FAILURE() << "no error";
  } catch (const std::logic_error& e) {
    EXPECT_THAT(e.what(), HasSubstr("尝试为事件NeedDownload添加不同类型的委托"));
  }
  try {
    MsgListener::RemoveListener(ListenerType::NeedDownload, PushCallBack::Of<&HostA>());
    ADD_FAILURE() << "no error";
  } catch (const std::logic_error& e) {
    EXPECT_THAT(e.what(), HasSubstr("移除监听错误：尝试为事件NeedDownload移除不同的类型的委托，移除的对象为"));
  }
  // Sent after both rejected calls, so it also shows that they left the int callback in place and
  // added nothing beside it.
  MsgListener::Send(ListenerType::NeedDownload, 1);
  MsgListener::Send(ListenerType::NeedDownload, std::string("1"));  // no callback of that type
  MsgListener::Send(ListenerType::NetDisconnect, 2);                // no entry
  EXPECT_THAT(heard, ElementsAre("signal 1"));
}

// Takes itself and the next callback off the chain and puts another on.
void Once(const google::protobuf::Message&) {
  heard.push_back("once");
  MsgListener::RemoveListener(ListenerType::MP2C_KickGamer, PushCallBack::Of<&Once>());
  // With the chain Once, HostB, the first removal leaves HostB and this one empties the chain,
  // which deletes the kind's entry. The AddListener below therefore has to make a new entry while
  // the old chain is still being run.
  MsgListener::RemoveListener(ListenerType::MP2C_KickGamer, PushCallBack::Of<&HostB>());
  MsgListener::AddListener(ListenerType::MP2C_KickGamer, PushCallBack::Of<&HostA>());
}

// Throws a runtime_error, not the logic_error used for wrong registrations, so the test can tell a
// callback's own failure from one raised by the table.
void Throws(const google::protobuf::Message&) { throw std::runtime_error("handler failed"); }

TEST_F(MsgListenerTest, ACallbackThatChangesTheTableDoesNotDisturbTheMessageInProgress) {
  MsgListener::AddListener(ListenerType::MP2C_KickGamer, PushCallBack::Of<&Once>());
  MsgListener::AddListener(ListenerType::MP2C_KickGamer, PushCallBack::Of<&HostB>());
  MsgListener::Send(battle::MP2C_KickGamer{});
  // HostB still runs although Once has just removed it, and HostA, added during the same message,
  // has to wait for the next one.
  EXPECT_THAT(heard, ElementsAre("once", "B:MP2C_KickGamer")) << "the chain as it was when the message came";
  heard.clear();
  MsgListener::Send(battle::MP2C_KickGamer{});
  EXPECT_THAT(heard, ElementsAre("A:MP2C_KickGamer"));
}

TEST_F(MsgListenerTest, ACallbacksErrorReachesTheSender) {
  MsgListener::AddListener(ListenerType::MP2C_KickGamer, PushCallBack::Of<&Throws>());
  MsgListener::AddListener(ListenerType::MP2C_KickGamer, PushCallBack::Of<&HostB>());
  // The exception passes through Send unchanged, and HostB, registered after the thrower, is never
  // reached.
  EXPECT_THROW(MsgListener::Send(battle::MP2C_KickGamer{}), std::runtime_error);
  EXPECT_THAT(heard, IsEmpty()) << "the rest of the chain is skipped with the message";
}

}  // namespace
