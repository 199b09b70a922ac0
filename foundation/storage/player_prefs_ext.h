#pragma once
// The engine's preference store with every key prefixed by the signed-in account's id
// (StaticData::uuid + "__" + key), so accounts on one device keep separate values.
#include <string>

class PlayerPrefsExt {
 public:
  static std::string KeyOf(const std::string& key);
  static void SetString(const std::string& key, const std::string& value);
  static void SetInt(const std::string& key, int value);
  static void SetBool(const std::string& key, bool value);  // stored as 1 or 0
  static void SetFloat(const std::string& key, float value);
  static std::string GetString(const std::string& key);
  static int GetInt(const std::string& key);
  static bool GetBool(const std::string& key);  // true only for a stored 1
  // The second argument is not used.
  static float GetFloat(const std::string& key, float value = 0);
  static bool HasKey(const std::string& key);
  // Deletes the prefixed key and saves the store at once.
  static void DeleteKey(const std::string& key);
  static void Save();
  // Every preference of the store: all accounts and the unprefixed settings.
  static void DeleteAll();
};
