/*
 * Checks the object tree: poses passed from parent to child, searches by component, name, path and
 * tag, sibling order, and walks over scene roots. Expected poses are mostly worked out by hand and
 * compared with a tolerance. Two longer tests instead apply seeded random operations and compare
 * the engine, bit for bit, with a reference: a chain rebuilt from scratch, or a small model of
 * which nodes are current and marked. That model has to be updated in step with the calls on the
 * real transforms, reads included, because reading a world value changes what the next write must
 * visit.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "runtime/math/random.h"
#include "runtime/engine/components_in_children.h"
#include "tests/runtime/engine/engine_fixture.h"
#include "tests/support/count_heap_calls.h"

using namespace enginetest;
using rt::Quaternion;
using rt::Vector3;
using ::testing::ElementsAre;

namespace {

struct Tagged : rt::ScriptBehaviour {};
struct Other : rt::ScriptBehaviour {};

std::vector<std::string> Names(const std::vector<Tagged*>& v) {
  std::vector<std::string> out;
  for (auto* c : v) out.push_back(c->name());
  return out;
}

void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST_F(EngineTest, ComponentsInChildrenArePreOrderAndSkipInactiveUnlessAsked) {
  //  root
  //   ├─ a
  //   │   └─ a1 (inactive)
  //   └─ b
  auto* root = rt::GameObject::Create("root");
  auto* a = rt::GameObject::Create("a", root->transform());
  auto* a1 = rt::GameObject::Create("a1", a->transform());
  auto* b = rt::GameObject::Create("b", root->transform());
  for (auto* g : {root, a, a1, b}) g->AddComponent<Tagged>();
  a->AddComponent<Tagged>();  // two on one object keep their order
  a1->SetActive(false);
  EXPECT_THAT(Names(root->GetComponentsInChildren<Tagged>()), ElementsAre("root", "a", "a", "b"));
  EXPECT_THAT(Names(root->GetComponentsInChildren<Tagged>(true)), ElementsAre("root", "a", "a", "a1", "b"));
  // The inactive flag is tested on the start object too: a1 itself is skipped, so the plain search
  // down finds nothing and the search up first meets a.
  EXPECT_EQ(a1->GetComponentInChildren<Tagged>(), nullptr);
  EXPECT_EQ(a1->GetComponentInChildren<Tagged>(true)->gameObject(), a1);
  EXPECT_EQ(a1->GetComponentInParent<Tagged>()->gameObject(), a);
  EXPECT_EQ(b->GetComponentInParent<Other>(), nullptr);
  EXPECT_EQ(root->GetComponentsInParent<Tagged>().size(), 1u);
  EXPECT_EQ(b->GetComponentsInParent<Tagged>().size(), 2u);
}

TEST_F(EngineTest, SetParentWithAndWithoutWorldPose) {
  struct Case {
    bool keepWorld;
    // First case worked backwards: (1,2,3) - (10,0,0) = (-9,2,3), turned back by 90 degrees about
    // y gives (-3,2,-9), halved gives (-1.5,1,-4.5).
    Vector3 expectLocal, expectWorld;
  } cases[] = {
      // Parent at (10,0,0) turned 90° about y, scaled 2: world (1,2,3) kept means local is the inverse.
      {true, {-1.5f, 1.0f, -4.5f}, {1, 2, 3}},
      // Local (1,2,3) kept: world = parent * local = (10,0,0) + R(2*(1,2,3)) = (10+6, 4, -2).
      {false, {1, 2, 3}, {16, 4, -2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keepWorld);
    auto* parent = rt::GameObject::Create("p");
    parent->transform()->SetPositionAndRotation({10, 0, 0}, Quaternion::Euler(0, 90, 0));
    parent->transform()->SetLocalScale({2, 2, 2});
    auto* child = rt::GameObject::Create("c");
    child->transform()->SetPosition({1, 2, 3});
    child->transform()->SetRotation(Quaternion::Euler(0, 0, 30));
    child->transform()->SetParent(parent->transform(), c.keepWorld);
    ExpectNear(child->transform()->localPosition(), c.expectLocal);
    ExpectNear(child->transform()->position(), c.expectWorld);
    if (c.keepWorld) {
      // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1.
      EXPECT_NEAR(std::abs(Quaternion::Dot(child->transform()->rotation(), Quaternion::Euler(0, 0, 30))), 1, 1e-5);
      ExpectNear(child->transform()->lossyScale(), {1, 1, 1});
    } else {
      ExpectNear(child->transform()->lossyScale(), {2, 2, 2});
    }
    EXPECT_EQ(child->transform()->parent(), parent->transform());
    EXPECT_EQ(child->transform()->root(), parent->transform());
    child->transform()->SetParent(nullptr, true);
    ExpectNear(child->transform()->position(), c.expectWorld);
    rt::Object::DestroyImmediate(parent);
    rt::Object::DestroyImmediate(child);
  }
}

TEST_F(EngineTest, WorldPoseFollowsParentChanges) {
  auto* p = rt::GameObject::Create("p");
  auto* c = rt::GameObject::Create("c", p->transform());
  c->transform()->SetLocalPosition({0, 0, 1});
  // Clears the mark, so that the true value read below can come only from the parent's move.
  c->transform()->SetHasChanged(false);
  p->transform()->SetPosition({0, 5, 0});
  ExpectNear(c->transform()->position(), {0, 5, 1});
  EXPECT_TRUE(c->transform()->hasChanged());
  p->transform()->SetRotation(Quaternion::Euler(0, 90, 0));
  // The turn carries the child's offset (0,0,1) to (1,0,0), which added to the parent's (0,5,0)
  // gives (1,5,0).
  ExpectNear(c->transform()->position(), {1, 5, 0});
  ExpectNear(c->transform()->forward(), {1, 0, 0});
  ExpectNear(c->transform()->right(), {0, 0, -1});
  ExpectNear(p->transform()->InverseTransformPoint(c->transform()->position()), {0, 0, 1});
  ExpectNear(p->transform()->TransformDirection({0, 0, 1}), {1, 0, 0});
  ExpectNear(p->transform()->InverseTransformDirection({1, 0, 0}), {0, 0, 1});
}

// Writing world poses under a parent goes through the parent's kept inverse: it must be the true
// inverse under a rotated non-uniform scale, and follow the parent when it moves.
TEST_F(EngineTest, WorldWritesUnderAScaledRotatedParentFollowItsMoves) {
  auto* p = rt::GameObject::Create("p");
  p->transform()->SetLocalScale({2, 0.5f, 3});
  p->transform()->SetLocalRotation(Quaternion::Euler(30, 45, 10));
  auto* c = rt::GameObject::Create("c", p->transform());
  const Vector3 targets[] = {{1, 2, 3}, {-4, 0.5f, 2}};
  // The second pass runs after the parent has moved and turned; an inverse kept from the first
  // pass would put the child in the wrong place.
  for (int move = 0; move < 2; ++move) {
    for (const Vector3& w : targets) {
      c->transform()->SetPosition(w);
      ExpectNear(c->transform()->position(), w);
      ExpectNear(p->transform()->TransformPoint(p->transform()->InverseTransformPoint(w)), w);
    }
    p->transform()->SetPosition({5, -1, 2});
    p->transform()->Rotate({0, 20, 0});
  }
}

// World values are cached piecewise (rotation, position, matrix, inverse). Three equal chains get
// the same seeded writes: one is read now and then, one read whole after every write, and one is
// built afresh with all writes replayed before each check. All three must agree to the bit.
TEST_F(EngineTest, WorldValuesReadInAnyOrderMatchAFreshChainBitForBit) {
  // One random write: who is the depth in the chain, 0 being the root, what picks one of six
  // setters, and v feeds it.
  struct Write {
    size_t who;
    int what;
    Vector3 v;
  };
  auto chain = [](const char* name) {
    std::vector<rt::Transform*> ts;
    rt::Transform* parent = nullptr;
    for (int i = 0; i < 4; ++i) {
      auto* g = parent ? rt::GameObject::Create(name, parent) : rt::GameObject::Create(name);
      ts.push_back(g->transform());
      parent = g->transform();
    }
    return ts;
  };
  // Must depend on nothing but the write and the chain's own state, or the replay would differ.
  // The world setters go through the parent's cached values, so a stale one would also spoil the
  // local values stored here.
  auto apply = [](const std::vector<rt::Transform*>& ts, const Write& w) {
    rt::Transform* t = ts[w.who];
    const Quaternion q = Quaternion::Euler(w.v * 40);
    switch (w.what) {
      case 0:
        t->SetLocalPosition(w.v);
        break;
      case 1:
        t->SetLocalRotation(q);
        break;
      case 2:
        // v stays within 3 per axis, so the smallest scale is about 0.5 - 0.3 = 0.2: no axis
        // reaches 0 and the inverse exists.
        t->SetLocalScale(Vector3(1.5f, 0.5f, 1) + w.v * 0.1f);
        break;
      case 3:
        t->SetPosition(w.v);
        break;
      case 4:
        t->SetRotation(q);
        break;
      default:
        t->SetPositionAndRotation(w.v, q);
        break;
    }
  };
  // Compares bytes, so not even a last-bit difference or a zero of the other sign passes.
  auto same = [](const float* x, const float* y, size_t n) { return std::memcmp(x, y, n * sizeof(float)) == 0; };
  auto a = chain("a"), b = chain("b");
  std::vector<Write> writes;
  rt::Random::InitState(7);
  for (int step = 0; step < 300; ++step) {
    const Write w{size_t(rt::Random::Range(0, 4)), rt::Random::Range(0, 6),
                  Vector3(rt::Random::Range(-3.f, 3.f), rt::Random::Range(-3.f, 3.f), rt::Random::Range(-3.f, 3.f))};
    writes.push_back(w);
    apply(a, w);
    apply(b, w);
    const size_t probe = size_t(rt::Random::Range(0, 4));
    // Reads at most one kind of value on one node, which leaves chain a with some cached parts
    // current and others stale when the next write comes.
    switch (rt::Random::Range(0, 4)) {
      case 0:
        (void)a[probe]->position();
        break;
      case 1:
        (void)a[probe]->rotation();
        break;
      case 2:
        (void)a[probe]->worldToLocalMatrix();
        break;
      default:
        break;
    }
    for (auto* t : b) {
      (void)t->worldToLocalMatrix();
      (void)t->rotation();
      (void)t->position();
    }
    // Checks at steps 24, 49 and so on up to 299, twelve in all. The fresh chain gets its writes
    // with no explicit reads between them.
    if (step % 25 != 24) continue;
    auto fresh = chain("fresh");
    for (const Write& old : writes) apply(fresh, old);
    for (size_t i = 0; i < 4; ++i) {
      SCOPED_TRACE(::testing::Message() << "step " << step << " node " << i);
      for (rt::Transform* t : {a[i], b[i]}) {
        const Vector3 p = t->position(), fp = fresh[i]->position();
        const Quaternion r = t->rotation(), fr = fresh[i]->rotation();
        EXPECT_TRUE(same(&p.x, &fp.x, 3));
        EXPECT_TRUE(same(&r.x, &fr.x, 4));
        EXPECT_TRUE(same(&t->localToWorldMatrix().c[0][0], &fresh[i]->localToWorldMatrix().c[0][0], 16));
        EXPECT_TRUE(same(&t->worldToLocalMatrix().c[0][0], &fresh[i]->worldToLocalMatrix().c[0][0], 16));
      }
    }
    rt::Object::DestroyImmediate(fresh[0]->gameObject());
  }
}

// The dirty walk skips the children of a node whose children are all unread and marked since the
// last walk. Seeded writes, reads, mark clears and re-parenting on a small tree are checked against
// the plain walk (every node visited, stopping at nodes with nothing current and still marked):
// the marks must agree after every step, and the world positions must match a product of the local
// values down the chain, to the bit.
TEST_F(EngineTest, ChangeMarksAndWorldValuesFollowThePlainDirtyWalk) {
  //  r ─┬─ a ─┬─ a1
  //     │     └─ a2 ── a21
  //     ├─ b ─── b1
  //     └─ c
  const int parents[] = {-1, 0, 1, 1, 3, 0, 5, 0};
  const int n = int(std::size(parents));
  // Filled in index order, so a parent must come before its children in the table: node 4 has
  // parent 3, which is a21 under a2.
  std::vector<rt::Transform*> ts;
  for (int i = 0; i < n; ++i)
    ts.push_back((parents[i] < 0 ? rt::GameObject::Create("n") : rt::GameObject::Create("n", ts[size_t(parents[i])]))
                     ->transform());
  // Model of one node: valid means its world values count as current since a read, changed mirrors
  // hasChanged, which starts out true.
  struct Node {
    int parent;
    bool valid = false;
    bool changed = true;
  };
  std::vector<Node> model;
  for (int i = 0; i < n; ++i) model.push_back({parents[i]});
  auto index = [&](const rt::Transform* t) { return int(std::find(ts.begin(), ts.end(), t) - ts.begin()); };
  // Marks k stale and changed, then its children. A node already stale and marked ends the walk:
  // reading a node makes its ancestors current too, so nothing below a stale one is current. A
  // mark cleared below it stays cleared, and the engine has to agree on that.
  std::function<void(int)> visit = [&](int k) {
    if (!model[size_t(k)].valid && model[size_t(k)].changed) return;
    model[size_t(k)].valid = false;
    model[size_t(k)].changed = true;
    for (rt::Transform* c : ts[size_t(k)]->children()) visit(index(c));
  };
  // Sets valid first so that the walk does not stop at k itself: a write marks k and goes on to
  // its children even when k was stale.
  auto changed = [&](int k) {
    model[size_t(k)].valid = true;
    visit(k);
  };
  // A world value is built from the parents' values, so a read makes the whole path up to the root
  // current.
  auto read = [&](int k) {
    for (int i = k; i >= 0; i = model[size_t(i)].parent) model[size_t(i)].valid = true;
  };
  auto isBelow = [&](int k, int top) {
    for (int i = k; i >= 0; i = model[size_t(i)].parent)
      if (i == top) return true;
    return false;
  };
  // Multiplies local matrices from the root down, ((m0 * m1) * m2) * point. The grouping matters,
  // as float products grouped another way can differ in the last bit. A root's position is its
  // local one.
  auto expectedPosition = [&](int k) {
    std::vector<int> chain;
    for (int i = model[size_t(k)].parent; i >= 0; i = model[size_t(i)].parent) chain.insert(chain.begin(), i);
    if (chain.empty()) return ts[size_t(k)]->localPosition();
    rt::Matrix4x4 m;
    for (size_t j = 0; j < chain.size(); ++j) {
      const rt::Transform* t = ts[size_t(chain[j])];
      const rt::Matrix4x4 local = rt::Matrix4x4::TRS(t->localPosition(), t->localRotation(), t->localScale());
      m = j == 0 ? local : m * local;
    }
    return m.MultiplyPoint3x4(ts[size_t(k)]->localPosition());
  };

  rt::Random::InitState(11);
  for (int step = 0; step < 600; ++step) {
    const int k = rt::Random::Range(0, n);
    const Vector3 v(rt::Random::Range(-2.f, 2.f), rt::Random::Range(-2.f, 2.f), rt::Random::Range(-2.f, 2.f));
    const int what = rt::Random::Range(0, 6);
    switch (what) {
      case 0:
        ts[size_t(k)]->SetLocalPosition(v);
        changed(k);
        break;
      case 1:
        ts[size_t(k)]->SetLocalRotation(Quaternion::Euler(v * 60));
        changed(k);
        break;
      case 2:
        (void)ts[size_t(k)]->position();
        read(k);
        break;
      case 3:
        (void)ts[size_t(k)]->rotation();
        read(k);
        break;
      case 4:
        ts[size_t(k)]->SetHasChanged(false);
        model[size_t(k)].changed = false;
        break;
      default: {
        const int to = rt::Random::Range(0, n);
        // Skips moves that would do nothing or form a loop, a node under itself included; the root
        // stays the root.
        if (k == 0 || isBelow(to, k) || to == model[size_t(k)].parent) break;
        // Keeping the world pose needs the world values of the node and its new parent, so both
        // count as read before the change.
        read(k);
        read(to);
        ts[size_t(k)]->SetParent(ts[size_t(to)], true);
        model[size_t(k)].parent = to;
        changed(k);
        break;
      }
    }
    for (int i = 0; i < n; ++i) {
      SCOPED_TRACE(::testing::Message() << "step " << step << " op " << what << " node " << i);
      ASSERT_EQ(ts[size_t(i)]->hasChanged(), model[size_t(i)].changed);
    }
    // Positions are checked every 20 steps only, since checking reads them: done after each step
    // it would keep nodes current, and the skipping of stale ones would hardly run.
    if (step % 20 != 19) continue;
    for (int i = 0; i < n; ++i) {
      SCOPED_TRACE(::testing::Message() << "step " << step << " node " << i);
      const Vector3 p = ts[size_t(i)]->position(), e = expectedPosition(i);
      // The model must learn of the read that the check itself made.
      read(i);
      EXPECT_EQ(std::memcmp(&p, &e, sizeof p), 0);
    }
  }
}

TEST_F(EngineTest, RotateTranslateLookAt) {
  auto* g = rt::GameObject::Create("g");
  auto* t = g->transform();
  t->Translate({0, 0, 2});
  t->Rotate({0, 90, 0});
  t->Translate({0, 0, 1});  // self space: now along +x
  ExpectNear(t->position(), {1, 0, 2});
  t->Translate({0, 0, 1}, rt::Space::World);
  ExpectNear(t->position(), {1, 0, 3});
  // The offset from the pivot, (1,0,3) - (0,0,3) = (1,0,0), turns to (0,0,-1), giving (0,0,2).
  t->RotateAround({0, 0, 3}, {0, 1, 0}, 90);
  ExpectNear(t->position(), {0, 0, 2});
  // The target is straight above, where forward runs along the usual up vector and up cannot
  // settle the roll; only forward is checked.
  t->LookAt({0, 5, 2});
  ExpectNear(t->forward(), {0, 1, 0});
}

TEST_F(EngineTest, FindByNamePathAndTag) {
  auto* a = rt::GameObject::Create("A");
  auto* b = rt::GameObject::Create("B", a->transform());
  auto* c = rt::GameObject::Create("C", b->transform());
  c->SetTag("Player");
  EXPECT_EQ(rt::GameObject::Find("C"), c);
  EXPECT_EQ(rt::GameObject::Find("A/B/C"), c);
  EXPECT_EQ(rt::GameObject::Find("/A/B"), b);
  // A leading slash ties the path to a scene root, and B is not one; without it, as in B/C below,
  // the path may begin deeper down.
  EXPECT_EQ(rt::GameObject::Find("/B"), nullptr);
  EXPECT_EQ(rt::GameObject::Find("B/C"), c);
  EXPECT_EQ(a->transform()->Find("B/C"), c->transform());
  EXPECT_EQ(rt::GameObject::FindWithTag("Player"), c);
  b->SetActive(false);
  // C is itself still switched on; its inactive parent is enough to hide it from the scene-wide
  // searches.
  EXPECT_EQ(rt::GameObject::Find("C"), nullptr);
  EXPECT_EQ(rt::GameObject::Find("A/B/C"), nullptr);
  EXPECT_EQ(rt::GameObject::FindWithTag("Player"), nullptr);
  EXPECT_EQ(a->transform()->Find("B/C"), c->transform()) << "transform lookup includes inactive";
}

TEST_F(EngineTest, SiblingIndexAndChildren) {
  auto* p = rt::GameObject::Create("p");
  auto* x = rt::GameObject::Create("x", p->transform());
  auto* y = rt::GameObject::Create("y", p->transform());
  auto* z = rt::GameObject::Create("z", p->transform());
  // The order goes from x, y, z to z, x, y, and after SetAsLastSibling to z, y, x.
  z->transform()->SetSiblingIndex(0);
  EXPECT_EQ(p->transform()->GetChild(0), z->transform());
  EXPECT_EQ(x->transform()->GetSiblingIndex(), 1);
  x->transform()->SetAsLastSibling();
  EXPECT_EQ(p->transform()->GetChild(2), x->transform());
  EXPECT_EQ(y->transform()->GetSiblingIndex(), 1);
  EXPECT_EQ(p->transform()->childCount(), 3);
  auto* q = rt::GameObject::Create("q");
  EXPECT_EQ(q->transform()->GetSiblingIndex(), int(rt::SceneManager::GetActiveScene().GetRootGameObjects().size()) - 1);
  q->transform()->SetAsFirstSibling();
  EXPECT_EQ(q->transform()->GetSiblingIndex(), 0);
  EXPECT_EQ(p->transform()->GetSiblingIndex(), 1);
  EXPECT_EQ(rt::SceneManager::GetActiveScene().GetRootGameObjects().front(), q);
}

TEST_F(EngineTest, ReparentingUnderOwnChildIsRefused) {
  ErrorCounter errors;
  auto* p = rt::GameObject::Create("p");
  auto* c = rt::GameObject::Create("c", p->transform());
  // Would close a loop in the tree, so it is refused with one error and p stays a root.
  p->transform()->SetParent(c->transform());
  EXPECT_EQ(errors.errors, 1);
  EXPECT_EQ(p->transform()->parent(), nullptr);
}

TEST_F(EngineTest, FindObjectsOfTypeSpansScenesAndHonoursInactive) {
  rt::GameObject::Create("one")->AddComponent<Other>();
  auto* off = rt::GameObject::Create("two");
  off->AddComponent<Other>();
  off->SetActive(false);
  rt::Scene extra = rt::SceneManager::CreateScene("extra");
  auto* third = rt::GameObject::Create("three");
  third->AddComponent<Other>();
  rt::SceneManager::MoveGameObjectToScene(third, extra);
  EXPECT_EQ(rt::FindObjectsOfType<Other>().size(), 2u);
  EXPECT_EQ(rt::FindObjectsOfType<Other>(true).size(), 3u);
  EXPECT_EQ(third->scene(), extra);
}

// The list form fills the caller's list in the order of the returned one, keeping its room; the
// walk over roots skips a root that an earlier visit destroyed at once.
TEST_F(EngineTest, FindObjectsOfTypeIntoAListAndRootWalksThatDestroy) {
  auto* one = rt::GameObject::Create("one");
  auto* a = one->AddComponent<Other>();
  auto* b = rt::GameObject::Create("child", one->transform())->AddComponent<Other>();
  auto* two = rt::GameObject::Create("two");
  auto* c = two->AddComponent<Other>();
  auto* three = rt::GameObject::Create("three");
  auto* d = three->AddComponent<Other>();
  // Eight old entries give room for the four results and would show up if the list were not
  // emptied first.
  std::vector<Other*> out{d, d, d, d, d, d, d, d};
  const Other* const* room = out.data();
  rt::FindObjectsOfType(out);
  EXPECT_THAT(out, ElementsAre(a, b, c, d));
  EXPECT_EQ(out, rt::FindObjectsOfType<Other>());
  EXPECT_EQ(out.data(), room) << "no new room for a list that fits";
  EXPECT_EQ(rt::FindObjectOfType<Other>(), a);

  std::vector<std::string> visited;
  rt::detail::ForEachRoot([&](rt::GameObject* root) {
    visited.push_back(root->name());
    // Destroys a root that the walk has yet to reach; it must be passed over, while three is still
    // visited.
    if (root == one) rt::Object::DestroyImmediate(two);
  });
  EXPECT_THAT(visited, ElementsAre("one", "three"));
  rt::FindObjectsOfType(out);
  EXPECT_THAT(out, ElementsAre(a, b, d));
}

// A busy fight's scene has a root for every weapon, bullet and effect: walking them (a search for
// the free weapons when one leaves a hand) lists them into room there from the start.
TEST_F(EngineTest, RootWalksOverABusyScenesRootsCostNoHeapCall) {
  if (!testsupport::kHeapCallsCounted) GTEST_SKIP() << "sanitizer builds keep their own allocator";
  for (int i = 0; i < 300; ++i) rt::GameObject::Create("root");
  for (const int depth : {1, 2}) {
    SCOPED_TRACE(depth);
    int visited = 0;
    // Taken after the roots exist and before the first walk, so even that one may not grow a list.
    const long before = testsupport::HeapCalls();
    rt::detail::ForEachRoot([&](rt::GameObject*) {
      ++visited;
      // A walk inside the walk, as a visit that searches the scene does.
      if (depth == 2 && visited == 1) rt::detail::ForEachRoot([&](rt::GameObject*) { ++visited; });
    });
    EXPECT_EQ(testsupport::HeapCalls() - before, 0);
    // The inner walk starts on the first visit alone, as visited is past 1 afterwards: 300 outer
    // and 300 inner visits make 600.
    EXPECT_EQ(visited, 300 * depth);
  }
}

// A lent list gives what GetComponentsInChildren gives; a walk inside a walk gets a list of its
// own, and the outer one is untouched by it.
TEST_F(EngineTest, ComponentsInChildrenLendsAListPerNestingLevel) {
  auto* root = rt::GameObject::Create("root");
  auto* a = root->AddComponent<Other>();
  auto* child = rt::GameObject::Create("child", root->transform());
  auto* b = child->AddComponent<Other>();
  auto* off = rt::GameObject::Create("off", child->transform());
  auto* c = off->AddComponent<Other>();
  off->SetActive(false);
  for (bool inactive : {false, true}) {
    std::vector<Other*> seen;
    for (Other* o : rt::ComponentsInChildren<Other>(root, inactive)) seen.push_back(o);
    EXPECT_EQ(seen, root->GetComponentsInChildren<Other>(inactive));
  }
  std::vector<std::pair<Other*, Other*>> pairs;
  // The outer list holds a, b, c and the inner one, from child down, b, c: six pairs. One shared
  // list would be overwritten while the outer loop still runs over it.
  for (Other* outer : rt::ComponentsInChildren<Other>(root, true))
    for (Other* inner : rt::ComponentsInChildren<Other>(child, true)) pairs.emplace_back(outer, inner);
  EXPECT_THAT(pairs, ElementsAre(std::pair{a, b}, std::pair{a, c}, std::pair{b, b}, std::pair{b, c}, std::pair{c, b},
                                 std::pair{c, c}));
  EXPECT_EQ(rt::ComponentsInChildren<Other>(static_cast<rt::GameObject*>(nullptr)).size(), 0u);
}

TEST_F(EngineTest, LayerNamesAndMasks) {
  rt::LayerMask::SetLayerName(20, "Player");
  EXPECT_EQ(rt::LayerMask::NameToLayer("Player"), 20);
  EXPECT_EQ(rt::LayerMask::NameToLayer("Nope"), -1);
  // An unknown name adds no bit: layers 0 and 20 give 1 + 1048576 = 1048577.
  EXPECT_EQ(rt::LayerMask::GetMask({"Default", "Player", "Nope"}), (1 << 0) | (1 << 20));
  EXPECT_EQ(rt::LayerMask::LayerToName(5), "UI");
  ErrorCounter errors;
  auto* g = rt::GameObject::Create("g");
  // Layers are bits of a 32-bit mask, 0 to 31, so 32 is refused with an error and the old layer
  // stays.
  g->SetLayer(32);
  EXPECT_EQ(g->layer(), 0);
  EXPECT_EQ(errors.errors, 1);
}

}  // namespace
