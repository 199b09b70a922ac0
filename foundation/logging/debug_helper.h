#pragma once
// The log mirror: copies every engine log entry, from any thread, into "/log.txt" in the
// persistent data folder, one entry per physics step, keeping the previous file as "/log_old.txt".
// The mirror writes what the engine logs; code must never log keys, tokens, passwords or device ids.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "foundation/core/singleton.h"
#include "runtime/engine/log.h"

enum class LogLevel { LOG = 0, WARNING = 1, ERROR = 2 };

struct LogItem {
  std::string messageString;
  std::string stackTrace;
  rt::LogType logType = rt::LogType::Log;
  int64_t time = 0;  // wall clock, microseconds since 1970 UTC (shown in local time)
  uint64_t seq = 0;  // position in the queue's history, so a write removes exactly what it wrote
};

class DebugHelper : public SingletonBehavior<DebugHelper> {
 public:
  // Entries that may wait; beyond it the oldest are dropped and one line reports how many.
  static constexpr size_t kMaxQueuedEntries = 4096;

  LogLevel SaveLogLevel = LogLevel::LOG;
  std::string logFolder;
  std::string path;
  std::map<rt::LogType, LogLevel> logTypeLevelDict;

  // Starts the mirror once; file errors are logged, not thrown.
  void Init();
  void SetState();
  void OnLogMessageThread(const std::string& condition, const std::string& stackTrace, rt::LogType type);
  void OnLogMessage(const std::string& condition, const std::string& stackTrace, rt::LogType type) {
    OnLogMessageThread(condition, stackTrace, type);
  }
  // Writes the oldest waiting entry.
  void Refresh(float dt);
  static bool isInited() { return m_isInited; }
  size_t queued() const;
  // Sets the bound (tests use small ones).
  void SetMaxQueued(size_t n);

  void FixedUpdate() override;
  void OnDestroy() override;

  // The line written for an entry (the time shown as local "HH:mm:ss.ff").
  static std::string FormatLine(const LogItem& item);

 private:
  // Shared with the log callback, which may still run on another thread after this component is gone.
  struct Queue {
    mutable std::mutex mutex;
    std::deque<LogItem> items;
    size_t max = kMaxQueuedEntries;
    uint64_t nextSeq = 0;
    uint64_t dropped = 0;
    LogLevel level = LogLevel::LOG;
    std::map<rt::LogType, LogLevel> levels;
  };
  static void Push(Queue& q, const std::string& condition, const std::string& stackTrace, rt::LogType type);

  std::shared_ptr<Queue> m_vLogs = std::make_shared<Queue>();
  int token_ = -1;
  bool started_ = false;
  static inline bool m_isInited = false;
  friend struct DebugHelperReset;
};
