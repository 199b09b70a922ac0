/*
 * Tests the service container and what it runs. Installers on the container's object create the
 * services in the first frame; a runner starts each one, and a service is pulsed and can be looked
 * up once it has reported Ready. Most tests build the object inactive, set the installer fields,
 * activate it and step frames. The services write to one shared call list, and installers file
 * what they made in a shared map, through which tests reach the services later. Further tests
 * cover game-thread actions, tasks, loggers, the overlay and the state machine.
 */
#include <gmock/gmock.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <latch>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "foundation/services/graph_style.h"
#include "foundation/services/service_center.h"
#include "runtime/engine/application.h"
#include "runtime/gui/gui.h"
#include "runtime/render/screen.h"
#include "runtime/render/texture.h"
#include "tests/runtime/engine/engine_fixture.h"
#include "tests/support/temp_dir.h"

using namespace Kestrel::Framework;
using ::testing::ElementsAre;
namespace fs = std::filesystem;

namespace svctest {

// One list for all recorders, so that the order of calls between different services or states can
// be checked. It lives as long as the process, and the fixture clears it before each test.
std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}

// A service that records its calls; `readyAtRun` false leaves Ready to the test.
class RecordingService : public IService {
 public:
  RecordingService(std::string id, bool readyAtRun) : id_(std::move(id)), readyAtRun_(readyAtRun) {}
  std::string Id() const override { return id_; }
  void Run(IServiceRunner* r) override {
    // Kept so that a test can call Ready itself when readyAtRun is false.
    runner = r;
    // The frame number is part of the entry, as in "B.Run@5", which lets a test pin the frame as
    // well as the order.
    Calls().push_back(id_ + ".Run@" + std::to_string(rt::Time::frameCount()));
    if (readyAtRun_) r->Ready();
  }
  void Pulse(float) override { ++pulses; }
  void Terminate() override { Calls().push_back(id_ + ".Terminate"); }
  IServiceRunner* runner = nullptr;
  int pulses = 0;

 private:
  std::string id_;
  bool readyAtRun_;
};

// One interface type per installer: a logger exists once per service type.
namespace a {
// The namespace counts too: the logger for this type takes the name svctest.a from it, and its
// file is svctest.a.log.
class IA : public RecordingService {
  using RecordingService::RecordingService;
};
}  // namespace a
namespace b {
class IB : public RecordingService {
  using RecordingService::RecordingService;
};
}  // namespace b
namespace c {
class IC : public RecordingService {
  using RecordingService::RecordingService;
};
}  // namespace c

// Services made by the test installers, by id (the installer components go once they installed).
std::map<std::string, std::shared_ptr<RecordingService>>& Made() {
  static std::map<std::string, std::shared_ptr<RecordingService>> made;
  return made;
}

// The container calls Create while installing, so the fields must be set before the object is
// activated. The map shares ownership, which keeps a service usable for checks after its installer
// is gone.
template <class T>
class Installer : public ServiceInstallerT<T> {
 public:
  std::shared_ptr<IService> Create() override {
    auto s = std::make_shared<T>(id, readyAtRun);
    // Two services with the same id would overwrite each other here; a tag gives each its own key.
    Made()[tag.empty() ? id : tag] = s;
    return s;
  }
  std::string id = "svc";
  std::string tag;  // the key in Made(), when not the id
  bool readyAtRun = true;
};

// A service that also offers a graph. Its label contains the id, so a test can find the drawing
// among the recorded GUI commands.
class GraphService : public RecordingService, public IServiceGraph {
 public:
  using RecordingService::RecordingService;
  float Width() override { return 40; }
  float Height() override { return 30; }
  void Draw() override { rt::GUI::Label(rt::Rect(0, 0, 40, 30), "graph of " + Id()); }
};
namespace g {
class IG : public GraphService {
  using GraphService::GraphService;
};
}  // namespace g

}  // namespace svctest

namespace {
using namespace svctest;

class ServiceCenterTest : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Both containers are static and would otherwise still hold the entries of the test before.
    Calls().clear();
    Made().clear();
    // File loggers write below this path, so their output lands in the temporary directory.
    rt::Application::SetPersistentDataPath(dir.string());
    // Collects what is neither Log nor Warning, so exceptions logged by the engine count as errors
    // too.
    token = rt::LogEvents::AddThreaded([this](const std::string& m, const std::string&, rt::LogType t) {
      if (t != rt::LogType::Log && t != rt::LogType::Warning) errors.push_back(m);
    });
  }
  void TearDown() override {
    // The listener refers to this fixture object and must be gone before the object is.
    rt::LogEvents::Remove(token);
    EngineTest::TearDown();
  }
  // For tests that need no services: the container is active at once and has no installers.
  ServiceCenter* MakeCenter() { return rt::GameObject::Create("Services")->AddComponent<ServiceCenter>(); }
  testsupport::TempDir dir{"service_center"};

  int token = 0;
  std::vector<std::string> errors;
};

TEST_F(ServiceCenterTest, InstallsFromTheLastInstallerAndPulsesFromTheThirdFrame) {
  auto* go = rt::GameObject::Create("Services");
  go->SetActive(false);
  auto* ia = go->AddComponent<Installer<a::IA>>();
  ia->id = "A";
  auto* ib = go->AddComponent<Installer<b::IB>>();
  ib->id = "B";
  auto* center = go->AddComponent<ServiceCenter>();
  go->SetActive(true);

  // The number the next frame will have, which is the one in which both services must be started.
  const int first = rt::Time::frameCount() + 1;
  Frames(1);
  ASSERT_EQ(center->_RunnerCount(), 2);
  // Installing runs from the last component to the first, so B, added after A, gets index 0.
  EXPECT_EQ(center->_GetRunnerByIndex(0)->Service()->Id(), "B");
  EXPECT_EQ(center->_GetRunnerByIndex(1)->Service()->Id(), "A");
  // Started in frame 1, in list order.
  EXPECT_THAT(Calls(), ElementsAre("B.Run@" + std::to_string(first), "A.Run@" + std::to_string(first)));
  EXPECT_TRUE(go->GetComponents<ServiceInstaller>().empty());
  // Indexes on either side of the range give null instead of failing.
  EXPECT_EQ(center->_GetRunnerByIndex(-1), nullptr);
  EXPECT_EQ(center->_GetRunnerByIndex(2), nullptr);

  Frames(1);  // frame 2 enters the run state
  EXPECT_EQ(Made()["B"]->pulses, 0);
  Frames(3);
  // Five frames have run. Pulses fall in frames 3, 4 and 5, one in each.
  EXPECT_EQ(Made()["B"]->pulses, 3);
  EXPECT_EQ(Made()["A"]->pulses, 3);
  EXPECT_EQ(ServiceCenter::GetService("A"), Made()["A"]);
  EXPECT_EQ(ServiceCenter::GetService<b::IB>(), Made()["B"]);
  EXPECT_EQ(ServiceCenter::GetService("nope"), nullptr);
}

TEST_F(ServiceCenterTest, ASecondServiceWithTheSameIdIsIgnored) {
  auto* go = rt::GameObject::Create("Services");
  go->SetActive(false);
  auto* first = go->AddComponent<Installer<a::IA>>();
  first->id = "same";
  // The shared id would leave one map entry for both services, so tags tell them apart.
  first->tag = "first";
  auto* second = go->AddComponent<Installer<b::IB>>();
  second->id = "same";
  second->tag = "second";
  auto* center = go->AddComponent<ServiceCenter>();
  go->SetActive(true);
  Frames(3);
  ASSERT_EQ(center->_RunnerCount(), 1);
  // The last installer is installed first, so the earlier one is the one ignored.
  EXPECT_EQ(center->_GetRunnerByIndex(0)->Service(), Made()["second"]);
  EXPECT_EQ(Made()["first"]->pulses, 0);
  EXPECT_EQ(LoggerT<a::IA>::instance, nullptr) << "the ignored runner's logger went with it";
}

TEST_F(ServiceCenterTest, AServiceIsNeitherPulsedNorFoundBeforeItIsReady) {
  auto* go = rt::GameObject::Create("Services");
  go->SetActive(false);
  auto* inst = go->AddComponent<Installer<a::IA>>();
  inst->id = "x";
  inst->readyAtRun = false;
  go->AddComponent<ServiceCenter>();
  go->SetActive(true);
  // Well past the third frame, where a ready service would already have been pulsed.
  Frames(6);
  EXPECT_EQ(Made()["x"]->pulses, 0);
  EXPECT_EQ(ServiceCenter::GetService("x"), nullptr);
  EXPECT_EQ(ServiceCenter::GetService<a::IA>(), nullptr);
  // Lookup works directly after Ready, without a frame in between; pulses start with the next
  // frame, so two frames give two.
  Made()["x"]->runner->Ready();
  EXPECT_EQ(ServiceCenter::GetService("x"), Made()["x"]);
  Frames(2);
  EXPECT_EQ(Made()["x"]->pulses, 2);
}

TEST_F(ServiceCenterTest, DestroyShutsDownFromTheLastTellingTheOthersFirst) {
  auto* go = rt::GameObject::Create("Services");
  go->SetActive(false);
  auto* ia = go->AddComponent<Installer<a::IA>>();
  ia->id = "A";
  auto* ib = go->AddComponent<Installer<b::IB>>();
  ib->id = "B";
  auto* ic = go->AddComponent<Installer<c::IC>>();
  ic->id = "C";
  auto* center = go->AddComponent<ServiceCenter>();
  go->SetActive(true);
  Frames(3);
  // Runner order is C, B, A.
  for (int i = 0; i < center->_RunnerCount(); ++i) {
    ServiceRunner* r = center->_GetRunnerByIndex(i);
    std::string me = r->Service()->Id();
    // The id is captured by value because the callback runs during destruction, long after this
    // loop has ended.
    r->OnShutdown = [me](IService* leaving) { Calls().push_back(me + " told " + leaving->Id()); };
  }
  // Drops the Run entries so that the list below holds the shutdown alone.
  Calls().clear();
  rt::Object::DestroyImmediate(go);
  // A is last in the list and leaves first. The runners still present are told before it
  // terminates, so B hears of A but not of C, and C leaves with nobody left to tell.
  EXPECT_THAT(Calls(), ElementsAre("C told A", "B told A", "A.Terminate", "C told B", "B.Terminate", "C.Terminate"));
  EXPECT_THROW(ServiceCenter::Center(), std::runtime_error);
}

TEST_F(ServiceCenterTest, ActionsFromAnotherThreadRunInOrderInTheNextTick) {
  auto* center = MakeCenter();
  Frames(1);
  std::vector<std::string> ran;
  std::thread worker([&] {
    center->_RunOnGameThread([&] { ran.push_back("first@" + std::to_string(rt::Time::frameCount())); });
    center->_RunOnGameThread([&] { ran.push_back("second@" + std::to_string(rt::Time::frameCount())); });
  });
  // Joining first means both actions are already handed in when ran is checked, so an empty list
  // proves that handing in does not run them.
  worker.join();
  EXPECT_TRUE(ran.empty());
  const int next = rt::Time::frameCount() + 1;
  Frames(1);
  EXPECT_THAT(ran, ElementsAre("first@" + std::to_string(next), "second@" + std::to_string(next)));
  // A null action is refused at the call itself, not later in the tick.
  EXPECT_THROW(center->_RunOnGameThread(nullptr), std::invalid_argument);
}

TEST_F(ServiceCenterTest, AThrowingActionIsLoggedByTheEngineAndTheRestOfItsBatchIsDropped) {
  auto* center = MakeCenter();
  Frames(1);
  std::vector<std::string> ran;
  center->_RunOnGameThread([&] { ran.push_back("before"); });
  center->_RunOnGameThread([] { throw std::runtime_error("action failed"); });
  center->_RunOnGameThread([&] { ran.push_back("after"); });
  // The three actions form one batch for this tick. The exception ends the batch at the second, so
  // the third does not run.
  Frames(1);
  EXPECT_THAT(ran, ElementsAre("before"));
  EXPECT_THAT(errors, ElementsAre("action failed"));
  center->_RunOnGameThread([&] { ran.push_back("next batch"); });
  // Two frames give a leftover action the chance to show up; "after" must stay absent while a new
  // batch runs normally.
  Frames(2);
  EXPECT_THAT(ran, ElementsAre("before", "next batch"));
}

TEST_F(ServiceCenterTest, ASecondContainerIsRefusedAndTheFirstStaysLive) {
  auto* first = MakeCenter();
  Frames(1);
  auto* other = rt::GameObject::Create("Other")->AddComponent<ServiceCenter>();
  // The error appears as soon as the component is added, before any frame.
  EXPECT_THAT(errors, ElementsAre("Duplicated ServiceCenter component！"));
  Frames(2);
  EXPECT_EQ(ServiceCenter::Center(), first);
  // Destroying the refused container must not clear the static reference to the first one.
  rt::Object::DestroyImmediate(other->gameObject());
  EXPECT_EQ(ServiceCenter::Center(), first);
}

TEST_F(ServiceCenterTest, ANewContainerAfterTheFirstInstallsTheSameServiceAgain) {
  for (int round = 0; round < 2; ++round) {
    auto* go = rt::GameObject::Create("Services");
    go->SetActive(false);
    auto* inst = go->AddComponent<Installer<a::IA>>();
    inst->id = "A";
    go->AddComponent<ServiceCenter>();
    go->SetActive(true);
    Frames(3);
    EXPECT_EQ(ServiceCenter::GetService("A"), Made()["A"]) << "round " << round;
    // Shutdown has to release the logger of this service type. If it stayed registered, the second
    // round would fail, as a type can have one logger at a time.
    rt::Object::DestroyImmediate(go);
  }
  // The message is evaluated only when the check fails, and then the list has a front element.
  EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(ServiceCenterTest, TwoInstallersOfOneServiceTypeFailTheSecondInstall) {
  auto* go = rt::GameObject::Create("Services");
  go->SetActive(false);
  auto* one = go->AddComponent<Installer<a::IA>>();
  one->id = "one";
  auto* two = go->AddComponent<Installer<a::IA>>();
  // "two" is the later component, so it is installed first and takes the logger of the shared
  // type. Creating the logger for "one" then fails, and its runner is not kept.
  two->id = "two";
  auto* center = go->AddComponent<ServiceCenter>();
  go->SetActive(true);
  Frames(3);
  EXPECT_THAT(errors, ElementsAre("Same type logger can't be created twice!"));
  ASSERT_EQ(center->_RunnerCount(), 1);
  EXPECT_EQ(center->_GetRunnerByIndex(0)->Service()->Id(), "two");
}

TEST_F(ServiceCenterTest, FileLoggersWriteOnlyWaitingLinesAfterASeparator) {
  fs::path file = dir / "svctest.a.log";
  {
    // The inner block ends this logger's life before the next one of the same type is created,
    // because two may not exist together.
    LoggerT<a::IA> quiet(LogType::FILE, LogLevel::VERBOSE, true);
    EXPECT_EQ(quiet.name, "svctest.a");
    // With no waiting lines the disposal does not even create the file.
    quiet._Dispose();
  }
  EXPECT_FALSE(fs::exists(file));
  {
    LoggerT<a::IA> console(LogType::CONSOLE, LogLevel::VERBOSE, true);
    // A line is placed in the waiting list by hand to show that a console logger does not write it
    // out.
    console.fileMessages = {"not for a file"};
    console._Dispose();
  }
  EXPECT_FALSE(fs::exists(file));
  // Two loggers in turn write to the same file. The second appends its separator and line and
  // leaves the first pair in place.
  for (const char* line : {"one", "two"}) {
    LoggerT<a::IA> mixed(LogType::MIXED, LogLevel::ERROR, true);
    mixed.fileMessages = {line};
    mixed._Dispose();
  }
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  // The separator is a row of 64 equal signs ahead of each logger's lines.
  const std::string sep(64, '=');
  EXPECT_EQ(text.str(), sep + "\none\n" + sep + "\ntwo\n");
}

TEST_F(ServiceCenterTest, LookupWithoutAContainerThrows) {
  EXPECT_THROW(ServiceCenter::Center(), std::runtime_error);
  try {
    ServiceCenter::GetService("x");
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "ServiceCenter component is missing!");
  }
  // The global logger depends on the container as well and throws when there is none.
  EXPECT_THROW(GlobalLogger::_GetInstance(), std::runtime_error);
}

TEST_F(ServiceCenterTest, TheGlobalLoggerListensFromStartToDestruction) {
  auto* center = MakeCenter();
  Frames(1);
  EXPECT_TRUE(GlobalLogger::_GetInstance()->subscribed());
  EXPECT_EQ(GlobalLogger::_GetInstance()->name, "Kestrel.Global");
  rt::Object::DestroyImmediate(center->gameObject());
  // No frame follows, so the new container has not started. Its global logger already exists but
  // does not listen yet, and the old subscription has not been carried over.
  auto* again = MakeCenter();
  (void)again;
  EXPECT_FALSE(GlobalLogger::_GetInstance()->subscribed());
}

// Every call of IsDone uses up one step, so the answer must be asked for once per step. With 2
// steps the counter goes 1, 0, -1 and the third call reports done. The counter is atomic because a
// test reads it while the worker thread steps the task.
class CountingTask : public AsyncTask {
 public:
  explicit CountingTask(int steps) : left(steps) {}
  bool IsDone() override { return --left < 0; }
  std::atomic<int> left;
};

TEST_F(ServiceCenterTest, TasksStepOncePerFrameOnTheGameThreadAndChainToTheirChild) {
  auto* center = MakeCenter();
  Frames(1);
  auto head = std::make_shared<CountingTask>(2);
  // With 0 steps the child is done at its first check and reports progress once.
  auto next = std::make_shared<CountingTask>(0);
  // Both directions are linked by hand: child leads on to the next task, parent leads back.
  head->child = next;
  next->parent = head;
  std::vector<std::string> seen;
  head->progress = [&](AsyncTask&) { seen.push_back("head@" + std::to_string(rt::Time::frameCount())); };
  // What the handler returns arrives as Result in the child's progress call, which is how the
  // chain passes data on.
  head->handler = [&](AsyncTask&) -> std::any { return std::string("head result"); };
  next->progress = [&](AsyncTask& t) { seen.push_back("next got " + std::any_cast<std::string>(t.Result)); };
  head->center = center;
  const int f = rt::Time::frameCount();
  center->_RunAsyncTask(head);
  Frames(6);
  // Handed in at f, started by the next tick (f + 1), stepped at f + 1, f + 2 and done at f + 3.
  EXPECT_THAT(seen, ElementsAre("head@" + std::to_string(f + 1), "head@" + std::to_string(f + 2),
                                "head@" + std::to_string(f + 3), "next got head result"));
  EXPECT_TRUE(next->isExecuting);
}

TEST_F(ServiceCenterTest, TheWorkerStepsThreadTasksAndHandsTheirHandlerToTheGameThread) {
  auto* go = rt::GameObject::Create("Services");
  go->SetActive(false);
  auto* center = go->AddComponent<ServiceCenter>();
  // Set while the object is inactive, so the container sees it when it starts and creates the
  // worker.
  center->UseMultithreading = true;
  go->SetActive(true);
  Frames(1);
  ASSERT_TRUE(center->workerRunning());
  auto task = std::make_shared<CountingTask>(100);
  task->canRunOnThread = true;
  // Atomic because progress runs on the worker while this thread goes on.
  std::atomic<bool> offGameThread{false};
  const auto gameThread = std::this_thread::get_id();
  task->progress = [&](AsyncTask&) {
    if (std::this_thread::get_id() != gameThread) offGameThread = true;
  };
  // Counted down after handlerThread is written, so a successful try_wait guarantees that the id
  // can be read.
  std::latch handled(1);
  std::thread::id handlerThread;
  task->handler = [&](AsyncTask&) -> std::any {
    handlerThread = std::this_thread::get_id();
    handled.count_down();
    return {};
  };
  center->_RunAsyncTask(task);
  Frames(1);  // hands the task to the worker
  while (task->left.load() >= 0) std::this_thread::yield();
  // The handler is passed back through the game thread's queue and needs a frame to run. It may
  // arrive some frames later, hence the loop; the limit of 1000 frames turns a lost handler into a
  // failed check instead of a hang.
  for (int i = 0; i < 1000 && !handled.try_wait(); ++i) Frames(1);
  EXPECT_TRUE(handled.try_wait());
  EXPECT_TRUE(offGameThread);
  EXPECT_EQ(handlerThread, gameThread);
  rt::Object::DestroyImmediate(go);  // joins the worker
}

TEST_F(ServiceCenterTest, TheOverlayListsServicesFromTheLastAndOpensAGraphWhenPressed) {
  // Fixes the screen width, since a title box takes half of it: 1000 / 2 = 500.
  rt::Screen::SetResolution(1000, 500);
  auto* go = rt::GameObject::Create("Services");
  go->SetActive(false);
  auto* ia = go->AddComponent<Installer<g::IG>>();
  ia->id = "graphs";
  auto* ib = go->AddComponent<Installer<b::IB>>();
  ib->id = "plain";
  auto* center = go->AddComponent<ServiceCenter>();
  center->ShowGraph = true;
  go->SetActive(true);
  Frames(2);
  // Runner order: plain, graphs; drawn from the last: graphs at y 1, plain at y 62.
  const rt::GUIDrawCommand* graphs = rt::GUIRecorder::Find("graphs");
  const rt::GUIDrawCommand* plain = rt::GUIRecorder::Find("plain");
  ASSERT_TRUE(graphs && plain);
  EXPECT_EQ(graphs->rect, rt::Rect(1, 1, 500, 60));
  // Titles are 60 high with a gap of 1, so the second starts at 1 + 60 + 1 = 62.
  EXPECT_EQ(plain->rect, rt::Rect(1, 62, 500, 60));
  EXPECT_EQ(graphs->style, "ServiceGrayBox");
  EXPECT_EQ(rt::GUIRecorder::Find("graph of graphs"), nullptr);
  // The press takes effect in the next frame, which draws the graph directly under its title at y
  // = 1 + 60 = 61.
  rt::GUIRecorder::Press("graphs");
  Frames(1);
  const rt::GUIDrawCommand* drawn = rt::GUIRecorder::Find("graph of graphs");
  ASSERT_NE(drawn, nullptr);
  EXPECT_EQ(drawn->rect, rt::Rect(1, 61, 40, 30));
  // The index is the runner's place in the list, not its place on screen: graphs is drawn first
  // but has index 1.
  EXPECT_EQ(center->graphIndex, 1);
  // The open graph stays open, and pushes the next title down by its height.
  Frames(1);
  EXPECT_NE(rt::GUIRecorder::Find("graph of graphs"), nullptr);
  // The open graph is 30 high, so the title moves from 62 to 92.
  EXPECT_EQ(rt::GUIRecorder::Find("plain")->rect, rt::Rect(1, 92, 500, 60));
  ASSERT_NE(GraphStyle::serviceGrayTexture(), nullptr);
  // The corner pixel is dark and one further in is light. 0.2 and 0.8 are exactly 51 and 204 of
  // 255, so storing them in 8 bits loses nothing.
  EXPECT_EQ(GraphStyle::serviceGrayTexture()->GetPixel(0, 0), rt::Color(0.2f, 0.2f, 0.2f, 1));
  EXPECT_EQ(GraphStyle::serviceGrayTexture()->GetPixel(1, 2), rt::Color(0.8f, 0.8f, 0.8f, 1));
}

// Writes into the same list as the services, which makes the order of calls across two states
// visible.
class Recording : public State {
 public:
  explicit Recording(std::string n) : name(std::move(n)) {}
  void Enter(StateMachine&) override { Calls().push_back(name + ".Enter"); }
  void Execute(StateMachine&, float d) override { Calls().push_back(name + ".Execute"); }
  void Exit(StateMachine&) override { Calls().push_back(name + ".Exit"); }
  std::string name;
};

TEST_F(ServiceCenterTest, StateMachineExitsBeforeEnteringAndSerialNumbersCount) {
  // The counter is static and goes on through the process, so the test compares with the value
  // read here, not with a fixed number.
  const int before = C0::incrementId;
  StateMachine m(nullptr);
  EXPECT_EQ(m.runtimeId, before + 1);
  // Without a current state a pulse does nothing and leaves no entry.
  m.Pulse(0.1f);
  m.ChangeState(std::make_shared<Recording>("one"));
  m.Pulse(0.1f);
  m.ChangeState(std::make_shared<Recording>("two"));
  // Disposing exits the current state and then clears it. No pulse came after the change, so "two"
  // has an Enter and an Exit but no Execute.
  m.Dispose();
  EXPECT_THAT(Calls(), ElementsAre("one.Enter", "one.Execute", "one.Exit", "two.Enter", "two.Exit"));
  EXPECT_EQ(m.CurrentState(), nullptr);
}

}  // namespace
