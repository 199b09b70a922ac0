#pragma once
// A particle effect shown inside a panel: drawn just above its canvas, with the marked nodes
// lifted above the particles. It enters the UI manager's table at its first frame, which
// refreshes it after every re-sort of the panels.
#include <vector>

#include "runtime/engine/component.h"

class UICanvasHelper;

class UIParticleHelper : public rt::ScriptBehaviour {
 public:
  std::vector<rt::Ref<UICanvasHelper>> upperCanvasNodes;

  // Particles at the parent canvas's order + 1, the marked nodes at + 2 (given an overriding
  // canvas when they have none); nothing without a parent canvas or particle system.
  void RefreshSortingOrder();

  void Start() override;
  void OnDestroy() override;
};
