#pragma once
// Key-value preferences kept in memory and written to one file by Save().
// Loaded lazily on first access; a missing file is a first run, a damaged one is logged once and
// treated as empty. All calls are thread-safe.
#include <string>
#include <string_view>

namespace rt {

class PlayerPrefs {
 public:
  static void SetInt(std::string_view key, int value);
  // A key stored with another type reads as the default.
  static int GetInt(std::string_view key, int defaultValue = 0);
  static void SetFloat(std::string_view key, float value);
  static float GetFloat(std::string_view key, float defaultValue = 0.0f);
  static void SetString(std::string_view key, std::string_view value);
  static std::string GetString(std::string_view key, std::string_view defaultValue = "");

  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();

  // Writes the whole store atomically (unique temp file, fsync, rename), so processes sharing the file
  // each leave a whole file. False (and an error logged, the old file kept) on failure.
  static bool Save();

  // File used for loading and saving; empty restores the default
  // (Application::persistentDataPath() + "/prefs.dat"). A change of path drops the in-memory
  // state so the next access reads the new file.
  static void SetFilePath(std::string path);
  static std::string filePath();

  // Simulates a restart: drops the in-memory state (keeping the path) so the next access reloads.
  static void ReloadForTests();
};

}  // namespace rt
