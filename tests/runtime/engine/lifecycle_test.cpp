#include <gmock/gmock.h>

#include "runtime/engine/recycled_blocks.h"
#include "tests/runtime/engine/engine_fixture.h"
#include "tests/support/heap_calls.h"

using namespace enginetest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Adds a Recorder named "B" during its first Update.
class Spawner : public rt::ScriptBehaviour {
 public:
  bool spawned = false;
  std::vector<std::string> seenInsideAdd;
  void Update() override {
    if (spawned) return;
    spawned = true;
    Record("A.Update");
    auto* go = rt::GameObject::Create("B");
    go->AddComponent<Recorder>();
    seenInsideAdd = Events();
    Record("A.afterAdd");
  }
};

TEST_F(EngineTest, ComponentAddedMidFrameStartsAtNextStartPassBeforeItsFirstUpdate) {
  rt::GameObject::Create("A")->AddComponent<Spawner>();
  Frames(1);
  auto e = Take();
  // Creation and enable run inside AddComponent; start waits for the after-frame start pass.
  EXPECT_THAT(e, ElementsAre("A.Update", "B.Awake", "B.OnEnable", "A.afterAdd", "B.Start", "B.LateUpdate"));
  Frames(1);
  EXPECT_THAT(Take(), ElementsAre("B.Update", "B.LateUpdate"));
}

TEST_F(EngineTest, StartNeverRunsInsideAddComponentSoFieldsSetAfterwardAreSeen) {
  struct ReadsField : rt::ScriptBehaviour {
    int value = 0, seenAtStart = -1;
    void Start() override { seenAtStart = value; }
  };
  auto* c = rt::GameObject::Create("X")->AddComponent<ReadsField>();
  c->value = 42;
  EXPECT_EQ(c->seenAtStart, -1);
  Frames(1);
  EXPECT_EQ(c->seenAtStart, 42);
}

TEST_F(EngineTest, InactiveObjectGetsCreationCallbackOnlyWhenActivated) {
  auto* go = rt::GameObject::Create("I");
  go->SetActive(false);
  go->AddComponent<Recorder>();
  Frames(2);
  EXPECT_THAT(Take(), IsEmpty());
  go->SetActive(true);
  EXPECT_THAT(Take(), ElementsAre("I.Awake", "I.OnEnable"));
  Frames(1);
  EXPECT_THAT(Take(), ElementsAre("I.Start", "I.Update", "I.LateUpdate"));
  go->SetActive(false);
  go->SetActive(true);
  EXPECT_THAT(Take(), ElementsAre("I.OnDisable", "I.OnEnable"));  // no second Awake or Start
}

TEST_F(EngineTest, ChildOfInactiveParentActivatesWithParent) {
  auto* parent = rt::GameObject::Create("P");
  parent->SetActive(false);
  auto* child = rt::GameObject::Create("C", parent->transform());
  child->AddComponent<Recorder>();
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_TRUE(child->activeSelf());
  parent->SetActive(true);
  EXPECT_TRUE(child->activeInHierarchy());
  EXPECT_THAT(Take(), ElementsAre("C.Awake", "C.OnEnable"));
}

TEST_F(EngineTest, DisabledBehaviourIsAwakenedButNotStartedOrUpdated) {
  auto* go = rt::GameObject::Create("D");
  go->SetActive(false);
  auto* r = go->AddComponent<Recorder>();
  r->SetEnabled(false);
  go->SetActive(true);
  Frames(1);
  EXPECT_THAT(Take(), ElementsAre("D.Awake"));
  r->SetEnabled(true);
  Frames(1);
  EXPECT_THAT(Take(), ElementsAre("D.OnEnable", "D.Start", "D.Update", "D.LateUpdate"));
}

TEST_F(EngineTest, DestroyTakesEffectAtFrameEndAndKillsEveryRef) {
  auto* go = rt::GameObject::Create("G");
  auto* r = go->AddComponent<Recorder>();
  auto* child = rt::GameObject::Create("Child", go->transform());
  child->AddComponent<Recorder>();
  rt::Ref<rt::GameObject> goRef = go;
  rt::Ref<Recorder> rRef = r;
  rt::Ref<rt::GameObject> childRef = child;
  Frames(1);
  Take();
  rt::Object::Destroy(go);
  // Still usable until the frame ends.
  EXPECT_TRUE(goRef);
  EXPECT_EQ(go->name(), "G");
  EXPECT_EQ(r->gameObject(), go);
  Frames(1);
  EXPECT_FALSE(goRef);
  EXPECT_FALSE(rRef);
  EXPECT_FALSE(childRef);
  EXPECT_EQ(goRef, nullptr);
  // Children's callbacks first; this frame's updates still ran.
  EXPECT_THAT(Take(), ElementsAre("G.Update", "Child.Update", "G.LateUpdate", "Child.LateUpdate", "Child.OnDisable",
                                  "Child.OnDestroy", "G.OnDisable", "G.OnDestroy"));
  EXPECT_EQ(rt::SceneManager::GetActiveScene().rootCount(), 0);
}

TEST_F(EngineTest, ComponentDestroyedInsideItsOwnCreationGetsNoDestroyCallback) {
  struct SelfDestroying : rt::ScriptBehaviour {
    bool immediate = false;
    void Awake() override { rt::Object::Destroy(this); }
    void Start() override { Record("Start"); }
    void OnDestroy() override { Record("OnDestroy"); }
  };
  struct SelfDestroyingNow : rt::ScriptBehaviour {
    void Awake() override { rt::Object::DestroyImmediate(this); }
    void OnDestroy() override { Record("OnDestroyNow"); }
  };
  auto* go = rt::GameObject::Create("S");
  EXPECT_NE(go->AddComponent<SelfDestroying>(), nullptr);  // alive until the frame ends
  EXPECT_EQ(go->AddComponent<SelfDestroyingNow>(), nullptr);
  Frames(2);
  EXPECT_THAT(Take(), IsEmpty());
  EXPECT_EQ(go->GetComponent<SelfDestroying>(), nullptr);
  EXPECT_NE(go->transform(), nullptr);
}

TEST_F(EngineTest, DelayedDestroyCountsScaledTime) {
  auto* go = rt::GameObject::Create("T");
  rt::Ref<rt::GameObject> ref = go;
  rt::Object::Destroy(go, 1.0f);
  rt::Time::SetTimeScale(0.5f);
  Frames(60);  // 1 s real, 0.5 s scaled
  EXPECT_TRUE(ref);
  Frames(59);
  EXPECT_TRUE(ref);
  Frames(1);  // scaled time reaches 1 s
  EXPECT_FALSE(ref);
}

TEST_F(EngineTest, DestroyImmediateRunsCallbacksAtOnce) {
  auto* go = rt::GameObject::Create("N");
  go->AddComponent<Recorder>();
  Take();
  rt::Object::DestroyImmediate(go);
  EXPECT_THAT(Take(), ElementsAre("N.OnDisable", "N.OnDestroy"));
  EXPECT_EQ(rt::GameObject::Find("N"), nullptr);
}

TEST_F(EngineTest, TransformCannotBeDestroyedAlone) {
  ErrorCounter errors;
  auto* go = rt::GameObject::Create("K");
  rt::Object::Destroy(go->transform());
  Frames(1);
  EXPECT_EQ(errors.errors, 1);
  EXPECT_TRUE(go->IsAlive());
}

struct Early : Recorder {};
struct Late : Recorder {};

TEST_F(EngineTest, DeclaredExecutionOrderBeatsCreationOrder) {
  rt::ExecutionOrder::Set<Early>(-10);
  rt::GameObject::Create("late")->AddComponent<Late>();
  rt::GameObject::Create("early")->AddComponent<Early>();
  Take();
  Frames(1);
  EXPECT_THAT(Take(), ElementsAre("early.Start", "late.Start", "early.Update", "late.Update", "early.LateUpdate",
                                  "late.LateUpdate"));
  rt::ExecutionOrder::Set<Early>(0);
}

// Behaviours joining over several frames take their places by declared order, then creation order,
// among those already listed.
TEST_F(EngineTest, BehavioursJoiningLaterKeepExecutionThenCreationOrder) {
  rt::ExecutionOrder::Set<Early>(-10);
  rt::ExecutionOrder::Set<Late>(10);
  rt::GameObject::Create("L1")->AddComponent<Late>();
  rt::GameObject::Create("P1")->AddComponent<Recorder>();
  rt::GameObject::Create("E1")->AddComponent<Early>();
  Frames(1);
  rt::GameObject::Create("P2")->AddComponent<Recorder>();
  rt::GameObject::Create("L2")->AddComponent<Late>();
  rt::GameObject::Create("E2")->AddComponent<Early>();
  Frames(1);
  rt::GameObject::Create("E3")->AddComponent<Early>();
  rt::GameObject::Create("P3")->AddComponent<Recorder>();
  Frames(1);
  Take();
  Frames(1);
  std::vector<std::string> updates;
  for (const std::string& e : Take())
    if (e.ends_with(".Update")) updates.push_back(e.substr(0, e.size() - 7));
  EXPECT_THAT(updates, ElementsAre("E1", "E2", "E3", "P1", "P2", "P3", "L1", "L2"));
  rt::ExecutionOrder::Set<Early>(0);
  rt::ExecutionOrder::Set<Late>(0);
}

TEST_F(EngineTest, ThrowingCallbackIsLoggedAndOthersStillRun) {
  struct Thrower : rt::ScriptBehaviour {
    void Update() override { throw std::runtime_error("boom"); }
  };
  ErrorCounter errors;
  rt::GameObject::Create("t")->AddComponent<Thrower>();
  rt::GameObject::Create("r")->AddComponent<Recorder>();
  Frames(1);
  EXPECT_EQ(errors.errors, 1);
  EXPECT_THAT(Take(), ::testing::Contains("r.Update"));
}

TEST_F(EngineTest, ApplicationEventsReachActiveBehaviours) {
  struct AppListener : rt::ScriptBehaviour {
    void OnApplicationPause(bool p) override { Record(p ? "pause" : "resume"); }
    void OnApplicationFocus(bool f) override { Record(f ? "focus" : "blur"); }
    void OnApplicationQuit() override { Record("quit"); }
  };
  rt::GameObject::Create("a")->AddComponent<AppListener>();
  auto* off = rt::GameObject::Create("b");
  off->AddComponent<AppListener>();
  off->SetActive(false);
  int lowMemory = 0;
  rt::Application::AddLowMemoryListener([&] { ++lowMemory; });
  rt::Engine::SendApplicationPause(true);
  rt::Engine::SendApplicationFocus(false);
  rt::Engine::SendApplicationQuit();
  rt::Engine::SendLowMemory();
  EXPECT_THAT(Take(), ElementsAre("pause", "blur", "quit"));
  EXPECT_EQ(lowMemory, 1);
}

TEST_F(EngineTest, ObjectIdsAreNeverReusedAndStaleRefsStayDead) {
  auto* a = rt::GameObject::Create("a");
  rt::Ref<rt::GameObject> old = a;
  int oldId = a->GetInstanceID();
  rt::Object::DestroyImmediate(a);
  rt::Engine::Tick(0);
  auto* b = rt::GameObject::Create("b");  // likely reuses the slot
  EXPECT_FALSE(old);
  EXPECT_NE(b->GetInstanceID(), oldId);
}

// Destroyed objects hand their memory to the next ones made: what is made there starts from its
// own defaults, the old handles stay dead and instance ids keep counting.
TEST_F(EngineTest, ObjectsMadeInRecycledMemoryStartFreshAndOldHandlesStayDead) {
  struct Counter : rt::ScriptBehaviour {
    int value = 7;
    std::vector<int> seen;
  };
  auto* a = rt::GameObject::Create("a");
  auto* ca = a->AddComponent<Counter>();
  ca->value = 99;
  ca->seen = {1, 2, 3};
  a->SetTag("Player");
  rt::Ref<rt::GameObject> oldObject = a;
  rt::Ref<Counter> oldCounter = ca;
  const int oldIds[] = {a->GetInstanceID(), a->transform()->GetInstanceID(), ca->GetInstanceID()};
  rt::Object::Destroy(a);
  rt::Engine::Tick(0);
  const uint64_t recycledBefore = rt::Object::RecycledAllocations();

  auto* b = rt::GameObject::Create("b");
  auto* cb = b->AddComponent<Counter>();
  EXPECT_FALSE(oldObject);
  EXPECT_FALSE(oldCounter);
  EXPECT_EQ(cb->value, 7);
  EXPECT_TRUE(cb->seen.empty());
  EXPECT_EQ(b->tag(), "Untagged");
  EXPECT_EQ(b->components().size(), 2u);
  EXPECT_EQ(b->transform()->childCount(), 0);
  for (int id : {b->GetInstanceID(), b->transform()->GetInstanceID(), cb->GetInstanceID()})
    for (int old : oldIds) EXPECT_GT(id, old);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  EXPECT_EQ(rt::Object::RecycledAllocations() - recycledBefore, 3u) << "object, transform and component reused memory";
#else
  EXPECT_EQ(rt::Object::RecycledAllocations(), recycledBefore) << "sanitizer builds allocate every object";
#endif
}

// A component's own list on the object blocks hands its room to the next list of that size, which
// starts empty; lists beyond the blocks' sizes go to the heap.
TEST_F(EngineTest, ListsOnObjectBlocksReuseFreedRoom) {
  using List = std::vector<int, rt::detail::ObjectBlockAllocator<int>>;
  auto& blocks = rt::detail::ThreadObjectBlocks();
  const int* freed = nullptr;
  {
    List a(40, 5);
    freed = a.data();
  }
  const uint64_t before = blocks.reused;
  List b;
  b.reserve(40);
  b.push_back(1);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0], 1);
  const uint64_t expected = rt::detail::kRecycleBlocks ? 1 : 0;
  // Without recycling the heap may hand the same address back too: only recycling promises it.
  if (rt::detail::kRecycleBlocks) {
    EXPECT_EQ(b.data(), freed);
  }
  EXPECT_EQ(blocks.reused - before, expected);
  {
    List large(2000, 2);
    EXPECT_EQ(large.back(), 2);
  }
  List again(2000, 3);
  EXPECT_EQ(blocks.reused - before, expected) << "8000-byte lists are not recycled";
}

// Names that outgrow their room take the room destroyed objects' long names had: a short name then
// takes "(Clone)" or a longer name without growing. Every name is exactly its own whatever room it
// came with.
TEST_F(EngineTest, NewObjectsTakeTheRoomOfDestroyedObjectsNames) {
  const std::string longName = "AnObjectWithAFairlyLongName(Clone)";
  for (int i = 0; i < 8; ++i) rt::Object::Destroy(rt::GameObject::Create(longName + std::to_string(i)));
  rt::Engine::Tick(0);
  struct Case {
    const char* name;
    const char* renamed;
    const char* appended;
  } cases[] = {{"Pistol", "PistolHeld", "PistolHeld(Clone)"},
               {"", "", "(Clone)"},
               {"Bullet", "Bullet", "Bullet(Clone)"},
               {"x", "AFairlyLongNameForAnObject", "AFairlyLongNameForAnObject"},
               {"ANameLongerThanAStringHoldsInPlace", "ANameLongerThanAStringHoldsInPlace",
                "ANameLongerThanAStringHoldsInPlace(Clone)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* go = rt::GameObject::Create(c.name);
    EXPECT_EQ(go->name(), c.name);
    go->SetName(c.renamed);
    EXPECT_EQ(go->name(), c.renamed);
    const std::string_view suffix = std::string_view(c.appended).substr(std::string_view(c.renamed).size());
    rt::EngineCore::AppendToName(go, suffix);
    EXPECT_EQ(go->name(), c.appended);
    // Renamed to a part of its own name, then given it back: the part is read where it is.
    go->SetName(std::string_view(go->name()).substr(1));
    EXPECT_EQ(go->name(), std::string_view(c.appended).substr(1));
    go->SetName(c.appended);
    if (rt::detail::kRecycleBlocks && std::string_view(c.appended).size() > 15) {
      EXPECT_GE(go->name().capacity(), longName.size()) << "the room of a destroyed object's name";
    }
  }
}

// A scene's load leaves name room kept: the copies made before anything is destroyed (a fight's
// first bullets) take "(Clone)" in that room instead of growing on the heap.
TEST_F(EngineTest, ASceneLoadKeepsNameRoomForTheFirstCopies) {
  rt::SceneManager::RegisterScene("Range", [](rt::Scene) { rt::GameObject::Create("AFloorWithALongName"); });
  rt::SceneManager::LoadScene("Range");
  rt::Engine::Tick(0);
  for (int i = 0; i < 100; ++i) {
    auto* go = rt::GameObject::Create("ShotgunPellet");
    rt::EngineCore::AppendToName(go, "(Clone)");
    EXPECT_EQ(go->name(), "ShotgunPellet(Clone)");
    if (rt::detail::kRecycleBlocks) {
      EXPECT_GE(go->name().capacity(), 40u) << "copy " << i;
    }
  }
}

// A root activated after its tree was built sees its children active in its creation callback.
class ChildCounter : public rt::ScriptBehaviour {
 public:
  void Awake() override { activeChildren = int(GetComponentsInChildren<Recorder>(false).size()); }
  int activeChildren = -1;
};

TEST_F(EngineTest, ActivatedRootSeesItsActiveSubtreeInAwake) {
  auto* root = rt::GameObject::Create("root");
  root->SetActive(false);
  auto* counter = root->AddComponent<ChildCounter>();
  auto* a = rt::GameObject::Create("a", root->transform());
  a->AddComponent<Recorder>();
  auto* b = rt::GameObject::Create("b", a->transform());
  b->AddComponent<Recorder>();
  auto* hidden = rt::GameObject::Create("hidden", root->transform());
  hidden->SetActive(false);
  hidden->AddComponent<Recorder>();
  Take();
  root->SetActive(true);
  EXPECT_EQ(counter->activeChildren, 2);
  EXPECT_THAT(Take(), ElementsAre("a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable"));
  EXPECT_FALSE(hidden->activeInHierarchy());
}

}  // namespace

namespace {
// Wakes the object it holds in the frame it is told to.
class Waker : public rt::ScriptBehaviour {
 public:
  rt::GameObject* target = nullptr;
  int wakeAt = -1, frame = 0;
  void Update() override {
    if (++frame == wakeAt) target->SetActive(true);
  }
};
}  // namespace

// Pooled objects enabled once and put away before their start wait in the callback lists; other
// behaviours starting meanwhile, and one pooled object destroyed unstarted, change nothing for
// them, and each runs from the pass after its own start, as any behaviour does.
TEST_F(EngineTest, PooledBehavioursThatNeverStartedRunFromTheirStartOn) {
  std::vector<rt::GameObject*> pool;
  for (const char* name : {"P0", "P1", "P2"}) {
    auto* go = rt::GameObject::Create(name);
    go->AddComponent<Recorder>();
    go->SetActive(false);
    pool.push_back(go);
  }
  auto* waker = rt::GameObject::Create("W")->AddComponent<Waker>();
  waker->target = pool[1];
  waker->wakeAt = 4;
  Take();
  Frames(2);
  EXPECT_THAT(Take(), IsEmpty());
  // Starts elsewhere, and a waiting one destroyed before it ever started.
  rt::GameObject::Create("N")->AddComponent<Recorder>();
  rt::Object::Destroy(pool[2]);
  Frames(1);
  EXPECT_THAT(Take(), ElementsAre("N.Awake", "N.OnEnable", "N.Start", "N.Update", "N.LateUpdate", "P2.OnDestroy"));
  // Woken by W's update (W comes before N): it starts before the late pass and takes part in it,
  // in its creation order.
  Frames(1);
  EXPECT_THAT(Take(), ElementsAre("P1.OnEnable", "N.Update", "P1.Start", "P1.LateUpdate", "N.LateUpdate"));
  pool[0]->SetActive(true);
  EXPECT_THAT(Take(), ElementsAre("P0.OnEnable"));
  Frames(1);
  EXPECT_THAT(Take(), ElementsAre("P0.Start", "P0.Update", "P1.Update", "N.Update", "P0.LateUpdate", "P1.LateUpdate",
                                  "N.LateUpdate"));
}

namespace {
// Turns the object it holds on from its own awake callback, as a weapon building its beam does.
class WakesAnother : public rt::ScriptBehaviour {
 public:
  rt::GameObject* other = nullptr;
  void Awake() override {
    if (other) other->SetActive(true);
  }
};
}  // namespace

// Turning an object on inside another's awake callback nests the activity change: the nested
// levels' lists are there from the start, so the first nested change mid-fight costs no heap call.
TEST_F(EngineTest, AnActivityChangeInsideAnAwakeCallbackCostsNoHeapCall) {
  if (!testsupport::kHeapCallsCounted) GTEST_SKIP() << "sanitizer builds keep their own allocator";
  // The engine's own lists get their room first, from objects turned on (one level deep) and gone
  // again, over a few frames.
  for (int round = 0; round < 3; ++round) {
    std::vector<rt::GameObject*> fillers;
    for (int i = 0; i < 16; ++i) {
      fillers.push_back(rt::GameObject::Create("Filler"));
      fillers.back()->SetActive(false);
      fillers.back()->AddComponent<WakesAnother>();
      fillers.back()->SetActive(true);
    }
    Frames(1);
    for (auto* f : fillers) rt::Object::DestroyImmediate(f);
    Frames(1);
  }

  auto* beam = rt::GameObject::Create("Beam");
  for (const char* part : {"Ray", "Glow", "Tip"}) rt::GameObject::Create(part, beam->transform());
  beam->SetActive(false);
  auto* gun = rt::GameObject::Create("Gun");
  gun->SetActive(false);
  gun->AddComponent<WakesAnother>()->other = beam;
  const long before = testsupport::HeapCalls();
  gun->SetActive(true);
  EXPECT_EQ(testsupport::HeapCalls() - before, 0);
  EXPECT_TRUE(beam->activeInHierarchy());
  EXPECT_TRUE(beam->transform()->GetChild(2)->gameObject()->activeInHierarchy());
}
