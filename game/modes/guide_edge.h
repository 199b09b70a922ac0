#pragma once
// An invisible wall of the tutorial: hidden until enabled, at most one active per side, and it
// pushes a character that runs into it back into the play area.
#include "game/modes/guide_id_table.h"
#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"

class GuideEdge : public rt::ScriptBehaviour {
 public:
  enum class GuideEdgeType : int { Left = 0, Right = 1 };

  void Awake() override;
  void OnDestroy() override;
  void OnCollisionEnter(const rt::Collision& c) override;

  static GuideEdge* GetEdge(int id) { return edges.Get(id); }
  static void SetEdgeEnable(int edgeId, bool isEnabled);
  // Puts the wall just outside the main camera's view on its side (3 units beyond the edge).
  static void FitEdgePosToMainCamera(int edgeId);

  int32_t edgeId = 0;
  GuideEdgeType edgeType = GuideEdgeType::Left;
  float edgeForce = 300;
  // Game time of the last accepted contact; contacts within 1 s of it are ignored.
  float collisionTime = -1000;

  static inline GuideIdTable<GuideEdge> edges;
  static inline rt::Ref<GuideEdge> leftEdge;
  static inline rt::Ref<GuideEdge> rightEdge;
};
