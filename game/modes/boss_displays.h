#pragma once
// The boss form's displays on a character.
#include "runtime/engine/component.h"

class PlayerRootScript;

// The boss effect object; the hub shows it while the character is the flying boss.
class BossParticle : public rt::ScriptBehaviour {};

// The boss aim display: hidden at creation; while its character flies it turns toward the
// character's aim target.
class BossAim : public rt::ScriptBehaviour {
 public:
  void Awake() override;
  void Update() override;
  rt::Ref<PlayerRootScript> controller;
};

// The ground-boss display.
class BossNormal : public rt::ScriptBehaviour {
 public:
  void Hide();
  void Show() {}
};
