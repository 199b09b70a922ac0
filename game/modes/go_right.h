#pragma once
// Walks a character to the right: the local one by holding the movement stick fully right, any
// other by telling it to move right each frame.
#include "runtime/engine/component.h"

class PlayerRootScript;

class GoRight : public rt::ScriptBehaviour {
 public:
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  rt::Ref<PlayerRootScript> controller;
};
