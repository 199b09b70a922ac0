#pragma once
// The in-house service container: installs services from installer components on its own object,
// starts them, pulses the ready ones once per frame, finds them by id or type, runs actions handed
// in from any thread on the game thread, steps iterator tasks (optionally on one worker thread),
// draws a debug overlay and shuts the services down when it is destroyed.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/services/async_task.h"
#include "foundation/services/kestrel_base.h"
#include "foundation/services/service_logger.h"
#include "runtime/engine/component.h"
#include "runtime/engine/coroutine.h"
#include "runtime/gui/gui.h"

namespace Kestrel::Framework {

class IServiceRunner {
 public:
  virtual ~IServiceRunner() = default;
  virtual void Ready() = 0;
};

class IService {
 public:
  virtual ~IService() = default;
  virtual std::string Id() const = 0;
  virtual void Run(IServiceRunner* runner) = 0;
  virtual void Pulse(float delta) = 0;
  virtual void Terminate() = 0;
};

// Offered by services that draw a graph in the overlay.
class IServiceGraph {
 public:
  virtual ~IServiceGraph() = default;
  virtual float Width() = 0;
  virtual float Height() = 0;
  virtual void Draw() = 0;
};

using ServiceShutdown = std::function<void(IService* service)>;

class ServiceCenter;

class ServiceRunner : public IServiceRunner {
 public:
  ServiceRunner(ServiceCenter* center, std::shared_ptr<IService> service);

  void Ready() override { isReady = true; }
  virtual void Startup();
  virtual void Shutdown();
  void Pulse(float delta);
  // Height drawn (0 when not ready or the service draws no graph).
  float DrawGraph(float y);
  void NotifyShutdown(IService* leaving);
  const std::shared_ptr<IService>& Service() const { return service; }
  bool _IsReady() const { return isReady; }

  ServiceShutdown OnShutdown;
  rt::Ref<ServiceCenter> center;
  std::shared_ptr<IService> service;
  bool isReady = false;
};

// A runner that owns the named logger of its service type T.
template <class T>
class ServiceRunnerT : public ServiceRunner {
 public:
  ServiceRunnerT(ServiceCenter* center, std::shared_ptr<IService> service, bool enableLog);
  void Startup() override {
    ServiceRunner::Startup();
    if (logger) logger->_Init();
  }
  void Shutdown() override {
    if (logger) logger->_Dispose();
    logger.reset();
    ServiceRunner::Shutdown();
  }
  std::unique_ptr<LoggerT<T>> logger;
};

class ServiceInstaller : public rt::ScriptBehaviour {
 public:
  virtual void _Install(ServiceCenter* center) {}
};

template <class T>
class ServiceInstallerT : public ServiceInstaller {
 public:
  void _Install(ServiceCenter* center) override;
  // A new service, or none.
  virtual std::shared_ptr<IService> Create() { return nullptr; }
  bool EnableLog = true;
};

class ServiceCenter : public rt::ScriptBehaviour, public rt::OnGUIHandler {
 public:
  static constexpr int SERVICE_TITLE_HEIGHT = 60;
  static constexpr int SERVICE_MARGIN = 1;

  // The live container; throws "ServiceCenter component is missing!" without one.
  static ServiceCenter* Center();
  // The ready service of that id, or null.
  static std::shared_ptr<IService> GetService(const std::string& id) { return Center()->_FindService(id); }
  template <class T>
  static std::shared_ptr<T> GetService() {
    return Center()->_FindService<T>();
  }
  // A live container exists (no throw).
  static bool HasCenter() { return bool(instance); }

  // Any thread. Throws std::invalid_argument("Action") for an absent action.
  void _RunOnGameThread(std::function<void()> action);
  void _RunAsyncTask(const std::shared_ptr<AsyncTask>& task);
  void _AddRunner(std::shared_ptr<ServiceRunner> runner);
  void _RemoveRunner(ServiceRunner* runner);
  std::shared_ptr<IService> _FindService(const std::string& id) const;
  template <class T>
  std::shared_ptr<T> _FindService() const {
    for (const auto& r : runners)
      if (r->_IsReady())
        if (auto t = std::dynamic_pointer_cast<T>(r->Service())) return t;
    return nullptr;
  }
  ServiceRunner* _GetRunnerByIndex(int index) const;
  int _RunnerCount() const { return int(runners.size()); }
  void _RunServices(float delta);
  void _FireShutdown(ServiceRunner* leaving);

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void OnGUI() override;

  Framework::LogType LogType = Framework::LogType::CONSOLE;
  Framework::LogLevel LogLevel = Framework::LogLevel::VERBOSE;
  bool UseMultithreading = false;
  bool ShowGraph = false;

  // Actions handed in for the game thread, and the batch being run.
  std::shared_ptr<GameThreadActions> actionQueue = std::make_shared<GameThreadActions>();
  std::vector<std::function<void()>> localActionQueue;
  std::vector<std::shared_ptr<ServiceRunner>> runners;
  std::shared_ptr<StateMachine> controller;
  int graphIndex = -1;

  static inline rt::Ref<ServiceCenter> instance;

  bool workerRunning() const { return asyncThread.joinable(); }

 private:
  // Auto-reset event: one Set wakes one Wait.
  struct AutoResetEvent {
    std::mutex m;
    std::condition_variable cv;
    bool signalled = false;
    void Set();
    void Reset();
    void Wait();
  };
  void _RunAsyncThread();
  rt::Routine StepOnGameThread(std::shared_ptr<AsyncTask::Executer> executer);
  void StopWorker();

  std::atomic<bool> asyncTerminateFlag{false};
  AutoResetEvent asyncWait;
  std::thread asyncThread;
  std::mutex asyncLock_;
  std::list<std::shared_ptr<AsyncTask::Executer>> asyncTasks;
  bool duplicate_ = false;  // a second container: refused, does nothing
};

class LoadServiceState : public State {
 public:
  void Enter(StateMachine& machine) override;
  void Execute(StateMachine& machine, float delta) override;
};
class StartupServiceState : public State {
 public:
  void Enter(StateMachine& machine) override;
  void Execute(StateMachine& machine, float delta) override;
};
class RunServiceState : public State {
 public:
  void Execute(StateMachine& machine, float delta) override;
};

template <class T>
ServiceRunnerT<T>::ServiceRunnerT(ServiceCenter* c, std::shared_ptr<IService> s, bool enableLog)
    : ServiceRunner(c, std::move(s)), logger(std::make_unique<LoggerT<T>>(c->LogType, c->LogLevel, enableLog)) {}

template <class T>
void ServiceInstallerT<T>::_Install(ServiceCenter* center) {
  std::shared_ptr<IService> service = Create();
  if (!service) return;
  center->_AddRunner(std::make_shared<ServiceRunnerT<T>>(center, std::move(service), EnableLog));
}

}  // namespace Kestrel::Framework
