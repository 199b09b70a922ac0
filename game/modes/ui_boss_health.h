#pragma once
// The battle HUD's boss health bar: hidden until a boss binds it, then it follows the boss's hit
// points over the full boss bar each frame.
#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"

class PlayerHealth;

class UIBossHealth : public rt::ScriptBehaviour {
 public:
  static UIBossHealth* ins() { return ins_.get(); }
  // Each does nothing without a live bar.
  static void SetBoss(PlayerHealth* handler);
  static void SetHpRate(float rate);
  static void ActiveBoss();
  // Fill 1 and hidden; the binding stays, idle while hidden.
  static void CancleBoss();

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  rt::Ref<rt::Image> img;
  rt::Ref<PlayerHealth> health;

 private:
  static inline rt::Ref<UIBossHealth> ins_;
  friend struct UIBossHealthReset;
};
