#pragma once
// The first scene's start-up state that other parts read.
#include <memory>
#include <string>
#include <vector>

class SceneFirstSceneIns {
 public:
  // The English bot names (the non-empty lines of the built-in text "RobotConfig/robot_en"), or
  // null when not read.
  static inline std::shared_ptr<std::vector<std::string>> robotNames;
};
