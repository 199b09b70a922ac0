#pragma once
// Internal to the physics layer: room in lists that a step fills, taken ahead of the step.
#include <cstddef>

namespace rt::physics_detail {

// Makes room for n elements in power-of-two steps (16 at least), so that a count creeping up one
// at a time does not reallocate each time. Works on std::vector and btAlignedObjectArray.
template <class Array>
void GrowTo(Array& a, int n) {
  if (n <= 0 || size_t(a.capacity()) >= size_t(n)) return;
  size_t cap = 16;
  while (cap < size_t(n)) cap *= 2;
  a.reserve(decltype(a.capacity())(cap));
}

// What the lists of one step may have to hold, from the world's counts: an island can hold every
// body, joint and manifold of the world, and its contact rows are at most the world's contact
// points. Pairs and contacts come and go during a fight while its bodies stay, so the bodies also
// bring room for a busy fight's share of them: the room is then taken when the bodies come, not
// at the first pile-up (a fight of four peaks at about seven manifolds and under two points a body).
struct StepRoom {
  static constexpr int kManifoldsPerBody = 16;
  static constexpr int kContactsPerBody = 8;

  int bodies = 0;       // collision objects
  int manifolds = 0;    // contact manifolds
  int contacts = 0;     // contact points in them
  int constraints = 0;  // joints
  int jointRows = 0;    // rows those joints may bring at most

  StepRoom WithFloors() const {
    StepRoom r = *this;
    if (r.manifolds < kManifoldsPerBody * bodies) r.manifolds = kManifoldsPerBody * bodies;
    if (r.contacts < kContactsPerBody * bodies) r.contacts = kContactsPerBody * bodies;
    return r;
  }
  bool Covers(const StepRoom& o) const {
    return bodies >= o.bodies && manifolds >= o.manifolds && contacts >= o.contacts && constraints >= o.constraints &&
           jointRows >= o.jointRows;
  }
  void Raise(const StepRoom& o) {
    if (bodies < o.bodies) bodies = o.bodies;
    if (manifolds < o.manifolds) manifolds = o.manifolds;
    if (contacts < o.contacts) contacts = o.contacts;
    if (constraints < o.constraints) constraints = o.constraints;
    if (jointRows < o.jointRows) jointRows = o.jointRows;
  }
};

}  // namespace rt::physics_detail
