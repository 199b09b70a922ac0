#include "runtime/physics/tree_update.h"

#include <new>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace rt::physics_detail {

namespace {

// The volume tests of the tree's walks up, without a branch per axis: which way a walk goes on
// is hard to foresee, and six branches a level cost more than the test. Same results as the
// scalar tests: a NaN makes volumes differ and never lie inside.
//
// Volumes are changed a whole corner at a time too: a corner written float by float and read
// back at once (as every walk up does a level later) waits for the stores to retire. Bullet's
// generic forms leave each corner's fourth float alone; these keep it as well.
#if defined(__SSE2__)
struct Corners {
  __m128 mi, mx;
};
inline Corners Load(const btDbvtVolume& v) {
  return {_mm_loadu_ps(v.Mins().m_floats), _mm_loadu_ps(v.Maxs().m_floats)};
}
inline void Store(btDbvtVolume& v, const Corners& c) {
  _mm_storeu_ps(v.tMins().m_floats, c.mi);
  _mm_storeu_ps(v.tMaxs().m_floats, c.mx);
}
inline __m128 XyzMask() { return _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1)); }
// x, y, z from `xyz`, the fourth float from `w`.
inline __m128 KeepW(__m128 xyz, __m128 w) {
  const __m128 mask = XyzMask();
  return _mm_or_ps(_mm_and_ps(mask, xyz), _mm_andnot_ps(mask, w));
}
inline bool Differ(const Corners& a, const Corners& b) {
  const __m128 ne = _mm_or_ps(_mm_cmpneq_ps(a.mi, b.mi), _mm_cmpneq_ps(a.mx, b.mx));
  return (_mm_movemask_ps(ne) & 7) != 0;
}
inline bool Holds(const Corners& outer, const Corners& inner) {
  const __m128 in = _mm_and_ps(_mm_cmple_ps(outer.mi, inner.mi), _mm_cmpge_ps(outer.mx, inner.mx));
  return (_mm_movemask_ps(in) & 7) == 7;
}
// Bullet's generic Merge: per axis a < b ? a : b and a > b ? a : b, which is what minps and maxps
// give (NaN and signed zeros alike); `keep` supplies the fourth floats.
inline Corners Merged(const btDbvtVolume& a, const btDbvtVolume& b, const Corners& keep) {
  const Corners ca = Load(a), cb = Load(b);
  return {KeepW(_mm_min_ps(ca.mi, cb.mi), keep.mi), KeepW(_mm_max_ps(ca.mx, cb.mx), keep.mx)};
}
// Merge(a, b, r), returning r's new corners.
inline Corners MergeInto(const btDbvtVolume& a, const btDbvtVolume& b, btDbvtVolume& r) {
  const Corners c = Merged(a, b, Load(r));
  Store(r, c);
  return c;
}
#else
inline bool Differ(const btDbvtVolume& a, const btDbvtVolume& b) { return NotEqual(a, b); }
inline bool Holds(const btDbvtVolume& outer, const btDbvtVolume& inner) { return outer.Contain(inner); }
#endif

int IndexOf(const btDbvtNode* node) { return node->parent->childs[1] == node; }

// The tree's node making: the free slot first.
btDbvtNode* CreateNode(btDbvt& tree, btDbvtNode* parent, const btDbvtVolume& a, const btDbvtVolume& b) {
  btDbvtNode* node;
  if (tree.m_free) {
    node = tree.m_free;
    tree.m_free = nullptr;
  } else {
    node = new (btAlignedAlloc(sizeof(btDbvtNode), 16)) btDbvtNode();
  }
  node->parent = parent;
  node->data = nullptr;
  node->childs[1] = nullptr;
#if defined(__SSE2__)
  MergeInto(a, b, node->volume);
#else
  Merge(a, b, node->volume);
#endif
  return node;
}

// The node goes to the free slot; the one there before goes back to the heap (freeing null does
// nothing: the call is skipped).
void DeleteNode(btDbvt& tree, btDbvtNode* node) {
  if (tree.m_free) btAlignedFree(tree.m_free);
  tree.m_free = node;
}

// Takes the leaf out; returns the lowest node whose volume did not change (the root when all
// did), or null when the leaf was the whole tree.
btDbvtNode* RemoveLeaf(btDbvt& tree, btDbvtNode* leaf) {
  if (leaf == tree.m_root) {
    tree.m_root = nullptr;
    return nullptr;
  }
  btDbvtNode* parent = leaf->parent;
  btDbvtNode* prev = parent->parent;
  btDbvtNode* sibling = parent->childs[1 - IndexOf(leaf)];
  if (!prev) {
    tree.m_root = sibling;
    sibling->parent = nullptr;
    DeleteNode(tree, parent);
    return tree.m_root;
  }
  prev->childs[IndexOf(parent)] = sibling;
  sibling->parent = prev;
  DeleteNode(tree, parent);
  while (prev) {
#if defined(__SSE2__)
    const Corners before = Load(prev->volume);
    const Corners after = Merged(prev->childs[0]->volume, prev->childs[1]->volume, before);
    Store(prev->volume, after);
    if (!Differ(before, after)) break;
#else
    const btDbvtVolume before = prev->volume;
    Merge(prev->childs[0]->volume, prev->childs[1]->volume, prev->volume);
    if (!Differ(before, prev->volume)) break;
#endif
    prev = prev->parent;
  }
  return prev ? prev : tree.m_root;
}

// The leaf Bullet's Select walks down to from `node`: at each level the child whose centre is
// nearer the volume's (the second one on a tie or a NaN). Both children's own children are
// weighed before the pick, so the next pick waits only for this one.
btDbvtNode* Descend(btDbvtNode* node, const btDbvtVolume& volume) {
  if (node->isleaf()) return node;
  btScalar near0 = Proximity(volume, node->childs[0]->volume);
  btScalar near1 = Proximity(volume, node->childs[1]->volume);
  for (;;) {
    btDbvtNode* const c0 = node->childs[0];
    btDbvtNode* const c1 = node->childs[1];
    // A leaf child stands in for its own children: its weights are never used.
    const btDbvtNode* const g00 = c0->isleaf() ? c0 : c0->childs[0];
    const btDbvtNode* const g01 = c0->isleaf() ? c0 : c0->childs[1];
    const btDbvtNode* const g10 = c1->isleaf() ? c1 : c1->childs[0];
    const btDbvtNode* const g11 = c1->isleaf() ? c1 : c1->childs[1];
    const btScalar n00 = Proximity(volume, g00->volume), n01 = Proximity(volume, g01->volume);
    const btScalar n10 = Proximity(volume, g10->volume), n11 = Proximity(volume, g11->volume);
    const bool second = !(near0 < near1);
    node = second ? c1 : c0;
    if (node->isleaf()) return node;
    near0 = second ? n10 : n00;
    near1 = second ? n11 : n01;
  }
}

void InsertLeaf(btDbvt& tree, btDbvtNode* root, btDbvtNode* leaf) {
  if (!tree.m_root) {
    tree.m_root = leaf;
    leaf->parent = nullptr;
    return;
  }
  root = Descend(root, leaf->volume);
  btDbvtNode* prev = root->parent;
  btDbvtNode* node = CreateNode(tree, prev, leaf->volume, root->volume);
  if (!prev) {
    node->childs[0] = root;
    root->parent = node;
    node->childs[1] = leaf;
    leaf->parent = node;
    tree.m_root = node;
    return;
  }
  prev->childs[IndexOf(root)] = node;
  node->childs[0] = root;
  root->parent = node;
  node->childs[1] = leaf;
  leaf->parent = node;
#if defined(__SSE2__)
  // The volume just merged is the next level's inner one: kept in registers.
  Corners inner = Load(node->volume);
  do {
    const Corners outer = Load(prev->volume);
    if (Holds(outer, inner)) break;
    inner = Merged(prev->childs[0]->volume, prev->childs[1]->volume, outer);
    Store(prev->volume, inner);
    node = prev;
  } while ((prev = node->parent) != nullptr);
#else
  do {
    if (Holds(prev->volume, node->volume)) break;
    Merge(prev->childs[0]->volume, prev->childs[1]->volume, prev->volume);
    node = prev;
  } while ((prev = node->parent) != nullptr);
#endif
}

}  // namespace

bool MoveLeaf(btDbvt& tree, btDbvtNode* leaf, btDbvtVolume& volume, const btVector3& velocity, btScalar margin) {
#if defined(__SSE2__)
  Corners grown = Load(volume);
  if (Holds(Load(leaf->volume), grown)) return false;
  // Expand by the margin, then SignedExpand: per axis the velocity goes to the max corner when
  // it is above zero, else (a NaN too) to the min corner.
  const __m128 m = _mm_set1_ps(margin);
  grown.mi = KeepW(_mm_sub_ps(grown.mi, m), grown.mi);
  grown.mx = KeepW(_mm_add_ps(grown.mx, m), grown.mx);
  const __m128 v = _mm_loadu_ps(velocity.m_floats);
  const __m128 up = _mm_and_ps(_mm_cmpgt_ps(v, _mm_setzero_ps()), XyzMask());
  const __m128 down = _mm_andnot_ps(up, XyzMask());
  grown.mx = _mm_or_ps(_mm_and_ps(up, _mm_add_ps(grown.mx, v)), _mm_andnot_ps(up, grown.mx));
  grown.mi = _mm_or_ps(_mm_and_ps(down, _mm_add_ps(grown.mi, v)), _mm_andnot_ps(down, grown.mi));
  Store(volume, grown);
#else
  if (leaf->volume.Contain(volume)) return false;
  volume.Expand(btVector3(margin, margin, margin));
  volume.SignedExpand(velocity);
#endif
  btDbvtNode* root = RemoveLeaf(tree, leaf);
  if (root) {
    if (tree.m_lkhd >= 0) {
      for (int i = 0; i < tree.m_lkhd && root->parent; ++i) root = root->parent;
    } else {
      root = tree.m_root;
    }
  }
#if defined(__SSE2__)
  Store(leaf->volume, grown);
#else
  leaf->volume = volume;
#endif
  InsertLeaf(tree, root, leaf);
  return true;
}

}  // namespace rt::physics_detail
