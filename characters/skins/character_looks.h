#pragma once
// Looks the hub re-colours: skin parts, the head look and the name display.
#include "runtime/engine/component.h"
#include "runtime/math/color.h"

namespace Skin {
class CharacterSkin : public rt::MonoBehaviour {};

// A skin part that follows its character's colour.
class SetSkinPartColor : public rt::MonoBehaviour {
 public:
  void SetColor();
  int applied = 0;
  rt::Color color;
};
}  // namespace Skin

class PlayerHeadVisual : public rt::MonoBehaviour {
 public:
  void SetColor(const rt::Color& c, int id) {
    color = c;
    colorId = id;
  }
  rt::Color color;
  int colorId = 0;
};

// The head decoration: name, marker triangle, team icon and crown placement.
class CharacterMiscSet : public rt::MonoBehaviour {
 public:
  // The crown display needs no reset of its own.
  void ResetKingHead() {}
};
