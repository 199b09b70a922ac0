#pragma once
// Named loggers of the service framework, and the path helper of its data files.
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "runtime/engine/log.h"

namespace Kestrel::Framework {

enum class LogType { DISABLE = 0, CONSOLE = 1, FILE = 2, MIXED = 3 };
enum class LogLevel { EXCEPTION = 0, ERROR = 1, WARNING = 2, VERBOSE = 3 };

class PathUtility {
 public:
  // The persistent data folder followed by "/".
  static std::string DataFolder();
  static std::string ComposeDataPath(std::string_view fileRelativePath);
};

class Logger {
 public:
  Logger(std::string name, Framework::LogType type, Framework::LogLevel level, bool enabled);
  virtual ~Logger() = default;
  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;

  virtual void _Init() {}
  // Appends the waiting lines, after a line of 64 "=", to DataFolder + name + ".log" when the
  // logger writes files; nothing is written without waiting lines.
  virtual void _Dispose();
  bool _IsFileEnabled() const;

  std::string name;
  Framework::LogType type;
  Framework::LogLevel level;
  bool enabled;
  std::vector<std::string> fileMessages;
};

namespace detail {
// "Kestrel.Service.ByteStorage" for Kestrel::Service::ByteStorage::IByteStorage.
std::string NamespaceOf(const std::type_info& type);
[[noreturn]] void ThrowSecondLogger();
}  // namespace detail

// One logger per service type at a time. The instance is cleared when its logger goes, so a later
// container (a scene loaded again) can install the same service once more.
template <class T>
class LoggerT : public Logger {
 public:
  LoggerT(Framework::LogType type, Framework::LogLevel level, bool enabled)
      : Logger(detail::NamespaceOf(typeid(T)), type, level, enabled) {
    if (instance) detail::ThrowSecondLogger();
    instance = this;
  }
  ~LoggerT() override {
    if (instance == this) instance = nullptr;
  }
  static inline LoggerT* instance = nullptr;
};

// The framework's logger of the engine log; made on first use with the live container's settings.
class GlobalLogger : public Logger {
 public:
  GlobalLogger(Framework::LogType type, Framework::LogLevel level);
  ~GlobalLogger() override;

  static GlobalLogger* _GetInstance();
  void _Init() override;
  void _Dispose() override;
  // Receives every game-thread log entry while initialised; keeps nothing.
  void _OnLogMessageReceived(const std::string& condition, const std::string& stackTrace, rt::LogType logType);
  bool subscribed() const { return token_ != 0; }

 private:
  int token_ = 0;
};

}  // namespace Kestrel::Framework
