#pragma once
// The one door through which every subsystem and the scripts change scenes. Every scene after the
// first lives in a bundle: before the engine is asked for a scene its bundle is opened through the
// scene loader. A scene is named directly or by its number in the scene table (ConfigScene).
// Holds no state.
#include <memory>
#include <string>

#include "runtime/engine/fwd.h"

class SceneMgr {
 public:
  // Single mode: the scene replaces the loaded ones (on a later frame).
  static void LoadLevel(const std::string& level);
  static void LoadLevel(int level);
  static std::shared_ptr<rt::AsyncOperation> LoadLevelAsync(const std::string& level);
  static std::shared_ptr<rt::AsyncOperation> LoadLevelAsync(int level);
  // Additive mode: the scene joins the loaded ones.
  static void LoadLevelAdditive(const std::string& level);
  static void LoadLevelAdditive(int level);
  static std::shared_ptr<rt::AsyncOperation> LoadLevelAdditiveAsync(const std::string& level);
  static std::shared_ptr<rt::AsyncOperation> LoadLevelAdditiveAsync(int level);
  // An asynchronous unload; null when no such scene is loaded (or the number is unknown).
  static std::shared_ptr<rt::AsyncOperation> UnloadLevel(const std::string& level);
  static std::shared_ptr<rt::AsyncOperation> UnloadLevel(int level);

  // The scene table's name of number `level`, or "" after the error line "error scene loaded:".
  static std::string SceneNameOf(int level);
};
