#pragma once
// Aim displays and the after-image trailer a character carries.
#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/color.h"

class PlayerRootScript;
class TagPlayerAim;

// The aim marker of a held weapon; it stays hidden.
class WeaponAimer : public rt::ScriptBehaviour {
 public:
  void Awake() override;
  void SetVisible(bool) {}
  rt::Ref<rt::SpriteRenderer> sp;
};

// The throw-direction marker of the local character.
class ThrowAimer : public rt::ScriptBehaviour {
 public:
  void Awake() override;
  // Colours the marker's sprite; nothing without one.
  void SetColor(const rt::Color& c);
  rt::Ref<rt::SpriteRenderer> sp;
};

// Lunges and leaves fading copies of a character's look (after-images).
class PlayerRendererTrailer : public rt::ScriptBehaviour {
 public:
  void Start() override;

  // A copy of the look of the character whose root holds `obj` (its TagPlayerRenderers object)
  // that fades within 0.3 s and is gone after 0.5 s or when a level starts; null without one.
  static rt::GameObject* LeaveRenderer(rt::GameObject* obj);
  // The range attack of a weapon: every body of the character jumps `distanceMutliplier` along
  // the aim at the next physics step; with `lineVisible` its lines leave an after-image.
  void Trail(PlayerRootScript* controller, bool lineVisible);

  rt::Ref<TagPlayerAim> tagPlayerAim;
  // The lunge length, in units.
  float distanceMutliplier = 2;
};
