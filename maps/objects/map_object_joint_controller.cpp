/*
 * Breaks chains of linked bodies apart when one link is destroyed. Start gives the links their
 * place and a handler; a destroyed link raises that handler, which finds the chain by index and
 * calls DisconnectJoint to free the links behind it. The set of top chain indices decides when the
 * remaining chains fall too. Slots are cleared but not removed, so the indices handed out at the
 * start stay valid throughout the collapse.
 */
#include "maps/objects/map_object_joint_controller.h"

#include <algorithm>

#include "runtime/engine/coroutine.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/physics/joint.h"
#include "runtime/physics/rigidbody.h"

namespace {

MapObjectJoint* ChainAt(const std::vector<rt::Ref<MapObjectJoint>>& chains, int i) {
  return i >= 0 && size_t(i) < chains.size() ? chains[size_t(i)].get() : nullptr;
}

// The blow that throws a broken link away, a few frames after it broke.
rt::Routine BlowAway(rt::Ref<MapObjectJointNode> node) {
  for (int i = 0; i < MapObjectJointNode::kFramesBeforeBlow; ++i) co_await rt::NextFrame{};
  // Resolved again after the wait: the link or its body may be gone or inactive by now, and then
  // no force is applied.
  MapObjectJointNode* n = node.get();
  rt::Rigidbody* body = n ? n->mRigidbody.get() : nullptr;
  if (!body || !body->gameObject()->activeInHierarchy()) co_return;
  body->AddExplosionForce(n->onDestroyForce, n->transform()->position(), 0.2f, 1.0f, rt::ForceMode::Impulse);
}

}  // namespace

void MapObjectJointNode::OnStart() {
  MapObjectDestructible::OnStart();
  mRigidbody = GetComponent<rt::Rigidbody>();
  mJoint = GetComponent<rt::Joint>();
}

void MapObjectJointNode::Initialize(bool top, int chain, int link, Handler::Listener handler) {
  isTop = top;
  jointIndex = chain;
  jointNodeIndex = link;
  AddDestroyEvent(std::move(handler));
}

void MapObjectJointNode::Destroy(bool effect, bool audio, bool event) {
  // Started before the base call, which can raise the destroy event and so run the whole
  // disconnection before it returns.
  if (gameObject()->activeInHierarchy()) StartRoutine(BlowAway(this));
  MapObjectDestructible::Destroy(effect, audio, event);
}

void MapObjectJointController::Start() {
  InitializeJoints(topMapObjectJoints, true);
  InitializeJoints(otherMapObjectJoints, false);
}

void MapObjectJointController::InitializeJoints(const std::vector<rt::Ref<MapObjectJoint>>& joints, bool isTop) {
  rt::Ref<MapObjectJointController> self = this;
  for (size_t i = 0; i < joints.size(); ++i) {
    if (isTop) topMapObjectJointIndexHashSet.insert(int(i));
    MapObjectJoint* chain = joints[i].get();
    if (!chain) continue;
    for (size_t j = 0; j < chain->mMapObjectJointNodes.size(); ++j) {
      MapObjectJointNode* node = chain->mMapObjectJointNodes[j].get();
      if (!node) continue;
      node->Initialize(isTop, int(i), int(j), [self](MapObjectDestructible* n) {
        if (MapObjectJointController* c = self.get()) c->OnMapObjectJointNodeHandler(n);
      });
    }
  }
}

void MapObjectJointController::OnMapObjectJointNodeHandler(MapObjectDestructible* destroyed) {
  auto* node = dynamic_cast<MapObjectJointNode*>(destroyed);
  if (!node) return;
  if (!node->isTop) {
    DisconnectJoint(ChainAt(otherMapObjectJoints, node->jointIndex), node);
    return;
  }
  // With a single top chain its index never leaves the set, so the other chains stay.
  if (topMapObjectJointIndexHashSet.count(node->jointIndex) && topMapObjectJoints.size() >= 2)
    topMapObjectJointIndexHashSet.erase(node->jointIndex);
  // One broken link is enough to count a top chain as lost. With chains 0 and 1, losing 0 leaves
  // {1}; losing 1 empties the set, and the other chains then break from their first link.
  DisconnectJoint(ChainAt(topMapObjectJoints, node->jointIndex), node);
  if (topMapObjectJointIndexHashSet.empty())
    for (const auto& chain : otherMapObjectJoints) DisconnectJoint(chain.get(), nullptr);
}

void MapObjectJointController::DisconnectJoint(MapObjectJoint* joint, MapObjectJointNode* node) {
  if (!joint) return;
  int first = 0;
  if (node) {
    first = node->jointNodeIndex;
    // Link 3 starts the break at 2, while link 0 has nothing before it and starts at 0.
    if (node->isCanAutoDetroyPreviousIndex && first - 1 >= 0) --first;
  }
  auto& links = joint->mMapObjectJointNodes;
  for (size_t j = size_t(std::max(first, 0)); j < links.size(); ++j) {
    MapObjectJointNode* link = links[j].get();
    if (!link) continue;
    // Cleared before Destroy, so a later break in the same chain skips this link.
    links[j] = nullptr;
    // A kinematic body would not answer to the coming force, and the joint would still hold it to
    // its neighbour.
    if (rt::Rigidbody* body = link->mRigidbody.get()) body->SetIsKinematic(false);
    if (rt::Joint* hinge = link->mJoint.get()) rt::Object::Destroy(hinge);
    // No event: the handler would otherwise be entered again for each freed link.
    link->Destroy(false, true, false);
  }
}

// The chain position is not registered, since Initialize assigns it; body and joint are found in
// OnStart.
RT_TYPE(MapObjectJointNode, MapObjectDestructible) {
  using N = MapObjectJointNode;
  t.Field("isCanAutoDetroyPreviousIndex", &N::isCanAutoDetroyPreviousIndex);
  t.Field("onDestroyForce", &N::onDestroyForce);
}
RT_TYPE(MapObjectJoint, rt::ScriptBehaviour) { t.Field("mMapObjectJointNodes", &MapObjectJoint::mMapObjectJointNodes); }
RT_TYPE(MapObjectJointController, rt::ScriptBehaviour) {
  t.Field("topMapObjectJoints", &MapObjectJointController::topMapObjectJoints);
  t.Field("otherMapObjectJoints", &MapObjectJointController::otherMapObjectJoints);
}
