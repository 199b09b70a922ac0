// Reflection of the body folder: the hub, its body parts and physics parts, and the markers that
// the character template puts on its objects.
#include "characters/body/player_physicial_animation.h"
#include "characters/body/player_physics_misc.h"
#include "characters/body/player_root_script.h"
#include "characters/body/skating_widget.h"
#include "characters/body/tags.h"
#include "runtime/audio/audio.h"
#include "runtime/engine/type_registry.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/render/renderer.h"

RT_TYPE(TagDestroyParticles, rt::MonoBehaviour) {}
RT_TYPE(TagIgnoreBlackHole, rt::MonoBehaviour) {}
RT_TYPE(TagPhysicalBrokenIgnore, rt::MonoBehaviour) {}
RT_TYPE(TagPlayerAim, rt::MonoBehaviour) {}
RT_TYPE(TagPlayerAimHelper, rt::MonoBehaviour) {}
RT_TYPE(TagPlayerGotDamPart, rt::MonoBehaviour) {}
RT_TYPE(TagPlayerHead, rt::MonoBehaviour) {}
RT_TYPE(TagPlayerJumpAshPartAni, rt::MonoBehaviour) {}
RT_TYPE(TagPlayerLeftArm, rt::MonoBehaviour) {}
RT_TYPE(TagPlayerLeftElbow, rt::MonoBehaviour) {}
RT_TYPE(TagPlayerLeftLeg, rt::MonoBehaviour) {}
RT_TYPE(TagPlayerRightArm, rt::MonoBehaviour) {}
RT_TYPE(TagPlayerRightElbow, rt::MonoBehaviour) {}
RT_TYPE(TagPlayerRightLeg, rt::MonoBehaviour) {}
RT_TYPE(TagPlayerLeftHand, rt::MonoBehaviour) {}
RT_TYPE(TagPlayerRightHand, rt::MonoBehaviour) {}
RT_TYPE(TagPlayerLeftKnee, rt::MonoBehaviour) {}
RT_TYPE(TagPlayerRightKnee, rt::MonoBehaviour) {}
RT_TYPE(TagPlayerRenderers, rt::MonoBehaviour) {}
RT_TYPE(TagPlayerStampingHitParticle, rt::MonoBehaviour) {}
RT_TYPE(TagPlayerTerrainParticle, rt::MonoBehaviour) {}
RT_TYPE(TagPlayerTorso, rt::MonoBehaviour) {}
RT_TYPE(TagPlayerToushTerrainAshPart, rt::MonoBehaviour) {}
RT_TYPE(TagPlayerWeapons, rt::MonoBehaviour) {}
RT_TYPE(TagShoot, rt::MonoBehaviour) {}
RT_TYPE(LocalPlayer, rt::MonoBehaviour) {}
RT_TYPE(PlayerText, rt::MonoBehaviour) {}
RT_TYPE(DragProcessor, rt::MonoBehaviour) {}
RT_TYPE(SkatingWidget, rt::MonoBehaviour) {}
RT_TYPE(PlayerOpt, rt::MonoBehaviour) {}
RT_TYPE(TagDamagerKeeper, rt::MonoBehaviour) { t.Field("damager", &TagDamagerKeeper::damager); }
RT_TYPE(TagPlayerHip, rt::MonoBehaviour) {}
RT_TYPE(RigidBodyIdentMapping, rt::MonoBehaviour) { t.Field("Index", &RigidBodyIdentMapping::Index); }
RT_TYPE(PlayerRootScript, rt::MonoBehaviour) {
  using P = PlayerRootScript;
  // Set by the template; everything else is cached at creation.
  t.Field("jointRenderers", &P::jointRenderers);
  t.Method("Left", &P::Left);
  t.Method("Right", &P::Right);
  t.Method("Move", &P::Move);
  t.Method("SetHasControl", &P::SetHasControl);
}
RT_TYPE(PlayerRigidbodiesRoot, rt::MonoBehaviour) { t.Field("rigidies", &PlayerRigidbodiesRoot::rigidies); }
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
RT_TYPE(PlayerPhysicsMisc, rt::MonoBehaviour) {
  using M = PlayerPhysicsMisc;
  t.Field("animator", &M::animator);
  t.Field("step", &M::step);
  t.Field("stand", &M::stand);
  t.Field("move", &M::move);
}
