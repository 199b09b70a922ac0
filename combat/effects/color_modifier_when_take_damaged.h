#pragma once
// Colours of a character's effects: the red flash of a hit character's sprite and lines, the
// character's colour on a renderer, and its effect colour on a particle system.
#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/color.h"

class PlayerHealth;
class PlayerInfo;

// Pure red while hits keep coming less than 0.1 s apart (from 0.5 s after its first frame), then
// back to the colour it had at its first restore: the character's colour when that was white.
class ColorModifierWhenTakeDamaged : public rt::ScriptBehaviour {
 public:
  void Start() override;
  void Update() override;

  rt::Ref<PlayerHealth> health;
  rt::Ref<rt::SpriteRenderer> imageAttached;
  rt::Ref<rt::LineRenderer> imagedAttachedForSmoothRay;
  rt::Ref<PlayerInfo> info;
  // Not read.
  rt::Color endColor;
  // The colour restored after a flash.
  rt::Color spColor = rt::Color::white;
  // A flash is showing.
  bool hasChange = false;
  // Set 0.5 s after the first frame.
  bool Run = false;

 private:
  rt::Routine Arm();
  void Paint(const rt::Color& c);
};

// Gives its renderer's material the parent character's colour (yellow for white) 0.05 s after its
// first frame, then removes itself.
class ColorSetting : public rt::ScriptBehaviour {
 public:
  void Start() override;

 private:
  rt::Routine Apply();
};

// Starts its particle system in the root character's effect colour.
class ParticleColorModifier : public rt::ScriptBehaviour {
 public:
  void Start() override;

  rt::Ref<rt::ParticleSystem> part;
  rt::Ref<PlayerInfo> info;
};
