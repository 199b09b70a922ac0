// Reflection of the character's components and physics parts, so the character template carries
// them and code reaches them by name.
#include "characters/body/do_punch_processor.h"
#include "characters/body/player_physicial_animation.h"
#include "characters/body/player_physics_misc.h"
#include "characters/body/player_root_script.h"
#include "characters/body/skating_widget.h"
#include "characters/body/tags.h"
#include "characters/combat/player_aggress.h"
#include "characters/combat/player_defence.h"
#include "characters/combat/player_health.h"
#include "characters/combat/player_info.h"
#include "characters/combat/player_terrain_collision_detector.h"
#include "characters/combat/rigidbodies_body_unit.h"
#include "characters/combat/team_markers.h"
#include "characters/controls/block_joystick.h"
#include "characters/controls/btn_cancel_fire.h"
#include "characters/controls/fire_joy_stick.h"
#include "characters/controls/joy_stick.h"
#include "characters/controls/mobile_input.h"
#include "characters/controls/throw_joy_stick.h"
#include "characters/controls/ui_movement_ui.h"
#include "characters/skins/character_looks.h"
#include "account/bridge/head_displays.h"
#include "combat/effects/aim_displays.h"
#include "combat/effects/line_renderer_position_modifier.h"
#include "game/modes/boss_displays.h"
#include "net/battle/syncable_player.h"
#include "runtime/audio/audio.h"
#include "runtime/engine/type_registry.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/render/renderer.h"

// Registers a component that has no fields or methods to expose in this list. The argument serves
// as the type itself, so a type inside a namespace is passed with its qualifier, as
// Skin::CharacterSkin is. The empty body is part of the macro, so a use takes no semicolon; a type
// that needs a field gets its own RT_TYPE instead.
#define CHARACTER_MARKER_TYPE(Name) \
  RT_TYPE(Name, rt::MonoBehaviour) {}

// The body-part tags work by position alone: PlayerAggress::Awake looks for the hand, knee and
// torso tags among the children and takes the Rigidbody from the same object, so a tag has to sit
// on the object that owns the body, not on a parent or child of it.
CHARACTER_MARKER_TYPE(TagDestroyParticles)
CHARACTER_MARKER_TYPE(TagIgnoreBlackHole)
CHARACTER_MARKER_TYPE(TagPhysicalBrokenIgnore)
CHARACTER_MARKER_TYPE(TagPlayerAim)
CHARACTER_MARKER_TYPE(TagPlayerAimHelper)
CHARACTER_MARKER_TYPE(TagPlayerGotDamPart)
CHARACTER_MARKER_TYPE(TagPlayerHead)
CHARACTER_MARKER_TYPE(TagPlayerJumpAshPartAni)
CHARACTER_MARKER_TYPE(TagPlayerLeftArm)
CHARACTER_MARKER_TYPE(TagPlayerLeftElbow)
CHARACTER_MARKER_TYPE(TagPlayerLeftLeg)
CHARACTER_MARKER_TYPE(TagPlayerRightArm)
CHARACTER_MARKER_TYPE(TagPlayerRightElbow)
CHARACTER_MARKER_TYPE(TagPlayerRightLeg)
CHARACTER_MARKER_TYPE(TagPlayerLeftHand)
CHARACTER_MARKER_TYPE(TagPlayerRightHand)
CHARACTER_MARKER_TYPE(TagPlayerLeftKnee)
CHARACTER_MARKER_TYPE(TagPlayerRightKnee)
CHARACTER_MARKER_TYPE(TagPlayerRenderers)
CHARACTER_MARKER_TYPE(TagPlayerStampingHitParticle)
CHARACTER_MARKER_TYPE(TagPlayerTerrainParticle)
CHARACTER_MARKER_TYPE(TagPlayerTorso)
CHARACTER_MARKER_TYPE(TagPlayerToushTerrainAshPart)
CHARACTER_MARKER_TYPE(TagPlayerWeapons)
CHARACTER_MARKER_TYPE(TagShoot)
CHARACTER_MARKER_TYPE(LocalPlayer)
CHARACTER_MARKER_TYPE(PlayerText)
CHARACTER_MARKER_TYPE(PlayerHealth)
CHARACTER_MARKER_TYPE(PlayerTerrainCollisionDetector)
CHARACTER_MARKER_TYPE(DragProcessor)
CHARACTER_MARKER_TYPE(TeamIcon)
CHARACTER_MARKER_TYPE(CharacterMiscSet)
CHARACTER_MARKER_TYPE(PlayerHeadVisual)
CHARACTER_MARKER_TYPE(BossParticle)
CHARACTER_MARKER_TYPE(BossAim)
CHARACTER_MARKER_TYPE(BossNormal)
CHARACTER_MARKER_TYPE(HeadIcon)
CHARACTER_MARKER_TYPE(HeadWord)
CHARACTER_MARKER_TYPE(PlayerRendererTrailer)
CHARACTER_MARKER_TYPE(SkatingWidget)
CHARACTER_MARKER_TYPE(Skin::CharacterSkin)
CHARACTER_MARKER_TYPE(Skin::SetSkinPartColor)
CHARACTER_MARKER_TYPE(MobileInput)
CHARACTER_MARKER_TYPE(JumpBtn)
CHARACTER_MARKER_TYPE(UIMovementUI)
CHARACTER_MARKER_TYPE(BtnCancelFire)
CHARACTER_MARKER_TYPE(PlayerOpt)

#undef CHARACTER_MARKER_TYPE

RT_TYPE(TagDamagerKeeper, rt::MonoBehaviour) { t.Field("damager", &TagDamagerKeeper::damager); }
// The parkour follow camera takes this component as its target through IFollow::SetHip, so its
// transform marks the point the view follows.
RT_TYPE(TagPlayerHip, rt::MonoBehaviour) {}
RT_TYPE(TeamKeeper, rt::MonoBehaviour) { t.Field("id", &TeamKeeper::id); }
RT_TYPE(KingHead, rt::MonoBehaviour) {}
// PlayerAggress sends its attacks, throws and drops through this component. Offline, a throw is
// carried out directly when it is missing, while a drop is not made at all.
RT_TYPE(SyncablePlayer, rt::MonoBehaviour) { t.Field("id", &SyncablePlayer::id); }
RT_TYPE(ThrowAimer, rt::MonoBehaviour) { t.Field("color", &ThrowAimer::color); }
RT_TYPE(RigidBodyIdentMapping, rt::MonoBehaviour) { t.Field("Index", &RigidBodyIdentMapping::Index); }
RT_TYPE(RigidbodiesBodyUnit, rt::MonoBehaviour) { t.Field("hp", &RigidbodiesBodyUnit::hp); }
// SyncDropWeapon strips this component from the husk it leaves behind, along with the gun and body
// unit components.
RT_TYPE(PlayerStampingHit, rt::MonoBehaviour) {
  t.Field("added", &PlayerStampingHit::added);
  t.Field("alwaysIsStamping", &PlayerStampingHit::alwaysIsStamping);
}

// The quoted strings are what a template or a caller by name looks up. Renaming a C++ member
// leaves those lookups intact as long as its string stays the same; changing the string breaks
// them.
RT_TYPE(PlayerRootScript, rt::MonoBehaviour) {
  using P = PlayerRootScript;
  // Set by the template; everything else is cached at creation.
  t.Field("jointRenderers", &P::jointRenderers);
  // These movement entry points are registered as methods, so they can be called by name, unlike
  // the cached state, which is not listed.
  t.Method("Left", &P::Left);
  t.Method("Right", &P::Right);
  t.Method("Move", &P::Move);
  t.Method("SetHasControl", &P::SetHasControl);
}

// The key repeats the member's spelling exactly, and a template that stores the list under this
// key finds it only while the two agree.
RT_TYPE(PlayerRigidbodiesRoot, rt::MonoBehaviour) { t.Field("rigidies", &PlayerRigidbodiesRoot::rigidies); }

RT_TYPE(PlayerInfo, rt::MonoBehaviour) {
  using I = PlayerInfo;
  t.Field("onTheTerrainSoundsList", &I::onTheTerrainSoundsList);
  t.Field("myColor", &I::myColor);
  t.Field("myEffectColor", &I::myEffectColor);
}

RT_TYPE(PlayerDefence, rt::MonoBehaviour) {
  t.Field("config_hp", &PlayerDefence::config_hp);
  t.Field("config_time", &PlayerDefence::config_time);
}

RT_TYPE(PlayerAggress, rt::MonoBehaviour) {
  using A = PlayerAggress;
  // Set by the template; the body parts are looked up at creation.
  t.Field("stampClips", &A::stampClips);
  // A throw plays one of these clips, picked at random; an empty list plays nothing.
  t.Field("dropClips", &A::dropClips);
  // The value stored here is a base strength: Awake multiplies it by the general config's
  // PunchForceFactorAttacter when that config is loaded, so a template value of 2 with a factor of
  // 1.5 ends as 3.
  t.Field("stampingHitStrength", &A::stampingHitStrength);
  // The duration handed to DoStamping for punches, for kicks and for the arm swing after a throw;
  // a melee weapon's swing uses the weapon's own time instead.
  t.Field("timeStampHit", &A::timeStampHit);
  // The force curve that goes with timeStampHit. Awake also copies it into pooled processors to
  // give them room, so the template's value has to be in place before Awake runs.
  t.Field("stampHitSpline", &A::stampHitSpline);
}

// The base given here is rt::Selectable, and rt::MaskableGraphic for the next type, so these two
// are UI elements rather than plain components.
RT_TYPE(Button1, rt::Selectable) {}
RT_TYPE(IsTouchUI, rt::MaskableGraphic) {}

RT_TYPE(JoyStick, rt::MonoBehaviour) {
  using J = JoyStick;
  t.Field("mRadius", &J::mRadius);
  t.Field("FixedBackGround", &J::FixedBackGround);
  t.Field("criticalValue", &J::criticalValue);
  t.Field("noXAngle", &J::noXAngle);
  t.Field("noYAngle", &J::noYAngle);
}
// Layout and touch areas come from the template. The live press state that PlayerAggress polls,
// mDown and mDragTime, is left out because it changes with the finger.
RT_TYPE(FireJoyStick, rt::MonoBehaviour) {
  using F = FireJoyStick;
  t.Field("mRadius", &F::mRadius);
  t.Field("FixedBackGround", &F::FixedBackGround);
  t.Field("HideWhenNotTouch", &F::HideWhenNotTouch);
  t.Field("cancelFireArea", &F::cancelFireArea);
  t.Field("fireForwardArea", &F::fireForwardArea);
}
RT_TYPE(ThrowJoyStick, rt::MonoBehaviour) {
  using T = ThrowJoyStick;
  t.Field("mRadius", &T::mRadius);
  t.Field("FixedBackGround", &T::FixedBackGround);
  t.Field("HideWhenNotTouch", &T::HideWhenNotTouch);
  t.Field("cancelFireArea", &T::cancelFireArea);
  t.Field("throwForwardArea", &T::throwForwardArea);
  // The one field here with no counterpart in FireJoyStick; the areas and the background settings
  // are otherwise laid out alike.
  t.Field("throwForwardUpAngle", &T::throwForwardUpAngle);
}
RT_TYPE(BlockJoystick, rt::MonoBehaviour) {
  t.Field("mRadius", &BlockJoystick::mRadius);
  t.Field("FixedBackGround", &BlockJoystick::FixedBackGround);
  t.Field("config_cd", &BlockJoystick::config_cd);
}

// Pairs each enumerator with a name, so reordering the enum doesn't change which value a name
// selects. A new enumerator needs a line here before it can be chosen by name.
RT_TYPE(PlayerPhysicialAnimation::RigidbodyApplyType) {
  t.Value("Torque", PlayerPhysicialAnimation::RigidbodyApplyType::Torque);
  t.Value("Force", PlayerPhysicialAnimation::RigidbodyApplyType::Force);
}

RT_TYPE(PlayerPhysicialAnimation, rt::MonoBehaviour) {
  using A = PlayerPhysicialAnimation;
  t.Field("back", &A::back);
  t.Field("forward", &A::forward);
  t.Field("isLeft", &A::isLeft);
  t.Field("type", &A::type);
  t.Field("forceMode", &A::forceMode);
  t.Field("useHipVelocity", &A::useHipVelocity);
  t.Field("rig", &A::rig);
}

RT_TYPE(SetCenterOfMass, rt::MonoBehaviour) { t.Field("centerVector3", &SetCenterOfMass::centerVector3); }
RT_TYPE(CreateFixedJointWhenTouchGround, rt::MonoBehaviour) {}
RT_TYPE(LineRendererPositionModifier, rt::MonoBehaviour) {
  t.Field("from", &LineRendererPositionModifier::from);
  t.Field("to", &LineRendererPositionModifier::to);
}

// Registered without a component base, unlike the types above it that derive from
// rt::MonoBehaviour. The four types that follow name it as their base, and PlayerPhysicsMisc is
// the component that exposes the parts.
RT_TYPE(PhysicsMisc::PhysicsBase) {}
RT_TYPE(PhysicsMisc::PlayerPhysicialAnimator, PhysicsMisc::PhysicsBase) {}
RT_TYPE(PhysicsMisc::PlayerStep, PhysicsMisc::PhysicsBase) {
  t.Field("soundArray", &PhysicsMisc::PlayerStep::soundArray);
}
RT_TYPE(PhysicsMisc::Standup, PhysicsMisc::PhysicsBase) {
  using S = PhysicsMisc::Standup;
  t.Field("splineForStandLift", &S::splineForStandLift);
  t.Field("splineForStandLiftNormal", &S::splineForStandLiftNormal);
  t.Field("down", &S::down);
}
RT_TYPE(PhysicsMisc::Movetivation, PhysicsMisc::PhysicsBase) {
  using M = PhysicsMisc::Movetivation;
  t.Field("rateForAdded", &M::rateForAdded);
  t.Field("soundListForJump", &M::soundListForJump);
  t.Field("forward", &M::forward);
  t.Field("down", &M::down);
}

// The component on the character that gathers the physics parts; each part's own settings are
// registered with its type above, so only the parts themselves are listed here.
RT_TYPE(PlayerPhysicsMisc, rt::MonoBehaviour) {
  using M = PlayerPhysicsMisc;
  t.Field("animator", &M::animator);
  t.Field("step", &M::step);
  t.Field("stand", &M::stand);
  t.Field("move", &M::move);
}
