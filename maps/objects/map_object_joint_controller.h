#pragma once
// Hanging structures: chains of destructible links. When a link is destroyed its chain breaks from
// there (or from the link before it) to the end; when the last chain holding the structure up is
// broken, every other chain falls apart too. The host's command for the first link drives the
// whole collapse on every client; no further commands are sent.
#include <set>
#include <vector>

#include "maps/objects/map_object_destructible.h"
#include "runtime/engine/fwd.h"

// One link of a chain: a destructible that, once destroyed, is blown away from where it hung.
class MapObjectJointNode : public MapObjectDestructible {
 public:
  static constexpr int kFramesBeforeBlow = 4;

  void OnStart() override;
  void Destroy(bool isShowOnDestroyEffect, bool isPlayOnDestroyAudio, bool isBroadcastDestroyEvent) override;
  void Initialize(bool top, int chain, int link, Handler::Listener handler);

  bool isCanAutoDetroyPreviousIndex = true;
  float onDestroyForce = 500;
  rt::Ref<rt::Rigidbody> mRigidbody;
  rt::Ref<rt::Joint> mJoint;
  bool isTop = false;
  int jointIndex = 0;
  int jointNodeIndex = 0;
};

// The ordered links of one chain; entries are cleared as links are disconnected.
class MapObjectJoint : public rt::ScriptBehaviour {
 public:
  std::vector<rt::Ref<MapObjectJointNode>> mMapObjectJointNodes;
};

class MapObjectJointController : public rt::ScriptBehaviour {
 public:
  void Start() override;
  void InitializeJoints(const std::vector<rt::Ref<MapObjectJoint>>& joints, bool isTop);
  // A link was destroyed.
  void OnMapObjectJointNodeHandler(MapObjectDestructible* node);
  // Breaks `joint` from `node` (or its previous link) to the end; without a node, the whole chain.
  void DisconnectJoint(MapObjectJoint* joint, MapObjectJointNode* node);

  std::vector<rt::Ref<MapObjectJoint>> topMapObjectJoints;
  // Indices of the top chains still holding.
  std::set<int> topMapObjectJointIndexHashSet;
  std::vector<rt::Ref<MapObjectJoint>> otherMapObjectJoints;
};
