// Terrain merging of painted unit blocks: runs along rows, then columns, into collider boxes; the
// replaced blocks become drawn-only terrain, everything else stays in the objects.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "maps/level/terrain_merge_mgr.h"
#include "tests/runtime/engine/engine_fixture.h"

namespace {

using Serializable::MapObject;

MapObject Piece(const std::string& prefab, float y, float z, float sy = 1, float sz = 1) {
  MapObject o;
  o.prefab = prefab;
  o.transform.position = {0, y, z};
  o.transform.scale = {1, sy, sz};
  o.layerIndex = 21;
  return o;
}
MapObject Block(float y, float z) { return Piece("14001", y, z); }

// A piece as "prefab@y,z" with its scale when it is not a unit.
std::string Describe(const MapObject& o) {
  const auto& t = o.transform;
  std::string s = fmt::format("{}@{},{}", o.prefab, t.position.y, t.position.z);
  if (t.scale.y != 1 || t.scale.z != 1) s += fmt::format(" x{},{}", t.scale.y, t.scale.z);
  return s;
}
std::vector<std::string> Describe(const std::vector<MapObject>& list) {
  std::vector<std::string> out;
  for (const auto& o : list) out.push_back(Describe(o));
  return out;
}

class TerrainMergeTest : public enginetest::EngineTest {
 protected:
  Serializable::Map Merge(std::vector<MapObject> objects) {
    Serializable::Map map;
    map.objects = std::move(objects);
    TerrainMergeMgr::ins()->needMerge = true;
    TerrainMergeMgr::ins()->MergeAndUpdate(map);
    EXPECT_FALSE(TerrainMergeMgr::ins()->needMerge) << "the merge clears its request";
    return map;
  }
  static std::vector<MapObject> Row(float y, int from, int to) {
    std::vector<MapObject> v;
    for (int z = from; z <= to; ++z) v.push_back(Block(y, float(z)));
    return v;
  }
  static std::vector<MapObject> Stack(float z, int from, int to) {
    std::vector<MapObject> v;
    for (int y = from; y <= to; ++y) v.push_back(Block(float(y), z));
    return v;
  }
  static std::vector<MapObject> Join(std::vector<MapObject> a, const std::vector<MapObject>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
};

TEST_F(TerrainMergeTest, RowsStacksAndTheirJoinsGiveTheBoxesOfTheirShapes) {
  const std::vector<std::string> none;
  struct Case {
    const char* what;
    std::vector<MapObject> objects;
    std::vector<std::string> objectsAfter, colliders;
    size_t terrain;
  };
  const std::vector<Case> cases = {
      {"no grid pieces", {Piece("1001", 0, 0), Piece("1002", 5, 5)}, {"1001@0,0", "1002@5,5"}, none, 0},
      {"a row of 5", Row(0, 0, 4), none, {"14001@0,2 x1,5"}, 5},
      {"a stack of 3", Stack(0, 0, 2), none, {"14001@1,0 x3,1"}, 3},
      // The stack's run starts above the row, finds the row's box below it and reaches into it.
      {"a stack on the first block",
       Join(Row(0, 0, 4), Stack(0, 1, 3)),
       none,
       {"14001@1.5,0 x4,1", "14001@0,2 x1,5"},
       8},
      // The stack joins the row's middle box into one column run; the wider row box remains too.
      {"a stack on the middle block",
       Join(Row(0, 0, 4), Stack(2, 1, 3)),
       none,
       {"14001@1.5,2 x4,1", "14001@0,2 x1,5"},
       8},
      {"a lone block", {Block(3, 7)}, {"14001@3,7"}, none, 0},
      {"a row with a covering row above", Join(Row(0, 0, 4), Row(1, 0, 4)), none, {"14001@0.5,2 x2,5"}, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto map = Merge(c.objects);
    EXPECT_EQ(Describe(map.objects), c.objectsAfter);
    EXPECT_EQ(Describe(map.colliders), c.colliders);
    EXPECT_EQ(map.terrain.size(), c.terrain);
    for (const auto& t : map.terrain)
      EXPECT_EQ(t.transform.scale, Serializable::Vector3(1, 1, 1)) << "terrain holds the blocks";
  }
}

TEST_F(TerrainMergeTest, OnlyComponentIdsOfTheGridAreMergedAndOthersKeepTheirPlace) {
  EXPECT_FALSE(TerrainMergeMgr::CanBeMerge(Piece("13999", 0, 0)));
  EXPECT_TRUE(TerrainMergeMgr::CanBeMerge(Piece("14000", 0, 0)));
  EXPECT_TRUE(TerrainMergeMgr::CanBeMerge(Piece("14999", 0, 0)));
  EXPECT_FALSE(TerrainMergeMgr::CanBeMerge(Piece("15000", 0, 0)));
  EXPECT_FALSE(TerrainMergeMgr::CanBeMerge(Piece("14001a", 0, 0)));
  EXPECT_FALSE(TerrainMergeMgr::CanBeMerge(Piece("grass", 0, 0)));

  // Non-grid pieces sit inside the row and between the blocks; they are never merged and stay
  // first, in their order; the row's blocks around them still merge.
  const auto map = Merge({Piece("13999", 0, 0), Block(0, 1), Piece("grass", 0, 2), Block(0, 2), Piece("15000", 0, 3),
                          Block(0, 3), Block(0, 6)});
  EXPECT_EQ(Describe(map.objects), (std::vector<std::string>{"13999@0,0", "grass@0,2", "15000@0,3", "14001@0,6"}));
  EXPECT_EQ(Describe(map.colliders), (std::vector<std::string>{"14001@0,2 x1,3"}));
  EXPECT_EQ(map.terrain.size(), 3u);
}

TEST_F(TerrainMergeTest, BlocksSharingACellAndBlocksBeyondTheGridAreKept) {
  // Two blocks flooring to one cell: the later takes the cell, the earlier stays a plain piece.
  {
    const auto map = Merge({Block(0.2f, 0.2f), Block(0.7f, 0.6f)});
    EXPECT_EQ(Describe(map.objects), (std::vector<std::string>{"14001@0.2,0.2", "14001@0.7,0.6"}));
    EXPECT_TRUE(map.colliders.empty());
  }
  // A duplicate inside a row: the row still merges, the displaced block is kept.
  {
    const auto map = Merge({Block(0, 0), Block(0, 1), Block(0, 2), Block(0.5f, 1.5f)});
    EXPECT_EQ(Describe(map.objects), (std::vector<std::string>{"14001@0,1"}));
    EXPECT_EQ(Describe(map.colliders), (std::vector<std::string>{"14001@0,1 x1,3"}));
    EXPECT_EQ(map.terrain.size(), 3u);
  }
  // Beyond the 640 cells of the grid (and far beyond any index) nothing is read or written out
  // of it; those blocks stay as they were and the rest merges.
  {
    std::vector<MapObject> objects = Row(0, 0, 2);
    objects.push_back(Block(0, 700));
    objects.push_back(Block(0, 701));
    objects.push_back(Block(1e30f, 0));
    objects.push_back(Block(639, 639));
    const auto map = Merge(objects);
    EXPECT_EQ(Describe(map.objects),
              (std::vector<std::string>{"14001@0,700", "14001@0,701", "14001@1e+30,0", "14001@639,639"}));
    EXPECT_EQ(Describe(map.colliders), (std::vector<std::string>{"14001@0,1 x1,3"}));
  }
  // A full row along the grid's last cells merges without leaving the grid.
  {
    const auto map = Merge(Join(Row(0, 0, 639), Stack(639, 1, 639)));
    ASSERT_EQ(map.colliders.size(), 2u);
    EXPECT_EQ(map.colliders[0].transform.scale.z, 640);
    EXPECT_EQ(map.colliders[1].transform.scale.y, 640) << "the last column's stack reaches into the row";
    EXPECT_EQ(map.terrain.size(), 640u + 639u);
  }
}

TEST_F(TerrainMergeTest, ANonUnitPieceStaysDrawn) {
  // A tall block alone becomes a collider of its height, and the block stays drawn as terrain.
  const auto tall = Merge({Piece("14002", 0, 0, 2, 1)});
  EXPECT_EQ(Describe(tall.colliders), (std::vector<std::string>{"14002@0,0 x2,1"}));
  EXPECT_EQ(Describe(tall.terrain), (std::vector<std::string>{"14002@0,0 x2,1"}));
  // A wide block in a stack of unit blocks keeps its place: drawn and solid.
  const auto wide = Merge({Piece("14002", 0, 0, 1, 3), Block(1, 0), Block(2, 0)});
  EXPECT_EQ(Describe(wide.objects), (std::vector<std::string>{"14002@0,0 x1,3"}));
  EXPECT_EQ(Describe(wide.colliders), (std::vector<std::string>{"14002@1,0 x3,1"}));
  EXPECT_EQ(wide.terrain.size(), 2u);
}

TEST_F(TerrainMergeTest, EachMergeStartsFromAnEmptyGrid) {
  TerrainMergeMgr* mgr = TerrainMergeMgr::ins();
  const auto first = Merge(Join(Row(0, 0, 300), Stack(10, 1, 200)));
  EXPECT_EQ(first.colliders.size(), 2u);
  EXPECT_EQ(mgr->maxRow, 201);
  EXPECT_EQ(mgr->maxColumn, 301);
  // A smaller map later: nothing of the first is left in the grid or the lists.
  const auto second = Merge(Row(5, 2, 4));
  EXPECT_EQ(Describe(second.colliders), (std::vector<std::string>{"14001@5,3 x1,3"}));
  EXPECT_EQ(second.terrain.size(), 3u);
  EXPECT_TRUE(second.objects.empty());
  EXPECT_EQ(mgr->rowOffset, -5);
  EXPECT_EQ(mgr->columnOfsset, -2);
  // Merged boxes are appended to what the document already held.
  Serializable::Map map;
  map.colliders.push_back(Piece("1001", 9, 9));
  map.objects = Row(0, 0, 1);
  mgr->MergeAndUpdate(map);
  EXPECT_EQ(Describe(map.colliders), (std::vector<std::string>{"1001@9,9", "14001@0,0.5 x1,2"}));
}

TEST_F(TerrainMergeTest, AGridPieceBelowTheOriginIsLoggedAndTakenIntoTheFirstCell) {
  TerrainMergeMgr* mgr = TerrainMergeMgr::ins();
  mgr->Init();
  mgr->rowOffset = 0;
  mgr->columnOfsset = 0;
  std::vector<std::string> errors;
  const int token = rt::LogEvents::AddThreaded([&](const std::string& m, const std::string&, rt::LogType t) {
    if (t == rt::LogType::Error) errors.push_back(m);
  });
  mgr->AddGridObject(Block(-3, 4));
  mgr->AddGridObject(Block(2, -1));
  rt::LogEvents::Remove(token);
  EXPECT_EQ(errors, (std::vector<std::string>{"Error rowIndex: 14001  pos: (0.00, -3.00, 4.00)",
                                              "Error rowIndex: 14001  pos: (0.00, 2.00, -1.00)"}));
  ASSERT_NE(mgr->At(0, 4), nullptr);
  EXPECT_EQ(mgr->At(0, 4)->transform.position.y, -3);
  ASSERT_NE(mgr->At(2, 0), nullptr);
  EXPECT_EQ(mgr->At(-1, 0), nullptr);
  EXPECT_EQ(mgr->At(0, TerrainMergeMgr::COLUMN_COUNT), nullptr);
}

TEST_F(TerrainMergeTest, ANeighbourRowCountsOnlyWhenItCoversTheNarrowedWidth) {
  struct Case {
    float z;
    bool below;
  };
  // The row's box spans z -0.5..4.5; a block on top counts as standing on it while its width shrunk
  // by 0.1 a side still fits.
  for (const Case& c :
       {Case{0, true}, Case{4.05f, true}, Case{4.15f, false}, Case{-0.05f, true}, Case{-0.15f, false}}) {
    SCOPED_TRACE(c.z);
    const auto map = Merge(Join(Row(0, 0, 4), {Block(1, c.z)}));
    ASSERT_EQ(map.colliders.size(), c.below ? 2u : 1u);
    std::vector<std::string> tall;
    for (const auto& box : map.colliders)
      if (box.transform.scale.y != 1) tall.push_back(Describe(box));
    if (c.below)
      EXPECT_EQ(tall, (std::vector<std::string>{fmt::format("14001@0.5,{} x2,1", c.z)}));
    else
      EXPECT_EQ(Describe(map.objects), (std::vector<std::string>{fmt::format("14001@1,{}", c.z)}));
    EXPECT_EQ(map.terrain.size(), c.below ? 6u : 5u);
  }
}

}  // namespace
