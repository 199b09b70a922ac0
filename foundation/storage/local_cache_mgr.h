#pragma once
// Small static stores of text under the persistent data folder:
//   LocalCacheMgr        <data>/LocalCache/<name space>/<key><ext>  (deleted when the account changes)
//   LocalDynamicDataMgr  <data>/LocalDynamicData/<key><ext>         (downloaded JSON by key)
// Name spaces and keys come from scripts: plain names only (storage_path.h). The roots are fixed.
// Whole files are replaced atomically. Game thread only.
#include <string>

#include "foundation/core/callbacks.h"

class LocalCacheMgr {
 public:
  // Creates <data>/LocalCache when missing.
  static void Awake();
  // <data>/LocalCache.
  static std::string GetRoot();
  // Creates root/ns when missing; false when it cannot be made or the name is refused.
  static bool CheckNameSpace(const std::string& ns);
  static bool SetString(const std::string& name_space, const std::string& name_space_sub, const std::string& content);
  // "" when the name space cannot be made, the file is missing or cannot be read.
  static std::string GetString(const std::string& name_space, const std::string& name_space_sub);
  // Deletes the whole root (the fixed-slot files in "Chunk" too); the argument is not used.
  static bool SwitchAccount(const std::string& new_uuid);
  static void DeleteRootDirectory();

  // The extension of every entry (scripts may change it; it must keep names plain).
  static inline std::string ext = ".txt";
};

class LocalDynamicDataMgr {
 public:
  static void Awake();
  static std::string GetRoot();
  static std::string GetDataFromLocal(const std::string& key);
  static void saveLocalData(const std::string& key, const std::string& data);
  static void DeleteLocalData(const std::string& key);
  // Downloads url through the HTTP task manager, saves a non-empty result under key and answers cb
  // with it. An empty key or url answers "" at once.
  static void RequestFromUrl(const std::string& key, const std::string& url, VoidFuncString cb);
  // The local text when there is one, else RequestFromUrl (an empty key answers "").
  static void GetDataFromLocalOrUrl(const std::string& key, const std::string* url, VoidFuncString cb);

  // Starts a parallel download through the HTTP task manager (cb(text), or cb("") on failure);
  // false when there is no manager. Put in by the manager.
  static inline bool (*httpGet)(const std::string& url, VoidFuncString cb) = nullptr;

  static inline std::string ext = ".json";
};

// An empty class kept for the scripts' bindings.
class LocalCacheMgrCtor {};
