#include "runtime/engine/log.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <deque>
#include <mutex>
#include <vector>

#include "runtime/engine/statics.h"
#include "runtime/engine/threads.h"

namespace rt {
namespace {

struct Subscriber {
  int token;
  bool gameThreadOnly;
  LogCallback cb;
  int running = 0;       // calls in progress on any thread (guarded by the state's mutex)
  bool removed = false;  // no new call starts once set
};

struct LogState {
  std::mutex mutex;
  std::condition_variable idle;  // a call ended
  std::vector<std::shared_ptr<Subscriber>> subs;
  int nextToken = 1;
  std::function<std::string()> stackProvider;
  std::atomic<bool> console{true};
  std::atomic<bool> debugBuild{true};
};

LogState& State() {
  static LogState s;
  return s;
}

struct Pending {
  std::string message;
  std::string stack;
  LogType type;
};

// Entries logged from inside a log callback are delivered after the current one, with a bound,
// so a callback that logs neither deadlocks nor recurses without end.
thread_local bool t_delivering = false;
thread_local std::deque<Pending> t_pending;
constexpr size_t kMaxNested = 64;
// The subscribers whose callbacks this thread is inside, so Remove from a callback does not wait
// for its own call.
thread_local std::vector<const Subscriber*> t_inside;
// The outermost entry and the subscribers it goes to, kept per thread so that logging reuses
// their room (delivery does not nest: entries logged meanwhile wait in t_pending).
thread_local Pending t_current;
thread_local std::vector<std::shared_ptr<Subscriber>> t_threadedSubs, t_gameSubs;

// Waits until no other thread runs `sub`'s callback. Call with the state's lock held, after
// marking it removed.
void WaitUntilIdle(std::unique_lock<std::mutex>& lock, const Subscriber& sub) {
  const int mine = int(std::count(t_inside.begin(), t_inside.end(), &sub));
  State().idle.wait(lock, [&] { return sub.running <= mine; });
}

// Runs one subscriber's callback unless it was removed meanwhile; Remove waits for it.
void Call(const std::shared_ptr<Subscriber>& sub, const Pending& p) {
  LogState& s = State();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (sub->removed) return;
    ++sub->running;
  }
  t_inside.push_back(sub.get());
  struct End {
    const std::shared_ptr<Subscriber>& sub;
    ~End() {
      t_inside.pop_back();
      LogState& s = State();
      std::lock_guard<std::mutex> lock(s.mutex);
      if (--sub->running == 0) s.idle.notify_all();
    }
  } end{sub};
  sub->cb(p.message, p.stack, p.type);
}

std::string DefaultStackTrace() {
  void* frames[48];
  int n = backtrace(frames, 48);
  char** symbols = backtrace_symbols(frames, n);
  std::string out;
  // Skip the logger's own frames.
  for (int i = 3; i < n && symbols; ++i) {
    std::string line = symbols[i];
    auto open = line.find('('), plus = line.find('+', open == std::string::npos ? 0 : open);
    if (open != std::string::npos && plus != std::string::npos && plus > open + 1) {
      std::string mangled = line.substr(open + 1, plus - open - 1);
      int status = 0;
      char* dem = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
      if (status == 0 && dem) line = dem;
      std::free(dem);
    }
    out += line;
    out += '\n';
  }
  std::free(symbols);
  return out;
}

void Deliver(const Pending& p) {
  LogState& s = State();
  if (s.console.load(std::memory_order_relaxed)) {
    std::fprintf(stderr, "[%s] %.*s\n", LogTypeName(p.type), static_cast<int>(p.message.size()), p.message.data());
  }
  auto& threaded = t_threadedSubs;
  auto& game = t_gameSubs;
  struct Drop {
    ~Drop() {
      t_threadedSubs.clear();
      t_gameSubs.clear();
    }
  } drop;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    bool onGame = IsGameThread();
    for (auto& sub : s.subs) {
      if (!sub->gameThreadOnly)
        threaded.push_back(sub);
      else if (onGame)
        game.push_back(sub);
    }
  }
  for (auto& sub : threaded) Call(sub, p);
  for (auto& sub : game) Call(sub, p);
}

void Emit(LogType type, std::string_view message) {
  const bool withStack = type == LogType::Error || type == LogType::Assert || type == LogType::Exception;
  if (t_delivering) {
    if (t_pending.size() < kMaxNested) {
      t_pending.push_back(Pending{std::string(message), withStack ? Debug::CurrentStackTrace() : std::string(), type});
    }
    return;
  }
  Pending& p = t_current;
  p.message.assign(message);
  p.stack.clear();
  if (withStack) p.stack = Debug::CurrentStackTrace();
  p.type = type;
  t_delivering = true;
  try {
    Deliver(p);
    size_t delivered = 0;
    while (!t_pending.empty() && delivered < kMaxNested) {
      Pending next = std::move(t_pending.front());
      t_pending.pop_front();
      Deliver(next);
      ++delivered;
    }
  } catch (...) {
    t_pending.clear();
    t_delivering = false;
    throw;
  }
  t_pending.clear();
  t_delivering = false;
}

}  // namespace

const char* LogTypeName(LogType type) {
  switch (type) {
    case LogType::Error:
      return "Error";
    case LogType::Assert:
      return "Assert";
    case LogType::Warning:
      return "Warning";
    case LogType::Log:
      return "Log";
    case LogType::Exception:
      return "Exception";
  }
  return "Log";
}

void Debug::Log(std::string_view m) { Emit(LogType::Log, m); }
void Debug::LogWarning(std::string_view m) { Emit(LogType::Warning, m); }
void Debug::LogError(std::string_view m) { Emit(LogType::Error, m); }
void Debug::LogAssert(std::string_view m) { Emit(LogType::Assert, m); }
void Debug::LogException(const std::exception& e) { Emit(LogType::Exception, e.what()); }
void Debug::LogException(std::string_view m) { Emit(LogType::Exception, m); }
void Debug::LogMessage(LogType type, std::string_view m) { Emit(type, m); }

void Debug::Assert(bool condition, std::string_view message) {
  if (!condition) Emit(LogType::Assert, message);
}

bool Debug::isDebugBuild() { return State().debugBuild.load(); }
void Debug::SetDebugBuild(bool on) { State().debugBuild = on; }
void Debug::SetConsoleOutput(bool on) { State().console = on; }

void Debug::SetStackTraceProvider(std::function<std::string()> provider) {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().stackProvider = std::move(provider);
}

std::string Debug::CurrentStackTrace() {
  std::function<std::string()> provider;
  {
    std::lock_guard<std::mutex> lock(State().mutex);
    provider = State().stackProvider;
  }
  return provider ? provider() : DefaultStackTrace();
}

namespace {
int Add(LogCallback cb, bool gameThreadOnly) {
  std::lock_guard<std::mutex> lock(State().mutex);
  int t = State().nextToken++;
  State().subs.push_back(std::make_shared<Subscriber>(Subscriber{t, gameThreadOnly, std::move(cb)}));
  return t;
}

// Takes the subscribers `drop` chooses out of the list and waits until none runs elsewhere. Their
// callbacks are destroyed after the lock is let go (a capture's destructor may log).
template <class Drop>
void RemoveWhere(Drop drop) {
  LogState& s = State();
  std::vector<LogCallback> dead;
  {
    std::unique_lock<std::mutex> lock(s.mutex);
    std::vector<std::shared_ptr<Subscriber>> gone;
    std::erase_if(s.subs, [&](const std::shared_ptr<Subscriber>& sub) {
      if (!drop(*sub)) return false;
      sub->removed = true;
      gone.push_back(sub);
      return true;
    });
    for (auto& sub : gone) {
      WaitUntilIdle(lock, *sub);
      // A callback that removes itself is still running: its function must outlive the call.
      if (sub->running == 0) dead.push_back(std::move(sub->cb));
    }
  }
}
}  // namespace

int LogEvents::AddThreaded(LogCallback cb) { return Add(std::move(cb), false); }
int LogEvents::AddGameThread(LogCallback cb) { return Add(std::move(cb), true); }

void LogEvents::Remove(int token) {
  RemoveWhere([token](const Subscriber& s) { return s.token == token; });
}

RT_STATIC_RESET(Log, {
  RemoveWhere([](const Subscriber&) { return true; });
  LogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.stackProvider = nullptr;
  s.debugBuild = true;
});

}  // namespace rt
