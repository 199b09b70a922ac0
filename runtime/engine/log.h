#pragma once
// The engine log: Debug::Log* and the two subscriptions (any-thread and game-thread delivery).
#include <exception>
#include <functional>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace rt {

enum class LogType { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

// Text the engine gives a log kind ("Error", "Assert", "Warning", "Log", "Exception").
const char* LogTypeName(LogType type);

// condition (the message), stack trace text, kind.
using LogCallback = std::function<void(const std::string& condition, const std::string& stackTrace, LogType type)>;

class Debug {
 public:
  static void Log(std::string_view message);
  static void LogWarning(std::string_view message);
  static void LogError(std::string_view message);
  static void LogAssert(std::string_view message);
  static void LogException(const std::exception& e);
  static void LogException(std::string_view message);
  static void LogMessage(LogType type, std::string_view message);

  template <class... A>
  static void LogFormat(fmt::format_string<A...> f, A&&... a) {
    Log(fmt::format(f, std::forward<A>(a)...));
  }
  template <class... A>
  static void LogWarningFormat(fmt::format_string<A...> f, A&&... a) {
    LogWarning(fmt::format(f, std::forward<A>(a)...));
  }
  template <class... A>
  static void LogErrorFormat(fmt::format_string<A...> f, A&&... a) {
    LogError(fmt::format(f, std::forward<A>(a)...));
  }

  // Logs an assertion failure when the condition is false.
  static void Assert(bool condition, std::string_view message = "Assertion failed");

  // Development build flag (settable for tests).
  static bool isDebugBuild();
  static void SetDebugBuild(bool on);

  // Echo of log entries to stderr (on by default; tests may turn it off).
  static void SetConsoleOutput(bool on);

  // The call stack as text, attached to Error, Assert and Exception entries. Settable for tests.
  static void SetStackTraceProvider(std::function<std::string()> provider);
  static std::string CurrentStackTrace();
};

// Subscriptions. Returns a token for removal.
class LogEvents {
 public:
  // Called on the thread that logged, for every entry of every thread.
  static int AddThreaded(LogCallback cb);
  // Called on the game thread, for the entries logged on the game thread.
  static int AddGameThread(LogCallback cb);
  // Once Remove returns, the callback runs no more and no other thread is still inside it (a call
  // in progress is waited for), so the caller may free what it uses. From inside the callback
  // itself it does not wait for that call.
  static void Remove(int token);
};

}  // namespace rt
