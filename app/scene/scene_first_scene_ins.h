#pragma once
// The marker of "FirstScene": at creation it picks the interface language and, on a device that
// is not Chinese, reads the English bot names.
#include <memory>
#include <string>
#include <vector>

#include "runtime/engine/component.h"

class SceneFirstSceneIns : public rt::ScriptBehaviour {
 public:
  static SceneFirstSceneIns* ins() { return ins_.get(); }
  // The English bot names (the non-empty lines of the built-in text "RobotConfig/robot_en"), or
  // null when not read.
  static inline std::shared_ptr<std::vector<std::string>> robotNames;

  void Awake() override;
  void OnDestroy() override;

 private:
  static inline rt::Ref<SceneFirstSceneIns> ins_;
};
