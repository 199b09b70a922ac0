// Our move of a tree leaf must leave the tree as Bullet's move does: the same shape, the same
// volumes to the bit, and the same nodes in the same places (the broad phase's later reordering
// compares node addresses, so a node made anew where Bullet reuses one would part the fights).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <btBulletCollisionCommon.h>

#include "runtime/physics/tree_update.h"

namespace physicstest {
namespace {

using rt::physics_detail::MoveLeaf;

// Volumes to the bit, except that any two NaNs match: which NaN an addition of two keeps depends
// on the operand order the compiler picks (it differs between optimisation levels), and a NaN's
// sign never changes a comparison.
bool SameVolume(const void* a, const void* b) {
  float fa[sizeof(btDbvtVolume) / sizeof(float)], fb[sizeof(btDbvtVolume) / sizeof(float)];
  std::memcpy(fa, a, sizeof(fa));
  std::memcpy(fb, b, sizeof(fb));
  for (size_t k = 0; k < sizeof(fa) / sizeof(float); ++k)
    if (std::memcmp(&fa[k], &fb[k], sizeof(float)) != 0 && !(fa[k] != fa[k] && fb[k] != fb[k])) return false;
  return true;
}

// One node of a listing in pre-order: where it was in the listing before the move (-1: not in
// the tree then, -2: the free node then), its leaf number (-1: inner node), its volume's bytes.
struct Entry {
  int was;
  intptr_t leaf;
  unsigned char volume[sizeof(btDbvtVolume)];
  bool operator==(const Entry& o) const { return was == o.was && leaf == o.leaf && SameVolume(volume, o.volume); }
};

struct Twin {
  btDbvt tree;
  std::vector<btDbvtNode*> leaves;          // by leaf number; null: taken out
  std::map<const btDbvtNode*, int> places;  // the last listing's places

  std::vector<Entry> List() {
    std::vector<Entry> out;
    std::map<const btDbvtNode*, int> now;
    std::vector<const btDbvtNode*> stack;
    if (tree.m_root) stack.push_back(tree.m_root);
    while (!stack.empty()) {
      const btDbvtNode* n = stack.back();
      stack.pop_back();
      Entry e{};
      auto it = places.find(n);
      e.was = it != places.end() ? it->second : -1;
      e.leaf = n->isleaf() ? reinterpret_cast<intptr_t>(n->data) : -1;
      std::memcpy(e.volume, &n->volume, sizeof(e.volume));
      now[n] = int(out.size());
      out.push_back(e);
      if (n->isinternal()) {
        stack.push_back(n->childs[1]);
        stack.push_back(n->childs[0]);
      }
    }
    if (tree.m_free) {
      Entry e{};
      auto it = places.find(tree.m_free);
      e.was = it != places.end() ? it->second : -1;
      e.leaf = -3;
      out.push_back(e);
      now[tree.m_free] = -2;
    }
    places = std::move(now);
    return out;
  }
};

struct Case {
  const char* name;
  int lookahead;      // the tree's m_lkhd
  float jump;         // share of moves that jump far
  bool duplicates;    // leaves start in pairs of equal boxes: picks tie
  bool oddValues;     // some moves carry NaN or infinity
  bool insertRemove;  // leaves leave and come back between moves
};

btDbvtVolume Box(std::mt19937& rng, const btVector3& centre) {
  std::uniform_real_distribution<float> size(0.05f, 1.5f);
  const btVector3 half(size(rng), size(rng), size(rng));
  return btDbvtVolume::FromMM(centre - half, centre + half);
}

TEST(TreeUpdateTest, MovingALeafLeavesBulletsTreeNodeForNode) {
  const Case cases[] = {
      {"small steps", -1, 0.f, false, false, false},
      {"jumps", -1, 0.3f, false, false, false},
      {"ties", -1, 0.1f, true, false, false},
      {"NaN and infinity", -1, 0.1f, false, true, false},
      {"leaves leave and come back", -1, 0.1f, false, false, true},
      {"look-ahead climbs", 2, 0.2f, true, false, true},
      {"look-ahead of none", 0, 0.2f, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-1, 1);
    Twin bullet, ours;
    bullet.tree.m_lkhd = ours.tree.m_lkhd = c.lookahead;
    const int kLeaves = 60;
    std::vector<btVector3> centres;
    for (int i = 0; i < kLeaves; ++i) {
      centres.push_back((c.duplicates && i % 2) ? centres.back() : btVector3(8 * u(rng), 8 * u(rng), 8 * u(rng)));
      std::mt19937 same(unsigned(c.duplicates ? i / 2 : i));
      const btDbvtVolume v = Box(same, centres.back());
      bullet.leaves.push_back(bullet.tree.insert(v, reinterpret_cast<void*>(intptr_t(i))));
      ours.leaves.push_back(ours.tree.insert(v, reinterpret_cast<void*>(intptr_t(i))));
    }
    ASSERT_TRUE(bullet.List() == ours.List());
    int moved = 0;
    for (int step = 0; step < 3000; ++step) {
      const int i = int(rng() % kLeaves);
      if (c.insertRemove && step % 7 == 3) {
        // Out or back in: the free node is then a leaf, or taken.
        if (bullet.leaves[size_t(i)]) {
          bullet.tree.remove(bullet.leaves[size_t(i)]);
          ours.tree.remove(ours.leaves[size_t(i)]);
          bullet.leaves[size_t(i)] = ours.leaves[size_t(i)] = nullptr;
        } else {
          const btDbvtVolume v = Box(rng, centres[size_t(i)]);
          bullet.leaves[size_t(i)] = bullet.tree.insert(v, reinterpret_cast<void*>(intptr_t(i)));
          ours.leaves[size_t(i)] = ours.tree.insert(v, reinterpret_cast<void*>(intptr_t(i)));
        }
        ASSERT_TRUE(bullet.List() == ours.List()) << "step " << step;
        continue;
      }
      if (!bullet.leaves[size_t(i)]) continue;
      const bool jump = float(rng() % 1000) < 1000 * c.jump;
      btVector3& centre = centres[size_t(i)];
      centre +=
          jump ? btVector3(6 * u(rng), 6 * u(rng), 6 * u(rng)) : btVector3(0.3f * u(rng), 0.3f * u(rng), 0.3f * u(rng));
      btDbvtVolume v = Box(rng, centre);
      if (c.oddValues && step % 11 == 5) {
        // NaN or infinity on either side of an axis: a NaN stays in the volumes above the leaf
        // only where it is the second child's.
        btVector3 mn = v.Mins(), mx = v.Maxs();
        const float odd =
            (step / 11) % 3 ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
        ((step / 33) % 2 ? mn : mx)[int(rng() % 3)] = (step / 33) % 2 ? -odd : odd;
        v = btDbvtVolume::FromMM(mn, mx);
      }
      btVector3 velocity(u(rng), u(rng), u(rng));
      // Velocities of naught, of either sign, and NaN: they grow the min side.
      if (step % 5 == 2) velocity[int(rng() % 3)] = (step / 5) % 2 ? -0.f : 0.f;
      if (c.oddValues && step % 13 == 4) velocity[int(rng() % 3)] = std::numeric_limits<float>::quiet_NaN();
      btDbvtVolume vb = v, vo = v;
      const bool movedBullet = bullet.tree.update(bullet.leaves[size_t(i)], vb, velocity, 0.05f);
      const bool movedOurs = MoveLeaf(ours.tree, ours.leaves[size_t(i)], vo, velocity, 0.05f);
      ASSERT_EQ(movedOurs, movedBullet) << "step " << step;
      ASSERT_TRUE(SameVolume(&vo, &vb)) << "step " << step;
      moved += movedBullet;
      ASSERT_TRUE(bullet.List() == ours.List()) << "step " << step;
    }
    // Most moves left their volume and went through the tree.
    EXPECT_GT(moved, 1000);
    EXPECT_EQ(ours.tree.m_leaves, bullet.tree.m_leaves);
  }
}

}  // namespace
}  // namespace physicstest
