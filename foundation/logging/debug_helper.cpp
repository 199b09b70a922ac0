/*
 * Mirrors engine log entries into a file through a bounded queue. Init rotates the files, copies
 * the filter settings into the queue and subscribes a callback that may run on any thread; Push
 * filters and stores entries, and each physics step lets Refresh write one line. The queue's mutex
 * guards all that the two sides share, and it is never held during file writing.
 */
#include "foundation/logging/debug_helper.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <fmt/format.h>

#include "runtime/engine/application.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/time.h"

namespace fs = std::filesystem;

// A friend of the class, needed because the flag is private and the reset code is not a member.
struct DebugHelperReset {
  static void Reset() { DebugHelper::m_isInited = false; }
};
RT_STATIC_RESET(DebugHelper, { DebugHelperReset::Reset(); });

namespace {

std::tm LocalTime(int64_t utcMicros) {
  std::time_t secs = std::time_t(utcMicros / 1'000'000);
  std::tm tm{};
  localtime_r(&secs, &tm);
  return tm;
}

LogLevel LevelOf(const std::map<rt::LogType, LogLevel>& levels, rt::LogType type) {
  auto it = levels.find(type);
  // A type without an entry counts as LOG, the lowest level, so it passes only when the threshold
  // is LOG too.
  return it == levels.end() ? LogLevel::LOG : it->second;
}

}  // namespace

std::string DebugHelper::FormatLine(const LogItem& item) {
  std::tm tm = LocalTime(item.time);
  int64_t micros = item.time % 1'000'000;
  if (micros < 0) micros += 1'000'000;
  // Hundredths of a second, cut off and not rounded: 129,999 microseconds show as 12.
  std::string time = fmt::format("{:02}:{:02}:{:02}.{:02}", tm.tm_hour, tm.tm_min, tm.tm_sec, int(micros / 10'000));
  const bool error = item.logType == rt::LogType::Error || item.logType == rt::LogType::Assert ||
                     item.logType == rt::LogType::Exception;
  if (error)
    return fmt::format("{}-[{}]{}==>{}", time, rt::LogTypeName(item.logType), item.messageString, item.stackTrace);
  return fmt::format("{}-[{}]{}", time, rt::LogTypeName(item.logType), item.messageString);
}

void DebugHelper::Init() {
  if (m_isInited) return;
  rt::Object::KeepAcrossScenes(gameObject());
  // Set before the file work, so a failed start is not tried again by a later Init.
  m_isInited = true;
  logTypeLevelDict = {{rt::LogType::Log, LogLevel::LOG},
                      {rt::LogType::Warning, LogLevel::WARNING},
                      {rt::LogType::Assert, LogLevel::ERROR},
                      {rt::LogType::Error, LogLevel::ERROR},
                      {rt::LogType::Exception, LogLevel::ERROR}};
  const int64_t now = rt::Time::clock().UtcMicros();
  logFolder = rt::Application::persistentDataPath();
  path = logFolder + "/log.txt";
  const std::string oldPath = logFolder + "/log_old.txt";
  try {
    std::error_code ec;
    fs::create_directories(logFolder, ec);
    // Only one earlier log is kept: the old copy goes first, then the last log takes its name.
    if (fs::exists(oldPath)) fs::remove(oldPath);
    if (fs::exists(path)) fs::rename(path, oldPath);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot create " + path);
    std::tm tm = LocalTime(now);
    out << fmt::format("[{}] - {:04}/{:02}/{:02} {:02}:{:02}:{:02}", rt::Application::identifier(), tm.tm_year + 1900,
                       tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec)
        << '\n';
    if (!out) throw std::runtime_error("cannot write " + path);
  } catch (const std::exception& e) {
    // The scripts' log switch calls this; a disk problem must not reach it.
    rt::Debug::LogError(std::string("DebugHelper: log file not started: ") + e.what());
    return;
  }
  rt::Debug::Log("日志文件已创建：" + path);
  {
    // The queue gets its own copies because Push may run on another thread; changing the public
    // fields later does not alter the filter.
    std::lock_guard<std::mutex> lock(m_vLogs->mutex);
    m_vLogs->level = SaveLogLevel;
    m_vLogs->levels = logTypeLevelDict;
  }
  // The callback does not keep the queue alive, but lock() holds it for the length of one push.
  std::weak_ptr<Queue> weak = m_vLogs;
  token_ = rt::LogEvents::AddThreaded([weak](const std::string& c, const std::string& s, rt::LogType t) {
    if (auto q = weak.lock()) Push(*q, c, s, t);
  });
  started_ = true;
  rt::Debug::Log("日志系统已启动");
}

// The flag is shared by all instances, so a call that finds it set destroys this component's own
// game object.
void DebugHelper::SetState() {
  if (!m_isInited) {
    Init();
    return;
  }
  rt::Debug::Log("existed logfile object，break");
  rt::Object::Destroy(gameObject());
}

void DebugHelper::Push(Queue& q, const std::string& condition, const std::string& stackTrace, rt::LogType type) {
  std::lock_guard<std::mutex> lock(q.mutex);
  // With the threshold at WARNING (1), a Log entry (0) is left out and an Error (2) is kept.
  if (int(LevelOf(q.levels, type)) < int(q.level)) return;
  LogItem item{condition, stackTrace, type, rt::Time::clock().UtcMicros(), q.nextSeq++};
  q.items.push_back(std::move(item));
  // A failing disk must not grow memory without end: drop the oldest.
  while (q.items.size() > q.max) {
    q.items.pop_front();
    ++q.dropped;
  }
}

void DebugHelper::OnLogMessageThread(const std::string& condition, const std::string& stackTrace, rt::LogType type) {
  Push(*m_vLogs, condition, stackTrace, type);
}

size_t DebugHelper::queued() const {
  std::lock_guard<std::mutex> lock(m_vLogs->mutex);
  return m_vLogs->items.size();
}

void DebugHelper::SetMaxQueued(size_t n) {
  std::lock_guard<std::mutex> lock(m_vLogs->mutex);
  // At least one, since a bound of 0 would drop each entry as soon as it was pushed. A lower bound
  // trims the queue at the next push.
  m_vLogs->max = n < 1 ? 1 : n;
}

// Copies the head, writes it, and removes it only after the write succeeded. A pending drop count
// goes first and uses up the whole call, so the head waits for the next one.
void DebugHelper::Refresh(float) {
  LogItem item;
  uint64_t dropped = 0;
  {
    std::lock_guard<std::mutex> lock(m_vLogs->mutex);
    if (m_vLogs->items.empty() && m_vLogs->dropped == 0) return;
    dropped = m_vLogs->dropped;
    if (dropped == 0) item = m_vLogs->items.front();
  }
  // The file is written outside the lock: a write error is logged, and logging queues an entry.
  std::string line = dropped > 0 ? FormatLine({fmt::format("DebugHelper: {} log entries dropped", dropped), "",
                                               rt::LogType::Warning, rt::Time::clock().UtcMicros(), 0})
                                 : FormatLine(item);
  std::ofstream out(path, std::ios::binary | std::ios::app);
  if (out) out << line << '\n';
  if (!out) {
    rt::Debug::LogError("DebugHelper: cannot write " + path);
    return;  // the entry stays at the head for the next step
  }
  out.close();
  std::lock_guard<std::mutex> lock(m_vLogs->mutex);
  if (dropped > 0) {
    // Subtracts instead of zeroing, because more entries may be dropped during the write: with 5
    // reported and 2 new, 2 remain for the next report.
    m_vLogs->dropped -= dropped;
    return;
  }
  // An overflow during the write may already have removed this entry; without the seq check, the
  // pop would then lose one not yet written.
  if (!m_vLogs->items.empty() && m_vLogs->items.front().seq == item.seq) m_vLogs->items.pop_front();
}

void DebugHelper::FixedUpdate() {
  if (started_) Refresh(rt::Time::fixedDeltaTime());
}

void DebugHelper::OnDestroy() {
  if (token_ >= 0) rt::LogEvents::Remove(token_);
  token_ = -1;
  started_ = false;
}
