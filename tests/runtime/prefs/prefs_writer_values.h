#pragma once
// What one writer of the shared-file test saves, and the check that a file holds one writer's save.
#include <string>

#include <fmt/format.h>

#include "runtime/prefs/prefs_file.h"

namespace prefswriter {

// Large enough that a save is many write() calls, so two interleaved writers would show.
constexpr int kKeys = 64;
constexpr int kPadding = 200;

inline std::string KeyName(int k) { return fmt::format("key{:02}", k); }

inline std::string ValueFor(int writer, int round, int key) {
  return fmt::format("w{}r{}k{}:", writer, round, key) + std::string(kPadding, char('a' + writer % 26));
}

// True when `prefs` is exactly what writer w saved in round r, for some w and r.
inline bool HoldsOneSave(const rt::PrefsMap& prefs, std::string* why) {
  auto w = prefs.find("writer");
  auto r = prefs.find("round");
  if (w == prefs.end() || r == prefs.end() || !std::holds_alternative<int32_t>(w->second) ||
      !std::holds_alternative<int32_t>(r->second)) {
    *why = "no writer or round";
    return false;
  }
  const int writer = std::get<int32_t>(w->second), round = std::get<int32_t>(r->second);
  if (prefs.size() != size_t(kKeys) + 2) {
    *why = fmt::format("{} entries, not {}", prefs.size(), kKeys + 2);
    return false;
  }
  for (int k = 0; k < kKeys; ++k) {
    auto it = prefs.find(KeyName(k));
    if (it == prefs.end() || it->second != rt::PrefValue(ValueFor(writer, round, k))) {
      *why = fmt::format("{} is not writer {}'s value of round {}", KeyName(k), writer, round);
      return false;
    }
  }
  return true;
}

}  // namespace prefswriter
