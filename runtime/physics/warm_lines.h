#pragma once
// Internal to the physics layer: asking for memory ahead of the per-body passes of a step. Bodies,
// shapes and proxies are scattered over the heap and were last written on other threads (the
// islands' jobs) or before the game's frame, so a pass over them waits on each one in turn; asking
// for the lines of the bodies a few places ahead overlaps those waits. Nothing here changes what
// is computed.
#include <btBulletDynamicsCommon.h>

namespace rt::physics_detail {

// How many places ahead a pass asks for an object, and for what it points to (which needs the
// object's own lines first).
constexpr int kWarmAhead = 8;
constexpr int kWarmPointeesAhead = 4;

inline void WarmLines(const void* p, int lines) {
  const char* c = static_cast<const char*>(p);
  for (int i = 0; i < lines; ++i) __builtin_prefetch(c + 64 * i);
}

// A collision object's lines up to its activation and type (poses, proxy and shape pointers,
// flags), or a rigid body's whole state.
inline void WarmObject(const btCollisionObject* co) { WarmLines(co, 5); }
inline void WarmBody(const btRigidBody* body) { WarmLines(body, int((sizeof(btRigidBody) + 63) / 64)); }

// What the bound update reads through the object: its shape and broad-phase proxy.
inline void WarmBoundsParts(const btCollisionObject* co) {
  __builtin_prefetch(co->getCollisionShape());
  if (const btBroadphaseProxy* proxy = co->getBroadphaseHandle()) WarmLines(proxy, 2);
}

// What the bound update reads through a dynamic-tree proxy (warmed before): its leaf in the tree,
// which every box is tested against.
inline void WarmTreeLeaf(const btCollisionObject* co) {
  if (const auto* proxy = static_cast<const btDbvtProxy*>(co->getBroadphaseHandle())) __builtin_prefetch(proxy->leaf);
}

}  // namespace rt::physics_detail
