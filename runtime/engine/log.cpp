#include "runtime/engine/log.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <atomic>
#include <cstdio>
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
};

struct LogState {
  std::mutex mutex;
  std::vector<Subscriber> subs;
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
  std::vector<LogCallback> threaded, game;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    bool onGame = IsGameThread();
    for (auto& sub : s.subs) {
      if (!sub.gameThreadOnly) threaded.push_back(sub.cb);
      else if (onGame) game.push_back(sub.cb);
    }
  }
  for (auto& cb : threaded) cb(p.message, p.stack, p.type);
  for (auto& cb : game) cb(p.message, p.stack, p.type);
}

void Emit(LogType type, std::string_view message) {
  Pending p{std::string(message), {}, type};
  if (type == LogType::Error || type == LogType::Assert || type == LogType::Exception) {
    p.stack = Debug::CurrentStackTrace();
  }
  if (t_delivering) {
    if (t_pending.size() < kMaxNested) t_pending.push_back(std::move(p));
    return;
  }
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
    case LogType::Error: return "Error";
    case LogType::Assert: return "Assert";
    case LogType::Warning: return "Warning";
    case LogType::Log: return "Log";
    case LogType::Exception: return "Exception";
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

int LogEvents::AddThreaded(LogCallback cb) {
  std::lock_guard<std::mutex> lock(State().mutex);
  int t = State().nextToken++;
  State().subs.push_back({t, false, std::move(cb)});
  return t;
}

int LogEvents::AddGameThread(LogCallback cb) {
  std::lock_guard<std::mutex> lock(State().mutex);
  int t = State().nextToken++;
  State().subs.push_back({t, true, std::move(cb)});
  return t;
}

void LogEvents::Remove(int token) {
  std::lock_guard<std::mutex> lock(State().mutex);
  auto& subs = State().subs;
  std::erase_if(subs, [token](const Subscriber& s) { return s.token == token; });
}

RT_STATIC_RESET(Log, {
  LogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.subs.clear();
  s.stackProvider = nullptr;
  s.debugBuild = true;
});

}  // namespace rt
