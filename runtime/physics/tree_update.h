#pragma once
// Internal to the physics layer: Bullet's move of a dynamic-tree leaf (btDbvt::update with a
// velocity and a margin, Bullet 3.24), step for step: the same volumes, the same pick of a child
// at every level, the same node handed to and taken from the tree's one-node free slot, so the
// tree comes out the same down to which node sits where (the broad phase's incremental
// optimisation compares node addresses). Only the walk down for the new place is quicker: it
// weighs the next level's two children while this level's pick is made, so a level costs about
// half the loads and float adds that follow one another.
#include <btBulletCollisionCommon.h>

namespace rt::physics_detail {

// btDbvt::update(leaf, volume, velocity, margin): false, and nothing changed, when the leaf's
// volume holds `volume`; otherwise `volume` grows by the margin and, per axis, by the velocity on
// its side, and the leaf moves to it in the tree.
bool MoveLeaf(btDbvt& tree, btDbvtNode* leaf, btDbvtVolume& volume, const btVector3& velocity, btScalar margin);

}  // namespace rt::physics_detail
