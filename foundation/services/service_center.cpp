/*
 * Takes a container's services through install, start-up, pulsing and shutdown, with a state
 * machine that Update drives. Each service sits in a runner, and one list of runners serves
 * lookup, pulses, overlay and shutdown. Work from other threads reaches the game thread through a
 * locked queue that Update empties in batches. Tasks are stepped by a game-thread routine or by
 * one worker thread; their handlers return through the same queue and pick the next task of the
 * chain. A second container is marked in Awake and its later callbacks return at once.
 */
#include "foundation/services/service_center.h"

#include <stdexcept>

#include "foundation/services/graph_style.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/time.h"
#include "runtime/engine/type_registry.h"

namespace Kestrel::Framework {

// ---- runners ----

ServiceRunner::ServiceRunner(ServiceCenter* c, std::shared_ptr<IService> s) : center(c), service(std::move(s)) {}

// The service receives its runner so that it can call Ready() itself; until then it is not pulsed,
// drawn or found.
void ServiceRunner::Startup() {
  if (service) service->Run(this);
}

// The runner leaves the list before Terminate, so other runners hear of it while the service is
// still intact. The list may hold the last reference to this runner, so a caller needs its own for
// the length of the call.
void ServiceRunner::Shutdown() {
  if (ServiceCenter* c = center.get()) c->_RemoveRunner(this);
  if (service) service->Terminate();
  center.reset();
  service.reset();
}

void ServiceRunner::Pulse(float delta) {
  if (isReady && service) service->Pulse(delta);
}

float ServiceRunner::DrawGraph(float y) {
  if (!isReady) return 0;
  auto* graph = dynamic_cast<IServiceGraph*>(service.get());
  if (!graph) return 0;
  float h = graph->Height();
  rt::GUI::BeginGroup(rt::Rect(1, y, graph->Width(), h));
  graph->Draw();
  rt::GUI::EndGroup();
  return h;
}

void ServiceRunner::NotifyShutdown(IService* leaving) {
  if (OnShutdown) OnShutdown(leaving);
}

// ---- states ----

namespace {
ServiceCenter* CenterOf(StateMachine& machine) { return dynamic_cast<ServiceCenter*>(machine.Model()); }
}  // namespace

void LoadServiceState::Enter(StateMachine& machine) {
  ServiceCenter* center = CenterOf(machine);
  if (!center) return;
  std::vector<ServiceInstaller*> installers = center->GetComponents<ServiceInstaller>();
  // Going backwards reverses the list: components A, B, C that install one service each give
  // runners C, B, A. Startup follows that list forward, while pulses, overlay and shutdown go from
  // its end and so take A first.
  for (auto it = installers.rbegin(); it != installers.rend(); ++it) {
    rt::Ref<ServiceInstaller> installer(*it);
    if (!installer) continue;
    installer->_Install(center);
    if (installer) rt::Object::Destroy(installer.get());
  }
}
void LoadServiceState::Execute(StateMachine& machine, float) {
  machine.ChangeState(std::make_shared<StartupServiceState>());
}

void StartupServiceState::Enter(StateMachine& machine) {
  ServiceCenter* center = CenterOf(machine);
  if (!center) return;
  // Read once: a runner added by a Startup is not started by this loop, and an index past a
  // shrunken list yields null.
  const int count = center->_RunnerCount();
  for (int i = 0; i < count; ++i)
    if (ServiceRunner* r = center->_GetRunnerByIndex(i)) r->Startup();
}
void StartupServiceState::Execute(StateMachine& machine, float) {
  machine.ChangeState(std::make_shared<RunServiceState>());
}

void RunServiceState::Execute(StateMachine& machine, float delta) {
  if (ServiceCenter* center = CenterOf(machine)) center->_RunServices(delta);
}

// ---- container ----

ServiceCenter* ServiceCenter::Center() {
  ServiceCenter* c = instance.get();
  if (!c) throw std::runtime_error("ServiceCenter component is missing!");
  return c;
}

void ServiceCenter::Awake() {
  if (instance && instance.get() != this) {
    // Set before the throw, because Start, Update, OnDestroy and OnGUI rely on it to leave the
    // live container's state alone.
    duplicate_ = true;
    throw std::runtime_error("Duplicated ServiceCenter component！");
  }
  instance = this;
  rt::Object::KeepAcrossScenes(gameObject());
}

void ServiceCenter::Start() {
  if (duplicate_) return;
  GlobalLogger::_GetInstance()->_Init();
  if (UseMultithreading) {
    asyncTerminateFlag.store(false);
    asyncWait.Reset();
    asyncThread = std::thread([this] { _RunAsyncThread(); });
  }
  controller = std::make_shared<StateMachine>(this);
  controller->ChangeState(std::make_shared<LoadServiceState>());
}

void ServiceCenter::Update() {
  if (duplicate_) return;
  // Pulsing comes before the queue is emptied, so an action queued by a service runs in this same
  // frame. One queued by a running action waits for the next Update, as the batch is already
  // taken.
  if (controller && controller->CurrentState()) controller->Pulse(rt::Time::deltaTime());
  if (actionQueue->Empty()) return;
  // The previous batch is dropped here: actions left behind by a throwing one never run.
  localActionQueue.clear();
  actionQueue->TakeAll(localActionQueue);
  // Not guarded: an action's exception ends this frame's run (the engine logs it).
  for (size_t i = 0; i < localActionQueue.size(); ++i) {
    std::function<void()> action = localActionQueue[i];
    action();
  }
}

void ServiceCenter::OnDestroy() {
  if (duplicate_) return;
  for (int i = int(runners.size()) - 1; i >= 0; --i) {
    // One shutdown may take other runners with it. If the one at index 2 of three also removes
    // another, the size is 1, so index 1 is skipped and index 0 still gets its turn.
    if (i >= int(runners.size())) continue;
    // Shutdown erases the runner from the list, so this copy keeps it alive until the call
    // returns.
    std::shared_ptr<ServiceRunner> runner = runners[size_t(i)];
    runner->Shutdown();
  }
  runners.clear();
  StopWorker();
  GlobalLogger::_GetInstance()->_Dispose();
  if (controller) controller->Dispose();
  controller.reset();
}

// The flag goes up before the event, so the woken worker sees it; a worker not yet waiting finds
// the event still signalled. The join lasts until the current task step returns, and a second call
// then finds nothing to join.
void ServiceCenter::StopWorker() {
  if (!asyncThread.joinable()) return;
  asyncTerminateFlag.store(true);
  asyncWait.Set();
  asyncThread.join();
}

void ServiceCenter::_RunOnGameThread(std::function<void()> action) { actionQueue->Push(std::move(action)); }

void GameThreadActions::Push(std::function<void()> action) {
  if (!action) throw std::invalid_argument("Action");
  std::lock_guard<std::mutex> g(lock_);
  actionQueue.push_back(std::move(action));
  isActionQueueEmpty.store(false, std::memory_order_release);
}

void GameThreadActions::TakeAll(std::vector<std::function<void()>>& out) {
  std::lock_guard<std::mutex> g(lock_);
  for (auto& a : actionQueue) out.push_back(std::move(a));
  actionQueue.clear();
  isActionQueueEmpty.store(true, std::memory_order_release);
}

void ServiceCenter::_RunAsyncTask(const std::shared_ptr<AsyncTask>& task) {
  if (!task) return;
  if (!task->center) task->center = this;
  task->queue_ = actionQueue;
  rt::Ref<ServiceCenter> self(this);
  // The choice of thread is left to the game thread, where asyncThread is started and joined. If
  // the container has gone by then, the task is dropped.
  _RunOnGameThread([self, task] {
    ServiceCenter* c = self.get();
    if (!c) return;
    std::shared_ptr<AsyncTask::Executer> executer = task->GetExecuter();
    if (!c->UseMultithreading || !task->canRunOnThread || !c->asyncThread.joinable()) {
      c->StartRoutine(c->StepOnGameThread(std::move(executer)));
      return;
    }
    {
      std::lock_guard<std::mutex> g(c->asyncLock_);
      c->asyncTasks.push_back(std::move(executer));
    }
    c->asyncWait.Set();
  });
}

rt::Routine ServiceCenter::StepOnGameThread(std::shared_ptr<AsyncTask::Executer> executer) {
  while (executer->MoveNext()) co_await rt::NextFrame{};
}

// Gives each listed task one step per pass, so tasks advance side by side, and sleeps only when
// the list is empty.
void ServiceCenter::_RunAsyncThread() {
  for (;;) {
    if (asyncTerminateFlag.load()) {
      std::lock_guard<std::mutex> g(asyncLock_);
      asyncTasks.clear();
      return;
    }
    bool empty;
    {
      std::lock_guard<std::mutex> g(asyncLock_);
      empty = asyncTasks.empty();
    }
    if (empty) {
      // A task added since the check above is not missed: its Set leaves the event signalled, so
      // Wait returns at once.
      asyncWait.Wait();
      continue;
    }
    std::vector<std::shared_ptr<AsyncTask::Executer>> walk;
    {
      std::lock_guard<std::mutex> g(asyncLock_);
      // Stepping a copy keeps asyncLock_ free while task code runs; tasks added meanwhile join the
      // next pass.
      walk.assign(asyncTasks.begin(), asyncTasks.end());
    }
    std::vector<std::shared_ptr<AsyncTask::Executer>> ended;
    for (auto& e : walk) {
      if (asyncTerminateFlag.load()) break;
      if (!e->MoveNext()) ended.push_back(e);
    }
    std::lock_guard<std::mutex> g(asyncLock_);
    for (auto& e : ended) asyncTasks.remove(e);
  }
}

void ServiceCenter::AutoResetEvent::Set() {
  {
    std::lock_guard<std::mutex> g(m);
    signalled = true;
  }
  cv.notify_one();
}
void ServiceCenter::AutoResetEvent::Reset() {
  std::lock_guard<std::mutex> g(m);
  signalled = false;
}
void ServiceCenter::AutoResetEvent::Wait() {
  std::unique_lock<std::mutex> g(m);
  cv.wait(g, [this] { return signalled; });
  signalled = false;
}

void ServiceCenter::_AddRunner(std::shared_ptr<ServiceRunner> runner) {
  if (!runner) return;
  const std::string id = runner->Service() ? runner->Service()->Id() : std::string();
  for (const auto& r : runners) {
    if (r->Service() == runner->Service()) return;
    if (r->Service() && runner->Service() && r->Service()->Id() == id) return;
  }
  runners.push_back(std::move(runner));
}

void ServiceCenter::_RemoveRunner(ServiceRunner* runner) {
  if (!runner) return;
  // Listeners are told before the erase, and the list is searched only afterwards because a
  // listener may have changed it.
  _FireShutdown(runner);
  const std::shared_ptr<IService> service = runner->Service();
  for (auto it = runners.begin(); it != runners.end(); ++it) {
    const auto& s = (*it)->Service();
    if (s == service || (s && service && s->Id() == service->Id())) {
      runners.erase(it);
      return;
    }
  }
}

void ServiceCenter::_FireShutdown(ServiceRunner* leaving) {
  IService* service = leaving->Service().get();
  // A copy: a listener may shut its own runner down.
  std::vector<std::shared_ptr<ServiceRunner>> others = runners;
  for (const auto& r : others)
    if (r.get() != leaving && r->OnShutdown) r->NotifyShutdown(service);
}

std::shared_ptr<IService> ServiceCenter::_FindService(const std::string& id) const {
  for (const auto& r : runners)
    if (r->_IsReady() && r->Service() && r->Service()->Id() == id) return r->Service();
  return nullptr;
}

ServiceRunner* ServiceCenter::_GetRunnerByIndex(int index) const {
  if (index < 0 || index >= int(runners.size())) return nullptr;
  return runners[size_t(index)].get();
}

void ServiceCenter::_RunServices(float delta) {
  for (int i = int(runners.size()) - 1; i >= 0; --i) {
    if (i >= int(runners.size())) continue;
    std::shared_ptr<ServiceRunner> r = runners[size_t(i)];
    r->Pulse(delta);
  }
}

// Titles are stacked, with the selected graph under its own title. From y = 1 a graph 100 high is
// drawn at 61 and the next title starts at 1 + 100 + 60 + 1 = 162; without a graph it starts at
// 62.
void ServiceCenter::OnGUI() {
  if (duplicate_ || !ShowGraph || !isActiveAndEnabled()) return;
  GraphStyle::_Initialize();
  float y = 1;
  for (int i = int(runners.size()) - 1; i >= 0; --i) {
    std::shared_ptr<ServiceRunner> r = runners[size_t(i)];
    const std::string title = r->Service() ? r->Service()->Id() : std::string();
    bool pressed = rt::GUI::Button(rt::Rect(1, y, GraphStyle::ServiceWidth(), SERVICE_TITLE_HEIGHT), title,
                                   GraphStyle::ServiceGrayBox());
    if (pressed || i == graphIndex) {
      graphIndex = i;
      y += r->DrawGraph(y + SERVICE_TITLE_HEIGHT);
    }
    y += SERVICE_TITLE_HEIGHT + SERVICE_MARGIN;
  }
}

// ---- tasks ----

std::shared_ptr<AsyncTask::Executer> AsyncTask::GetExecuter() {
  // The task holds its executer weakly, so the queue entry or routine that steps it decides how
  // long it lives. Once it has gone, the next call makes a new one.
  std::shared_ptr<Executer> e = executer.lock();
  if (!e) {
    e = std::make_shared<Executer>(shared_from_this());
    executer = e;
  }
  return e;
}

// Progress runs before the test, so even a task that is already done gets one progress call.
bool AsyncTask::Executer::MoveNext() {
  task->_ProgressTask();
  if (!task->IsDone()) return true;
  task->_CompleteTask();
  return false;
}

void AsyncTask::_ProgressTask() {
  if (progress) progress(*this);
}

void AsyncTask::_CompleteTask() {
  if (!handler) return;
  // May run on the worker thread: only the queue is touched here.
  std::shared_ptr<GameThreadActions> queue = queue_.lock();
  if (!queue) return;
  std::shared_ptr<AsyncTask> self = shared_from_this();
  queue->Push([self] {
    std::any result = self->handler(*self);
    if (std::shared_ptr<AsyncTask> next = self->_NextTask(result)) self->_StartTask(next);
  });
}

// A task returned by the handler takes the child's place. If A has child B, B has child C and A's
// handler returns R, then R gets B's handler and child C, and B itself is not run. A plain value
// such as 5 becomes B's Result and B runs next.
std::shared_ptr<AsyncTask> AsyncTask::_NextTask(const std::any& result) {
  if (const auto* task = std::any_cast<std::shared_ptr<AsyncTask>>(&result); task && *task) {
    const std::shared_ptr<AsyncTask>& r = *task;
    r->child = child ? child->child : nullptr;
    r->handler = child ? child->handler : nullptr;
    return _SearchValidTaskFrom(r);
  }
  if (!child) return nullptr;
  child->Result = result;
  return child;
}

// Climbs the parent links to the head of the chain, since a handler may return its last link: for
// X, Y, R it turns R into X. A link that is already executing gives null, so that chain is not
// started again.
std::shared_ptr<AsyncTask> AsyncTask::_SearchValidTaskFrom(std::shared_ptr<AsyncTask> task) {
  while (task) {
    if (task->isExecuting) return nullptr;
    std::shared_ptr<AsyncTask> up = task->parent.lock();
    if (!up) return task;
    task = std::move(up);
  }
  return nullptr;
}

void AsyncTask::_StartTask(const std::shared_ptr<AsyncTask>& task) {
  if (!task) return;
  task->isExecuting = true;
  task->center = center;
  if (ServiceCenter* c = center.get()) c->_RunAsyncTask(task);
}

}  // namespace Kestrel::Framework

RT_TYPE(Kestrel::Framework::LogType) { RT_ENUM_VALUES(t, Kestrel::Framework::LogType, DISABLE, CONSOLE, FILE, MIXED); }
RT_TYPE(Kestrel::Framework::LogLevel) {
  RT_ENUM_VALUES(t, Kestrel::Framework::LogLevel, EXCEPTION, ERROR, WARNING, VERBOSE);
}
RT_TYPE(Kestrel::Framework::ServiceCenter, rt::ScriptBehaviour) {
  using C = Kestrel::Framework::ServiceCenter;
  t.Field("LogType", &C::LogType);
  t.Field("LogLevel", &C::LogLevel);
  t.Field("UseMultithreading", &C::UseMultithreading);
  t.Field("ShowGraph", &C::ShowGraph);
  t.Field("graphIndex", &C::graphIndex).Ignore();
}
RT_TYPE(Kestrel::Framework::ServiceInstaller, rt::ScriptBehaviour) {}
