/*
 * Defines the script components that mark parts of a character by type alone, so a search for a
 * component of one type finds that part. Two of them also carry data: one names the character a
 * blast is credited to, the other holds the rigid body of its own object.
 */
#pragma once
// Markers that code finds among a character's children.
#include "runtime/engine/component.h"
#include "runtime/engine/game_object.h"
#include "runtime/physics/rigidbody.h"

class PlayerRootScript;

// Each use makes a separate empty class, which is what lets a search by type tell the parts apart.
#define CHARACTER_MARKER(Name) \
  class Name : public rt::ScriptBehaviour {};

CHARACTER_MARKER(TagDestroyParticles)
CHARACTER_MARKER(TagIgnoreBlackHole)
CHARACTER_MARKER(TagPhysicalBrokenIgnore)
CHARACTER_MARKER(TagPlayerAim)
CHARACTER_MARKER(TagPlayerAimHelper)
CHARACTER_MARKER(TagPlayerGotDamPart)
CHARACTER_MARKER(TagPlayerHead)
CHARACTER_MARKER(TagPlayerJumpAshPartAni)
CHARACTER_MARKER(TagPlayerLeftArm)
CHARACTER_MARKER(TagPlayerLeftElbow)
CHARACTER_MARKER(TagPlayerLeftLeg)
CHARACTER_MARKER(TagPlayerRightArm)
CHARACTER_MARKER(TagPlayerRightElbow)
CHARACTER_MARKER(TagPlayerRightLeg)
CHARACTER_MARKER(TagPlayerLeftHand)
CHARACTER_MARKER(TagPlayerRightHand)
CHARACTER_MARKER(TagPlayerLeftKnee)
CHARACTER_MARKER(TagPlayerRightKnee)
CHARACTER_MARKER(TagPlayerRenderers)
CHARACTER_MARKER(TagPlayerStampingHitParticle)
CHARACTER_MARKER(TagPlayerTerrainParticle)
CHARACTER_MARKER(TagPlayerTorso)
CHARACTER_MARKER(TagPlayerToushTerrainAshPart)
CHARACTER_MARKER(TagPlayerWeapons)
CHARACTER_MARKER(TagShoot)

#undef CHARACTER_MARKER

// A blast object credited to a character.
class TagDamagerKeeper : public rt::ScriptBehaviour {
 public:
  rt::Ref<PlayerRootScript> damager;
};

// The hip; keeps its own rigid body.
class TagPlayerHip : public rt::ScriptBehaviour {
 public:
  // Looked up once on the same object; until Awake has run the reference is empty.
  void Awake() override { rigidbody = GetComponent<rt::Rigidbody>(); }
  rt::Ref<rt::Rigidbody> rigidbody;
};
