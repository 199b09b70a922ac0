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
  // A copy whose time is up is switched off and kept: the next after-image of the same look
  // takes it again, posed and coloured anew (a crowned character leaves one every sixth frame).
  static rt::GameObject* LeaveRenderer(rt::GameObject* obj);
  // Makes `count` switched-off copies of that look ready for its after-images, so that none is
  // copied mid-fight; those already kept count.
  static void WarmAfterImages(rt::GameObject* obj, int count);
  // The range attack of a weapon: every body of the character jumps `distanceMutliplier` along
  // the aim at the next physics step; with `lineVisible` its lines leave an after-image.
  void Trail(PlayerRootScript* controller, bool lineVisible);

  rt::Ref<TagPlayerAim> tagPlayerAim;
  // The lunge length, in units.
  float distanceMutliplier = 2;
};

// An after-image's time: when it runs out the copy is switched off, kept for the next one.
class AfterImageLife : public rt::ScriptBehaviour {
 public:
  void Update() override;
  // Seconds left.
  float time = 0.5f;
};
