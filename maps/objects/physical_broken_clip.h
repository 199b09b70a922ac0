#pragma once
// Breakable structures: a parent whose children are blocks, each a rigid body held kinematic until
// a strong hit frees the blocks around it and throws them outward. The host decides every break
// and sends it to the room; the other clients apply the break from the message.
#include <cstdint>
#include <optional>
#include <vector>

#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/vector.h"

class CleanSnowWhenDestroy;
class PlayerRootScript;

class PhysicalBrokenClip : public rt::ScriptBehaviour {
 public:
  // Strength threshold and radius divisor.
  static constexpr float LimitForce = 15;
  // Impulse factor of a freed block.
  static constexpr float POWER_F = 300.1f;
  // Contacts of bodies at most this heavy never break a block.
  static constexpr float kContactMass = 311.1f;
  static constexpr float kContactVelocityFactor = 0.1001f;
  static constexpr float kContactMultiplier = 11.1f;
  // Snow pieces burst this far beyond the break radius.
  static constexpr float kSnowReach = 2.01f;

  // Set: the block ignores every break.
  bool hasDestroy = false;
  // The last attacker (written by bullets and blasts).
  rt::Ref<PlayerRootScript> who;
  // The block's own rigid body, found at creation.
  rt::Ref<rt::Rigidbody> attachedRig;
  // The host has already decided a break of this block.
  bool isSended = false;
  // Spawn id.
  int id = 0;
  // The mesh renderer on the rigid body's object: its bounds centre is the block centre.
  rt::Ref<rt::MeshRenderer> mesh;
  // Every rigid body under the parent, inactive ones included (this block among them); empty
  // until start, and for a block without a parent.
  std::optional<std::vector<rt::Ref<rt::Rigidbody>>> all;

  int SpawnId() const { return id; }
  // Stores only ids above 0.
  void SpawnId(int value) {
    if (value > 0) id = value;
  }
  void Init(int spawnId) { id = spawnId; }

  // The one entry of a break: `v3` is the break vector, `multiplier` scales the radius. With
  // `netMsg` false a request (only the host acts on it); true applies a decided break.
  void CheckBrokenable(rt::Vector3 v3, float multiplier, bool netMsg);
  void SyncBroken(rt::Vector3 force, float multiplier) { CheckBrokenable(force, multiplier, true); }
  // R = |v| / LimitForce x multiplier.
  static float BreakRadius(rt::Vector3 v, float multiplier) { return v.magnitude() / LimitForce * multiplier; }

  void Awake() override;
  void Start() override;
  void OnCollisionEnter(const rt::Collision& collision) override;

 private:
  // The host's check of a request while a room client exists: a strong enough break is sent.
  void PreCheckWillDestroy(rt::Vector3 v, float multiplier);
  // Frees and throws the blocks within the radius, bursts the snow pieces near the centre, marks the
  // break decided and tells the parent. Stops at the first body without a mesh renderer.
  void FreeBlocks(rt::Vector3 v, float multiplier);
  rt::Vector3 Centre() const;
};

// On the structure's parent: removes its snow decorations at the first break of any block.
class PhysicalBrokenClipParent : public rt::ScriptBehaviour {
 public:
  bool hasDes = false;
  int32_t ss = 0;
  // Collected at start; empty once the decorations went.
  std::optional<std::vector<rt::Ref<CleanSnowWhenDestroy>>> clean;

  void Start() override;
  void OnBlockHit();
};

// Marks the root of a breakable structure.
class PhysicalBrokenClipRoot : public rt::ScriptBehaviour {};

// A decorative snow piece under the parent that bursts into particles when a break comes near.
class PhysicalBrokenSnownPiece : public rt::ScriptBehaviour {
 public:
  rt::Ref<rt::ParticleSystem> part;
  // The particles leave the piece, play and go after 3 s; the piece goes at once.
  void Broken();
};

// A decoration removed at the first break of its structure.
class CleanSnowWhenDestroy : public rt::ScriptBehaviour {
 public:
  rt::Ref<rt::GameObject> SnowToDestroy;
};
