#pragma once
// The character's timed shield.
#include <cstdint>

#include "runtime/engine/component.h"

class PlayerRootScript;

class PlayerDefence : public rt::MonoBehaviour {
 public:
  void Awake() override;
  void Update() override;
  // The owner raises the shield: local character only, when down and rested 3 s.
  void SetUsed();
  void DoBlockStart();
  // Ends a raised shield.
  void Over();

  bool isDefence = false;
  float timeForLastDefenceRun = 1;
  rt::Ref<PlayerRootScript> controller;
  float blockLeftTime = 0;
  int32_t config_hp = 100;
  float timeForUsed = 3;
  float config_time = 4;
  int32_t hp = 1;
};
