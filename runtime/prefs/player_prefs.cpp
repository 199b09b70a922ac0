/*
 * Serves typed reads and writes from one process-wide map, filled from disk on first use. The
 * calls that touch values build an Access, which takes the store lock, loads the file if that has
 * not been tried yet, and reports a load error after unlocking. Changes stay in memory until
 * Save() encodes a snapshot under the lock and writes it once the lock is released. A new path, a
 * reload or a statics reset empties the map without saving, so unsaved changes are lost.
 */
#include "runtime/prefs/player_prefs.h"

#include <mutex>
#include <optional>

#include <fmt/format.h>

#include "runtime/engine/application.h"
#include "runtime/engine/file_io.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/prefs/prefs_file.h"

namespace rt {
namespace {

// Far above any real preference file; refuses to read a runaway file into memory.
constexpr size_t kMaxFileSize = 64 << 20;

struct State {
  std::mutex mutex;
  // Keeps this process's saves in order, so the last Save() call leaves the last snapshot.
  std::mutex saveMutex;
  PrefsMap values;
  // True once a load has been attempted, even if it failed.
  bool loaded = false;
  std::string customPath;
};

// Built on the first call, so the store can be used during static initialization of other files.
State& S() {
  static State s;
  return s;
}

// Reads customPath, so the caller must hold the store mutex.
std::string ResolvePath(const State& s) {
  return s.customPath.empty() ? Application::persistentDataPath() + "/prefs.dat" : s.customPath;
}

// Reads the file into `out`. Returns an error text, or nothing for success and for a missing file.
std::optional<std::string> LoadFile(const std::string& path, PrefsMap& out) {
  out.clear();
  std::vector<uint8_t> bytes;
  std::string why;
  bool missing = false;
  if (!ReadWholeFile(path, kMaxFileSize, bytes, &why, &missing)) {
    if (missing) return std::nullopt;
    return why;
  }
  if (!PrefsFile::Decode(bytes.data(), bytes.size(), out, &why)) return why;
  return std::nullopt;
}

// Holds the store lock with the store loaded. Errors are logged after unlocking so a log
// subscriber may call back into PlayerPrefs.
class Access {
 public:
  Access() : lock_(S().mutex) {
    State& s = S();
    if (!s.loaded) {
      // Set before reading so a damaged file is tried and logged once, not on every access.
      s.loaded = true;
      std::string path = ResolvePath(s);
      if (auto err = LoadFile(path, s.values)) {
        s.values.clear();
        error_ = fmt::format("PlayerPrefs: ignoring unreadable file {}: {}", path, *err);
      }
    }
  }
  ~Access() {
    // Unlocks by hand because lock_ would otherwise be released only after this body, with the log
    // call still inside the lock.
    lock_.unlock();
    if (!error_.empty()) Debug::LogError(error_);
  }
  Access(const Access&) = delete;
  Access& operator=(const Access&) = delete;
  // Use the reference only while this Access lives; the lock goes with it.
  PrefsMap& values() { return S().values; }

 private:
  std::string error_;
  std::unique_lock<std::mutex> lock_;
};

// Replacing a value may also change its type: SetInt followed by SetString on one key leaves a
// string.
void Put(std::string_view key, PrefValue value) {
  Access a;
  auto it = a.values().find(key);
  if (it != a.values().end())
    it->second = std::move(value);
  else
    a.values().emplace(std::string(key), std::move(value));
}

// The result is copied out while the lock is still held, so later writes cannot affect it.
template <class T, class D>
T Get(std::string_view key, D&& defaultValue) {
  Access a;
  auto it = a.values().find(key);
  if (it != a.values().end()) {
    if (auto* v = std::get_if<T>(&it->second)) return *v;
  }
  return T(std::forward<D>(defaultValue));
}

[[maybe_unused]] const bool kRegistered = [] {
  Statics::Register(
      "PlayerPrefs",
      [] {
        State& s = S();
        std::lock_guard<std::mutex> lock(s.mutex);
        s.values.clear();
        s.loaded = false;
        s.customPath.clear();
      },
      -10);
  return true;
}();

}  // namespace

void PlayerPrefs::SetInt(std::string_view key, int value) { Put(key, static_cast<int32_t>(value)); }
int PlayerPrefs::GetInt(std::string_view key, int defaultValue) { return Get<int32_t>(key, defaultValue); }
void PlayerPrefs::SetFloat(std::string_view key, float value) { Put(key, value); }
float PlayerPrefs::GetFloat(std::string_view key, float defaultValue) { return Get<float>(key, defaultValue); }
void PlayerPrefs::SetString(std::string_view key, std::string_view value) { Put(key, std::string(value)); }
std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
  return Get<std::string>(key, defaultValue);
}

bool PlayerPrefs::HasKey(std::string_view key) {
  Access a;
  return a.values().find(key) != a.values().end();
}

void PlayerPrefs::DeleteKey(std::string_view key) {
  Access a;
  auto it = a.values().find(key);
  if (it != a.values().end()) a.values().erase(it);
}

// Access loads the file first and marks it loaded, so the old values do not reappear on the next
// read. The file itself keeps them until Save().
void PlayerPrefs::DeleteAll() {
  Access a;
  a.values().clear();
}

bool PlayerPrefs::Save() {
  State& s = S();
  // Taken before the store mutex and held through the write, while the store mutex covers only the
  // encoding, so readers and writers of values do not wait for the disk.
  std::lock_guard<std::mutex> saveLock(s.saveMutex);
  std::vector<uint8_t> bytes;
  std::string path;
  {
    // Loads first: saving an unloaded store would overwrite the file with nothing.
    Access a;
    bytes = PrefsFile::Encode(a.values());
    path = ResolvePath(s);
  }
  std::string why;
  if (!WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), &why)) {
    Debug::LogError(fmt::format("PlayerPrefs: cannot save {}: {}", path, why));
    return false;
  }
  return true;
}

void PlayerPrefs::SetFilePath(std::string path) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Setting the same path again keeps unsaved changes.
  if (path == s.customPath) return;
  s.customPath = std::move(path);
  s.values.clear();
  s.loaded = false;
}

std::string PlayerPrefs::filePath() {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  return ResolvePath(s);
}

void PlayerPrefs::ReloadForTests() {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.values.clear();
  s.loaded = false;
}

}  // namespace rt
