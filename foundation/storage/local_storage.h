#pragma once
// Size-limited file stores under <persistent data>/Cache: each store knows its folder and limits,
// reads and deletes its files and trims itself when it has grown past a limit. File names come
// from scripts and servers: only plain names (see storage_path.h) are taken.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/core/singleton.h"
#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"

class LocalStorageBase {
 public:
  virtual ~LocalStorageBase() = default;

  // Per-instance limits; 0 means the store's own limit applies.
  int _MAX_FILE_COUNT_ = 0;
  int _MAX_FILE_SIZE_ = 0;  // MiB

  // Trims the folder: when over the count limit, or over the size limit, every second file of the
  // listing (the first, third, ...) is deleted.
  virtual void Check();
  // The store's folder name; the base throws std::logic_error("pleaer override this to your own dir").
  virtual std::string GetRoot();
  virtual int GetMaxTotalFileSize() { return 0; }   // MiB; 0 = no limit
  virtual int GetMaxTotalFileCount() { return 0; }  // 0 = no limit

  void SetMaxFileCount(int c) { _MAX_FILE_COUNT_ = c; }
  void SetMaxFileSize(int size) { _MAX_FILE_SIZE_ = size; }

  // <cache root>/<GetRoot()>, created when missing (a failure throws std::runtime_error).
  std::string GetRootDirectory();
  // The file's path when it exists; nothing otherwise (and for a refused name).
  std::optional<std::string> GetLocalPathIfExist(const std::string& file_name);
  // For an existing file, its asynchronous read through the web layer ("file://" + its path),
  // already started: the request's body is the file's bytes once it is done. Null when missing.
  std::shared_ptr<rt::WebRequest> LoadFromDisk(const std::string& file_name);
  // Whole text (UTF-8; a byte-order mark is honoured); nothing when missing. A read failure throws.
  std::optional<std::string> LoadTextFromDisk(const std::string& file_name);
  std::optional<std::vector<uint8_t>> LoadBytesFromDisk(const std::string& file_name);
  // An open read stream (closed by its owner); null when missing.
  std::unique_ptr<std::istream> LoadFileStreamFromDisk(const std::string& file_name);
  // Deletes every file directly in the folder whose name matches file_pre_name + pattern (* and ?
  // wildcards); false when the pattern is refused or a deletion fails (earlier ones stay done).
  virtual bool DeleteFiles(const std::string& file_pre_name, const std::string& pattern);
  // Deletes the folder with everything in it.
  bool DeleteAll();

  // The 32-bit size limit in bytes: MiB x 1048576, wrapping as 32-bit arithmetic does.
  static int32_t SizeLimitBytes(int mib);

 protected:
  // The folder path of a plain file name inside this store; nothing (and an error line) otherwise.
  std::optional<std::string> FilePath(const std::string& file_name);
};

// The one process-wide instance of T, made on first use; Create() makes a new one each time.
template <class T>
class LocalStorage : public LocalStorageBase {
 public:
  static T* ins() { return Singleton<T>::ins().get(); }
  static T* GetInstance() { return ins(); }
  static std::shared_ptr<T> Create() { return std::make_shared<T>(); }
};

class LocalStorageMap : public LocalStorage<LocalStorageMap> {
 public:
  std::string GetRoot() override { return "Map"; }
  int GetMaxTotalFileCount() override;
};

// The player's own maps and the editor's auto-save: uuid + "_" + id + ".json" (two pieces),
// uuid + "_" + id + "_1.json" (three), uuid + "_auto_save_tmp.json".
class LocalStorageMapTmp : public LocalStorage<LocalStorageMapTmp> {
 public:
  std::string GetRoot() override { return "MapTmp"; }
  int GetMaxTotalFileCount() override;
  int GetMaxTotalFileSize() override;
  // Never deletes the player's maps: over a limit it only logs a warning.
  void Check() override;

  // Files of this account (name without extension equal to the uuid or starting with uuid + "_").
  int GetExistFileCount();
  int GetExistUGCFileCount();
  // Second pieces of the account's names of exactly two pieces; a name of one piece is deleted.
  std::vector<std::string> GetExistAllFileWithoutExt();
  std::vector<std::string> GetExistAllUGCFileWithoutExt();

 private:
  std::vector<std::string> AccountNames();
  std::vector<std::string> Pieces(int count);
};

class LocalStorageMapCaptureImage : public LocalStorage<LocalStorageMapCaptureImage> {
 public:
  std::string GetRoot() override { return "MapCapture"; }
  int GetMaxTotalFileCount() override;
  bool DeleteFiles(const std::string& file_pre_name, const std::string& pattern) override {
    return LocalStorageBase::DeleteFiles(file_pre_name, pattern);
  }
  // The pictures of the player's local maps.
  bool DeleteAllMapTmp() { return DeleteFiles("tmp", "*.jpg"); }
};

class LocalStorageImage : public LocalStorage<LocalStorageImage> {
 public:
  std::string GetRoot() override { return "Image"; }
  int GetMaxTotalFileSize() override { return 100; }
};

// Stores the scripts make by name: folder "Custom_" + name; the shared default is "CustomDefault".
class LocalStorageCustom : public LocalStorage<LocalStorageCustom> {
 public:
  static constexpr const char* LuaPreName = "Custom_";
  std::string GetRoot() override { return RootName; }
  int GetMaxTotalFileSize() override { return 100; }
  const std::string& rootName() const { return RootName; }

  // A new store (not registered); null (with an error line) for a name that is not plain.
  static std::shared_ptr<LocalStorageCustom> Create(const std::string& root);
  // The registered store of the name, made and registered on first use; null for a refused name.
  static std::shared_ptr<LocalStorageCustom> GetLocalStorage(const std::string& root_name);
  // Registers one store for every "Custom_*" folder directly under the cache root.
  static void CreateWithExistDirs();
  // Deletes every "Custom_*" folder with its contents and empties the registry.
  static void DeleteAll1();
  static void CheckAll() {}
  // Bytes of the files directly in the cache root (not in the store folders).
  static int64_t GetTotalSize();
  static std::vector<std::string> RegisteredNames();

 private:
  std::string RootName = "CustomDefault";
};

class LocalStorageMgr {
 public:
  // <persistent data>/Cache, created when missing (a failure is ignored).
  static std::string GetCacheRootDirectory();
  // Trims the map, image and map-capture stores, in this order.
  static void CheckAll();
  static bool DeleteCacheRootDirectory();
};

// Scene marker with no behaviour.
class CheckLocalStorage : public rt::ScriptBehaviour {};
