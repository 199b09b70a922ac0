#pragma once
// Terrain merging: before a map is saved on quit, published or test-run, the unit blocks that the
// terrain brush painted (component ids 14000..14999) are laid on a grid of unit cells and runs of
// neighbours are merged into long boxes, first along rows, then along columns. The merged boxes
// become the document's `colliders` (solid, not drawn), the blocks they replace its `terrain`
// (drawn, not solid); blocks that were not merged stay in `objects`.
//
// No piece of the player's is lost on the way: a block displaced from its cell by a later one, a
// block beyond the grid and a block the passes take out without a box standing for it stay in
// `objects`.
#include <cstdint>
#include <vector>

#include "foundation/core/singleton.h"
#include "maps/serializable/serializable.h"

class TerrainMergeMgr : public Singleton<TerrainMergeMgr> {
 public:
  static constexpr int ROW_COUNT = 640;
  static constexpr int COLUMN_COUNT = 640;

  // One-shot request: callers set it, the merge clears it.
  bool needMerge = false;
  // The bounds of the grid pieces: largest z, smallest z, smallest y, largest y.
  float maxLeft = 0, maxRight = 0, maxDown = 0, maxUp = 0;
  // Added to floor(y) and floor(z) to give a cell's row and column.
  int32_t rowOffset = 0, columnOfsset = 0;
  // The last row and column the passes scan (one past the last occupied ones).
  int32_t maxRow = 0, maxColumn = 0;

  TerrainMergeMgr();
  static TerrainMergeMgr* ins() { return Singleton<TerrainMergeMgr>::ins().get(); }

  // Init, InitGrid, MergeGrid and UpdateObjectsToMap in that order.
  void MergeAndUpdate(Serializable::Map& map);
  // Empties the grid and the lists and clears the request; the bounds keep their last values.
  void Init();
  // Whether the piece is a grid piece: `prefab` read as a whole number (0 when it is not one) lies
  // in 14000..14999.
  static bool CanBeMerge(const Serializable::MapObject& obj);
  // Puts a record into its cell, replacing what was there (the displaced record is kept among the
  // non-grid objects). A negative row or column is logged and taken as 0; a record beyond the
  // grid is kept among the non-grid objects.
  void AddGridObject(const Serializable::MapObject& obj);
  static bool IsFloatEqual(float left, float right) { return left - right < 0.001f && right - left < 0.001f; }
  // Whether a record of row k - 1 (k + 1) covers the run's narrowest width, shrunk by 0.1 on each
  // side, around the z of cell (k, j).
  bool HasMoreStartGrid(int k, int j, float minZScale) const;
  bool HasMoreEndGrid(int k, int j, float minZScale) const;

  // Hands `map.objects` to the merger (the list is left empty until UpdateObjectsToMap), sorts
  // grid pieces from the others, takes the bounds and places the grid pieces.
  void InitGrid(Serializable::Map& map);
  // The row pass, then the column pass.
  void MergeGrid();
  // `objects` = the non-grid objects, then the unit records left in the grid; the boxes are
  // appended to `colliders`, the replaced blocks to `terrain`, each in the order of creation.
  void UpdateObjectsToMap(Serializable::Map& map);

  // The record in a cell, or null (also outside the grid).
  const Serializable::MapObject* At(int row, int column) const;

 private:
  // Where a record came from: a piece of the document, or a box the passes made.
  enum : uint8_t { kListed = 1, kMade = 2 };

  int32_t Cell(int row, int column) const {
    if (row < 0 || column < 0 || row >= ROW_COUNT || column >= COLUMN_COUNT) return -1;
    return array[size_t(row) * COLUMN_COUNT + size_t(column)];
  }
  int32_t& CellRef(int row, int column) { return array[size_t(row) * COLUMN_COUNT + size_t(column)]; }
  Serializable::MapObject& Rec(int32_t index) { return records[size_t(index)]; }
  const Serializable::MapObject& Rec(int32_t index) const { return records[size_t(index)]; }
  int32_t NewRecord(Serializable::MapObject&& rec, uint8_t flags);
  void Place(int32_t index);
  void Keep(int32_t index) { remainMapObjects.push_back(index); }
  void List(std::vector<int32_t>& list, int32_t index) {
    list.push_back(index);
    flags[size_t(index)] |= kListed;
  }
  bool NeighbourCovers(int row, int zRow, int j, float minZScale) const;
  void MergeRow(int row, int a, int b);
  void MergeColumn(int column, int a, int e);

  const float delta = 0.1f;
  // ROW_COUNT x COLUMN_COUNT cells, row by row: the record index, -1 for an empty cell. Allocated
  // once with the instance.
  std::vector<int32_t> array;
  // Every record of one merge, addressed by index (the storage is kept for the next merge).
  std::vector<Serializable::MapObject> records;
  std::vector<uint8_t> flags;
  std::vector<int32_t> collideMapObjects, terrainMapObjects, remainMapObjects;
  // Per row, the largest half width (scale.z / 2) placed since Init: the neighbour tests look only
  // at the columns such a record could cover.
  std::vector<float> rowReach;
  // One past the last row and column written since Init: Init and the final sweep visit only
  // these (every other cell is empty).
  int usedRows = 0, usedColumns = 0;
};
