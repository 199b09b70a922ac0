#pragma once
// Aim displays and the after-image trailer a character carries.
#include "runtime/engine/component.h"
#include "runtime/math/color.h"

// The aim marker of a held weapon; it stays hidden.
class WeaponAimer : public rt::MonoBehaviour {
 public:
  void SetVisible(bool) {}
};

// The dotted throw line.
class ThrowAimer : public rt::MonoBehaviour {
 public:
  void SetColor(const rt::Color& c) { color = c; }
  rt::Color color = rt::Color::white;
};

// Leaves fading copies of a character's look (after-images).
class PlayerRendererTrailer : public rt::MonoBehaviour {
 public:
  // A copy of the look of the character whose root holds `obj` (its TagPlayerRenderers object)
  // that fades within 0.3 s and is gone after 0.5 s or when a level starts; null without one.
  static rt::GameObject* LeaveRenderer(rt::GameObject* obj);

  // The lunge length of a weapon's range attack, in units.
  float distanceMutliplier = 2;
};
