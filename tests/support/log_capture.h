#pragma once
// Every log entry, from any thread, while the object lives: for tests that check what was logged.
#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/engine/log.h"

namespace testsupport {

class LogCapture {
 public:
  struct Line {
    rt::LogType type;
    std::string text;
  };

  LogCapture() {
    token_ = rt::LogEvents::AddThreaded([this](const std::string& text, const std::string&, rt::LogType type) {
      std::lock_guard lock(mutex_);
      lines_.push_back({type, text});
    });
  }
  ~LogCapture() { rt::LogEvents::Remove(token_); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<Line> Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  // The texts of one kind, in order.
  std::vector<std::string> Texts(rt::LogType type) const {
    return Select([type](const Line& l) { return l.type == type; });
  }
  // The texts of every kind, in order.
  std::vector<std::string> All() const {
    return Select([](const Line&) { return true; });
  }
  // Errors and exceptions, in order.
  std::vector<std::string> Errors() const {
    return Select([](const Line& l) { return l.type == rt::LogType::Error || l.type == rt::LogType::Exception; });
  }
  int ErrorCount() const { return int(Errors().size()); }
  int Count(rt::LogType type, std::string_view part = {}) const {
    return int(Select([&](const Line& l) { return l.type == type && l.text.find(part) != std::string::npos; }).size());
  }
  // An entry of any kind that reads exactly `text`.
  bool Has(std::string_view text) const {
    std::lock_guard lock(mutex_);
    return std::any_of(lines_.begin(), lines_.end(), [&](const Line& l) { return l.text == text; });
  }
  // An entry of that kind that reads exactly `text`.
  bool Has(std::string_view text, rt::LogType type) const {
    std::lock_guard lock(mutex_);
    return std::any_of(lines_.begin(), lines_.end(), [&](const Line& l) { return l.type == type && l.text == text; });
  }
  // An entry of any kind holding `part`.
  bool Contains(std::string_view part) const {
    std::lock_guard lock(mutex_);
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const Line& l) { return l.text.find(part) != std::string::npos; });
  }
  std::string Last() const {
    std::lock_guard lock(mutex_);
    return lines_.empty() ? std::string() : lines_.back().text;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
  }

 private:
  template <class Pred>
  std::vector<std::string> Select(Pred pred) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const Line& l : lines_)
      if (pred(l)) out.push_back(l.text);
    return out;
  }

  mutable std::mutex mutex_;
  std::vector<Line> lines_;
  int token_ = 0;
};

}  // namespace testsupport
