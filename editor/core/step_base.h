#pragma once
// The three editing steps: placing pieces, setting the player spawn points, setting the weapon
// spawn points with their weapons. Entering one makes it the current step, shows its markers
// only, puts the touch input back into add mode with nothing selected and fills the palette.
#include <string>

#include "runtime/engine/object.h"

class MapObjectRoot;

class StepBase {
 public:
  StepBase();
  virtual ~StepBase() = default;
  // The root that lived when the step was made.
  rt::Ref<MapObjectRoot> obj_root;
  std::string error_string;

  virtual bool OnEnter() { return false; }
  virtual bool OnExit() { return false; }

 protected:
  // The bound root, else the live one (the editor scene was entered again).
  MapObjectRoot* Root() const;
  // Markers shown for the step, touch mode add, no selection.
  void Show(bool spawnPoints, bool weaponPoints) const;
};

class Step1_MapObject : public StepBase {
 public:
  bool OnEnter() override;
  bool OnExit() override { return false; }
};

class Step2_SpawnPoint : public StepBase {
 public:
  bool OnEnter() override;
  bool OnExit() override { return false; }
};

class Step3_WeaponSpawn : public StepBase {
 public:
  bool OnEnter() override;
  bool OnExit() override { return false; }
};
