#pragma once
// Static front end of the fixed-slot file: one file per namespace under
// <persistent data>/LocalCache/Chunk, one slot written per call. Game thread only; calls must not
// overlap (one stream and one slot record are shared by all namespaces).
#include <cstdint>
#include <memory>
#include <string>

class FixedByteFile;
class FixedByteFileStream;

class PlayerLocalKV {
 public:
  static constexpr int64_t DISK_SIZE_THRESHOLD = 104857600;  // free bytes a write needs

  // <persistent data>/LocalCache/Chunk, created when missing.
  static std::string GetRoot();

  static void SetBool(const std::string& ns, int ns_pos, bool value);
  static void SetInt(const std::string& ns, int ns_pos, int32_t value);
  static void SetFloat(const std::string& ns, int ns_pos, float value);
  static void SetString(const std::string& ns, int ns_pos, const std::string& value);

  // false, 0, 0.0 or "" when the slot, file or value cannot be read or holds another type.
  static bool GetBool(const std::string& ns, int ns_pos);
  static int32_t GetInt(const std::string& ns, int ns_pos);
  static float GetFloat(const std::string& ns, int ns_pos);
  static std::string GetString(const std::string& ns, int ns_pos);

  static void Delete(const std::string& ns);
  static void DeleteAll();
  // Drops the shared stream and record: later writes are skipped and reads give the defaults.
  static void Clear();

  static bool CheckDiskSpace();
  // Free space of the chunk folder's file system in MiB (0 when it cannot be read).
  static int64_t GetFreeDiskSpace();

  // The file path of the last write.
  static const std::string& ns_path();

 private:
  template <class T>
  static void Set(const std::string& ns, int ns_pos, const T& value);
  template <class R, class F>
  static R Get(const std::string& ns, int ns_pos, R fallback, F read);
};
