// Seeded sessions of placements, erasures, undos and redos through the touch input over the
// shipped editor scene: after every step the map text matches what a model of the session
// predicts (the pieces active, their tiling), also when a restore is refused at the object limit.
// A straight run's alternate look is drawn anew at each refresh, so looks are compared with the
// alternates folded onto their variants (116 as 16, 106 as 6).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "editor/core/map_editor_mgr.h"
#include "editor/core/map_object_base.h"
#include "editor/runtime/editor_undo.h"
#include "foundation/config/dev_config.h"
#include "maps/serializable/serializable.h"
#include "runtime/math/random.h"
#include "tests/editor/core/editor_scene_fixture.h"
#include <cmath>
#include <random>

namespace {

using editortest::EditorSceneTest;

struct Piece {
  int id;
  int y, z;  // the cell: centre (y + 0.5, z + 0.5)
  bool active = true;
};

// The session as the Parts describe it: pieces, and the history as steps (true: the "active"
// step of an erasure, false: its "inactive" step) over piece indexes.
class Model {
 public:
  std::vector<Piece> pieces;
  struct Step {
    size_t piece;
    bool activate;
  };
  std::vector<Step> steps;
  size_t top = 0;  // steps below can be undone, from top on redone
  int normalLimit = 0;

  static bool Grid(int id) { return id >= 14000 && id <= 14999; }
  int Active(bool grid) const {
    int n = 0;
    for (const Piece& p : pieces) n += p.active && Grid(p.id) == grid;
    return n;
  }
  bool Occupied(int y, int z) const {
    for (const Piece& p : pieces)
      if (p.active && p.y == y && p.z == z) return true;
    return false;
  }
  bool CanPlace(int id, int y, int z) const {
    if (Grid(id) ? Active(true) >= 300 : Active(false) >= normalLimit) return false;
    return !Occupied(y, z);
  }
  void Erase(size_t i) {
    pieces[i].active = false;
    steps.resize(top);
    steps.push_back({i, true});
    steps.push_back({i, false});
    top = steps.size();
  }
  // Whether the step changed anything (a refused restore counts as applied).
  bool Apply(const Step& s) {
    Piece& p = pieces[s.piece];
    if (p.active == s.activate) return false;
    if (s.activate && !Grid(p.id) && Active(false) >= normalLimit) return true;
    p.active = s.activate;
    return true;
  }
  void Undo() {
    while (top > 0)
      if (Apply(steps[--top])) return;
  }
  void Redo() {
    while (top < steps.size())
      if (Apply(steps[top++])) return;
  }
  int Look(const Piece& p) const {
    if (!Grid(p.id)) return 0;
    auto has = [&](int y, int z) {
      for (const Piece& q : pieces)
        if (q.active && q.id == p.id && q.y == y && q.z == z) return true;
      return false;
    };
    const int bits = (has(p.y + 1, p.z) ? 8 : 0) | (has(p.y, p.z - 1) ? 4 : 0) | (has(p.y - 1, p.z) ? 2 : 0) |
                     (has(p.y, p.z + 1) ? 1 : 0);
    static const int kVariants[16] = {5, 8, 4, 7, 14, 16, 3, 6, 11, 10, 15, 9, 13, 12, 2, 17};
    const int v = kVariants[bits];
    return v == 17 ? 0 : v;
  }
  // "id y z look" per active piece, in placing order.
  std::vector<std::string> Document() const {
    std::vector<std::string> out;
    for (const Piece& p : pieces)
      if (p.active)
        out.push_back(std::to_string(p.id) + " " + std::to_string(p.y) + " " + std::to_string(p.z) + " " +
                      std::to_string(Look(p)));
    return out;
  }
};

std::vector<std::string> Written(const std::string& text) {
  std::vector<std::string> out;
  auto map = Serializable::Map::FromJson(text);
  if (!map) return {"<unreadable>"};
  for (const auto& o : map->objects) {
    const int look = o.decorateIndex > 100 ? o.decorateIndex - 100 : o.decorateIndex;
    out.push_back(o.prefab + " " + std::to_string(int(std::floor(o.transform.position.y))) + " " +
                  std::to_string(int(std::floor(o.transform.position.z))) + " " + std::to_string(look));
  }
  return out;
}

TEST_F(EditorSceneTest, SeededSessionsMatchTheirModel) {
  for (int seed : {1, 2, 3, 4}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    MapObjectRoot* root = OpenEditor();
    ASSERT_TRUE(root);
    DevConfig::MapEditorMaxAllowMapObjectNumber = 3;
    rt::Random::InitState(seed);
    std::mt19937 rng{uint32_t(seed)};
    Model model;
    model.normalLimit = 3;
    std::vector<rt::GameObject*> made;
    MapEditorInputMgr* input = MapEditorInputMgr::ins();
    MapEditorMgr* mgr = MapEditorMgr::ins();
    const int ids[] = {14001, 14001, 14002, 1002};
    int refused = 0;
    for (int step = 0; step < 160; ++step) {
      const int op = int(rng() % 10);
      std::string what;
      if (op < 5) {
        const int id = ids[rng() % 4], y = int(rng() % 4), z = int(rng() % 5);
        what = "place " + std::to_string(id) + " at " + std::to_string(y) + "," + std::to_string(z);
        const bool allowed = model.CanPlace(id, y, z);
        mgr->touchBehaviour = TouchBehaviour::Added;
        rt::GameObject* g = Place(id, float(y) + 0.5f, float(z) + 0.5f);
        ASSERT_EQ(g != nullptr, allowed) << what;
        if (g) {
          model.pieces.push_back({id, y, z});
          made.push_back(g);
        }
      } else if (op < 7) {
        // A touch erases what the ray meets: only pieces alone in their cell are picked (a restore
        // may bring a piece back onto a cell taken since).
        std::vector<size_t> active;
        for (size_t i = 0; i < model.pieces.size(); ++i) {
          int sharing = 0;
          for (const Piece& q : model.pieces)
            sharing += q.active && q.y == model.pieces[i].y && q.z == model.pieces[i].z;
          if (model.pieces[i].active && sharing == 1) active.push_back(i);
        }
        if (active.empty()) continue;
        const size_t i = active[rng() % active.size()];
        what = "erase piece " + std::to_string(i);
        mgr->touchBehaviour = TouchBehaviour::Deleted;
        input->CurrentSelectObject = nullptr;
        input->UpdateWithDelete(Screen(float(model.pieces[i].y) + 0.5f, float(model.pieces[i].z) + 0.5f));
        ASSERT_FALSE(made[i]->activeSelf()) << what;
        model.Erase(i);
      } else if (op < 9) {
        what = "undo";
        const int before = model.Active(false);
        EditorUndo::Undo();
        model.Undo();
        refused += model.Active(false) == before && before >= 3;
      } else {
        what = "redo";
        EditorUndo::Redo();
        model.Redo();
      }
      ASSERT_EQ(Written(root->SerializeToJson()), model.Document()) << "after step " << step << ": " << what;
      for (size_t i = 0; i < made.size(); ++i) ASSERT_EQ(made[i]->activeSelf(), model.pieces[i].active) << i;
    }
    EXPECT_GT(model.pieces.size(), 20u);
    EXPECT_GT(refused, 0) << "some restore met the limit";
    DevConfig::MapEditorMaxAllowMapObjectNumber = 50;
  }
}

TEST_F(EditorSceneTest, WithErasuresOnlyEachUndoGivesTheDocumentBeforeIt) {
  MapObjectRoot* root = OpenEditor();
  ASSERT_TRUE(root);
  rt::Random::InitState(11);
  for (int z = 0; z < 6; ++z)
    for (int y = 0; y < 3; ++y) ASSERT_TRUE(Place((y + z) % 3 == 0 ? 1002 : 14001, float(y) + 0.5f, float(z) + 0.5f));
  std::mt19937 rng(5);
  std::vector<std::vector<std::string>> before;
  MapEditorMgr::ins()->touchBehaviour = TouchBehaviour::Deleted;
  for (int n = 0; n < 10; ++n) {
    std::vector<rt::GameObject*> active = Pieces();
    rt::GameObject* g = active[rng() % active.size()];
    before.push_back(Written(root->SerializeToJson()));
    MapEditorInputMgr::ins()->UpdateWithDelete(Screen(g->transform()->position()));
    ASSERT_FALSE(g->activeSelf());
  }
  for (int n = 9; n >= 0; --n) {
    EditorUndo::Undo();
    EXPECT_EQ(Written(root->SerializeToJson()), before[size_t(n)]) << "undo to before erasure " << n;
  }
  EXPECT_FALSE(EditorUndo::CanUndo());
}

}  // namespace
