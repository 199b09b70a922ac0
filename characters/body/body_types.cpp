// Reflection of the body folder: the hub, its body parts and physics parts, skating, and the markers that
// the character template puts on its objects.
#include "characters/body/player_physicial_animation.h"
#include "characters/body/player_physics_misc.h"
#include "characters/body/player_root_script.h"
#include "characters/body/skating.h"
#include "characters/body/skating_widget.h"
#include "characters/body/tags.h"
#include "runtime/audio/audio.h"
#include "runtime/engine/type_registry.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/render/renderer.h"

// Each entry registers a type under its name, and an empty body registers the name with no fields.
// The character builder puts many of these components on the rig and writes that out as a JSON
// template. When a template is loaded, its check finds component types by name in the registry and
// compares them with the registered types, so a type's name here must match the one in the
// template.
RT_TYPE(TagDestroyParticles, rt::ScriptBehaviour) {}
RT_TYPE(TagIgnoreBlackHole, rt::ScriptBehaviour) {}
RT_TYPE(TagPhysicalBrokenIgnore, rt::ScriptBehaviour) {}
RT_TYPE(TagPlayerAim, rt::ScriptBehaviour) {}
RT_TYPE(TagPlayerAimHelper, rt::ScriptBehaviour) {}
RT_TYPE(TagPlayerGotDamPart, rt::ScriptBehaviour) {}
// The template check requires this marker on the head body. Twelve more markers below are required
// the same way, one on each other body except the neck; a missing one refuses the whole template.
RT_TYPE(TagPlayerHead, rt::ScriptBehaviour) {}
RT_TYPE(TagPlayerJumpAshPartAni, rt::ScriptBehaviour) {}
RT_TYPE(TagPlayerLeftArm, rt::ScriptBehaviour) {}
RT_TYPE(TagPlayerLeftElbow, rt::ScriptBehaviour) {}
RT_TYPE(TagPlayerLeftLeg, rt::ScriptBehaviour) {}
RT_TYPE(TagPlayerRightArm, rt::ScriptBehaviour) {}
RT_TYPE(TagPlayerRightElbow, rt::ScriptBehaviour) {}
RT_TYPE(TagPlayerRightLeg, rt::ScriptBehaviour) {}
RT_TYPE(TagPlayerLeftHand, rt::ScriptBehaviour) {}
RT_TYPE(TagPlayerRightHand, rt::ScriptBehaviour) {}
RT_TYPE(TagPlayerLeftKnee, rt::ScriptBehaviour) {}
RT_TYPE(TagPlayerRightKnee, rt::ScriptBehaviour) {}
RT_TYPE(TagPlayerRenderers, rt::ScriptBehaviour) {}
RT_TYPE(TagPlayerStampingHitParticle, rt::ScriptBehaviour) {}
RT_TYPE(TagPlayerTerrainParticle, rt::ScriptBehaviour) {}
RT_TYPE(TagPlayerTorso, rt::ScriptBehaviour) {}
RT_TYPE(TagPlayerToushTerrainAshPart, rt::ScriptBehaviour) {}
RT_TYPE(TagPlayerWeapons, rt::ScriptBehaviour) {}
RT_TYPE(TagShoot, rt::ScriptBehaviour) {}
RT_TYPE(LocalPlayer, rt::ScriptBehaviour) {}
RT_TYPE(PlayerText, rt::ScriptBehaviour) {}
RT_TYPE(DragProcessor, rt::ScriptBehaviour) {}
RT_TYPE(SkatingWidget, rt::ScriptBehaviour) {}
RT_TYPE(PlayerOpt, rt::ScriptBehaviour) {}
RT_TYPE(TagDamagerKeeper, rt::ScriptBehaviour) { t.Field("damager", &TagDamagerKeeper::damager); }
RT_TYPE(TagPlayerHip, rt::ScriptBehaviour) {}
RT_TYPE(RigidBodyIdentMapping, rt::ScriptBehaviour) { t.Field("Index", &RigidBodyIdentMapping::Index); }
RT_TYPE(PlayerRootScript, rt::ScriptBehaviour) {
  using P = PlayerRootScript;
  // Set by the template; everything else is cached at creation.
  t.Field("jointRenderers", &P::jointRenderers);
  t.Method("Left", &P::Left);
  t.Method("Right", &P::Right);
  t.Method("Move", &P::Move);
  t.Method("SetHasControl", &P::SetHasControl);
}
// The template check reads this list by the literal key "rigidies", so renaming it on one side
// only makes the count 0 and refuses the template. Entries follow the order of
// PlayerRigidbodiesRoot::Type and must be fourteen rigid bodies on distinct objects.
RT_TYPE(PlayerRigidbodiesRoot, rt::ScriptBehaviour) { t.Field("rigidies", &PlayerRigidbodiesRoot::rigidies); }
RT_TYPE(PlayerPhysicialAnimation::RigidbodyApplyType) {
  RT_ENUM_VALUES(t, PlayerPhysicialAnimation::RigidbodyApplyType, Torque, Force);
}
RT_TYPE(PlayerPhysicialAnimation, rt::ScriptBehaviour) {
  using A = PlayerPhysicialAnimation;
  // The builder gives the two pushes opposite signs: back is 100000 and forward is -100000, on
  // both upper legs.
  t.Field("back", &A::back);
  t.Field("forward", &A::forward);
  // True on the LL body and false on LR; the rest of what the builder sets is the same for both
  // legs.
  t.Field("isLeft", &A::isLeft);
  t.Field("type", &A::type);
  t.Field("forceMode", &A::forceMode);
  t.Field("useHipVelocity", &A::useHipVelocity);
  t.Field("rig", &A::rig);
}
RT_TYPE(SetCenterOfMass, rt::ScriptBehaviour) { t.Field("centerVector3", &SetCenterOfMass::centerVector3); }
RT_TYPE(CreateFixedJointWhenTouchGround, rt::ScriptBehaviour) {}
// The physics parts have no ScriptBehaviour base: they are not components themselves but objects
// held by PlayerPhysicsMisc.
RT_TYPE(PhysicsMisc::PhysicsBase) {}
RT_TYPE(PhysicsMisc::PlayerPhysicialAnimator, PhysicsMisc::PhysicsBase) {}
RT_TYPE(PhysicsMisc::PlayerStep, PhysicsMisc::PhysicsBase) {
  t.Field("soundArray", &PhysicsMisc::PlayerStep::soundArray);
}
RT_TYPE(PhysicsMisc::Standup, PhysicsMisc::PhysicsBase) {
  using S = PhysicsMisc::Standup;
  t.Field("splineForStandLift", &S::splineForStandLift);
  // The builder scales this curve by body mass: with 458 in total and a head of 40, the factor is
  // (20 * 458 + 1440) / (2500 * 40 / 4) = 0.424, so the first key is 0.6 * 0.424 = 0.2544. It
  // falls to 0 at 2.2.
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
RT_TYPE(PlayerPhysicsMisc, rt::ScriptBehaviour) {
  using M = PlayerPhysicsMisc;
  t.Field("animator", &M::animator);
  t.Field("step", &M::step);
  // The builder writes both lift curves through this pointer without creating the object, so it
  // must exist by then, even though the root is still inactive.
  t.Field("stand", &M::stand);
  t.Field("move", &M::move);
}

RT_TYPE(Skating, rt::ScriptBehaviour) {
  t.Field("forceFactor", &Skating::forceFactor);
  t.Field("slopeStartDisplacementFactor", &Skating::slopeStartDisplacementFactor);
  t.Field("slopeRadian", &Skating::slopeRadian);
  t.Field("slopeRadianForForceFactor", &Skating::slopeRadianForForceFactor);
}
RT_TYPE(SkatingAttenuation, rt::ScriptBehaviour) {
  t.Field("attenuationFactor", &SkatingAttenuation::attenuationFactor);
}
