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

// Leaves fading copies of a character's renderers.
class PlayerRendererTrailer : public rt::MonoBehaviour {
 public:
  void LeaveRenderer(rt::GameObject* root) {
    if (root) ++left;
  }
  int left = 0;
};
