#include "maps/level/terrain_merge_mgr.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "runtime/engine/log.h"

namespace {

constexpr int kFirstGridId = 14000;
constexpr int kLastGridId = 14999;

int PrefabId(const std::string& prefab) {
  int id = 0;
  const char* end = prefab.data() + prefab.size();
  auto [p, ec] = std::from_chars(prefab.data(), end, id);
  return ec == std::errc() && p == end ? id : 0;
}

std::string PosText(const Serializable::Vector3& v) { return fmt::format("({:.2f}, {:.2f}, {:.2f})", v.x, v.y, v.z); }

}  // namespace

TerrainMergeMgr::TerrainMergeMgr() : array(size_t(ROW_COUNT) * COLUMN_COUNT, -1), rowReach(size_t(ROW_COUNT), 0.0f) {}

void TerrainMergeMgr::MergeAndUpdate(Serializable::Map& map) {
  Init();
  InitGrid(map);
  MergeGrid();
  UpdateObjectsToMap(map);
}

void TerrainMergeMgr::Init() {
  for (int r = 0; r < usedRows; ++r) {
    std::fill_n(array.begin() + ptrdiff_t(r) * COLUMN_COUNT, usedColumns, -1);
    rowReach[size_t(r)] = 0;
  }
  usedRows = usedColumns = 0;
  needMerge = false;
  collideMapObjects.clear();
  terrainMapObjects.clear();
  remainMapObjects.clear();
  records.clear();
  flags.clear();
}

bool TerrainMergeMgr::CanBeMerge(const Serializable::MapObject& obj) {
  const int id = PrefabId(obj.prefab);
  return id >= kFirstGridId && id <= kLastGridId;
}

int32_t TerrainMergeMgr::NewRecord(Serializable::MapObject&& rec, uint8_t f) {
  records.push_back(std::move(rec));
  flags.push_back(f);
  return int32_t(records.size() - 1);
}

void TerrainMergeMgr::AddGridObject(const Serializable::MapObject& obj) {
  Serializable::MapObject copy;
  copy.Clone(obj);
  Place(NewRecord(std::move(copy), 0));
}

void TerrainMergeMgr::Place(int32_t index) {
  const Serializable::MapObject& rec = Rec(index);
  const Serializable::Vector3& pos = rec.transform.position;
  // In double: a far-off position must not overflow the index.
  double row = std::floor(double(pos.y)) + rowOffset;
  double column = std::floor(double(pos.z)) + columnOfsset;
  if (!(row >= 0) || !(column >= 0)) {
    rt::Debug::LogError("Error rowIndex: " + rec.prefab + "  pos: " + PosText(pos));
    if (!(row >= 0)) row = 0;
    if (!(column >= 0)) column = 0;
  }
  if (row >= ROW_COUNT || column >= COLUMN_COUNT) {
    // Beyond the grid: the piece stays as it is.
    Keep(index);
    return;
  }
  const int r = int(row), c = int(column);
  int32_t& cell = CellRef(r, c);
  if (cell >= 0 && !(flags[size_t(cell)] & kListed)) {
    // A displaced record keeps its place in the document: a made box as a collider, a piece as is.
    const Serializable::Vector3& s = Rec(cell).transform.scale;
    if ((flags[size_t(cell)] & kMade) && (s.z > 1 || s.y > 1))
      List(collideMapObjects, cell);
    else
      Keep(cell);
  }
  cell = index;
  rowReach[size_t(r)] = std::max(rowReach[size_t(r)], std::fabs(rec.transform.scale.z) / 2);
  usedRows = std::max(usedRows, r + 1);
  usedColumns = std::max(usedColumns, c + 1);
}

const Serializable::MapObject* TerrainMergeMgr::At(int row, int column) const {
  const int32_t i = Cell(row, column);
  return i >= 0 ? &Rec(i) : nullptr;
}

bool TerrainMergeMgr::NeighbourCovers(int row, int zRow, int j, float minZScale) const {
  const int32_t own = Cell(zRow, j);
  if (own < 0 || row < 0 || row >= ROW_COUNT) return false;
  const double zA = Rec(own).transform.position.z;
  const double lo = zA - minZScale / 2 + delta, hi = zA + minZScale / 2 - delta;
  // A record centred at z covers [lo, hi] only when z lies in [hi - half, lo + half]; no record
  // of this row is wider than its reach.
  const double reach = rowReach[size_t(row)];
  const int first = int(std::clamp(std::floor(hi - reach) + columnOfsset - 1, 0.0, double(COLUMN_COUNT)));
  const int last = int(std::clamp(std::floor(lo + reach) + columnOfsset + 1, -1.0,
                                  double(std::min(maxColumn, int32_t(COLUMN_COUNT - 1)))));
  for (int c = first; c <= last; ++c) {
    const int32_t i = Cell(row, c);
    if (i < 0) continue;
    const auto& t = Rec(i).transform;
    const double half = t.scale.z / 2.0;
    if (t.position.z - half <= lo && hi <= t.position.z + half) return true;
  }
  return false;
}

bool TerrainMergeMgr::HasMoreStartGrid(int k, int j, float minZScale) const {
  if (k <= 0) return false;
  return NeighbourCovers(k - 1, k, j, minZScale);
}

bool TerrainMergeMgr::HasMoreEndGrid(int k, int j, float minZScale) const {
  if (k + 1 > maxRow) return false;
  return NeighbourCovers(k + 1, k, j, minZScale);
}

void TerrainMergeMgr::InitGrid(Serializable::Map& map) {
  // The passes add one box per row run and one per column run: rarely more than half as many as
  // the pieces (the storage grows past that when needed).
  records.reserve(records.size() + map.objects.size() * 3 / 2 + 16);
  flags.reserve(records.capacity());
  std::vector<int32_t> grid;
  for (auto& o : map.objects) {
    const bool mergeable = CanBeMerge(o);
    const int32_t i = NewRecord(std::move(o), 0);
    if (mergeable)
      grid.push_back(i);
    else
      Keep(i);
  }
  map.objects.clear();
  for (size_t n = 0; n < grid.size(); ++n) {
    const Serializable::Vector3& p = Rec(grid[n]).transform.position;
    if (n == 0) {
      maxLeft = maxRight = p.z;
      maxDown = maxUp = p.y;
      continue;
    }
    maxLeft = std::max(maxLeft, p.z);
    maxRight = std::min(maxRight, p.z);
    maxDown = std::min(maxDown, p.y);
    maxUp = std::max(maxUp, p.y);
  }
  // The scans stop at the grid's last index (read as empty), so they never leave it.
  auto span = [](float hi, float lo, int count) {
    return int32_t(std::clamp(std::floor(double(hi)) - std::floor(double(lo)) + 1, 0.0, double(count)));
  };
  auto offset = [](float lo) { return int32_t(std::clamp(-std::floor(double(lo)), -2147483648.0, 2147483647.0)); };
  maxRow = span(maxUp, maxDown, ROW_COUNT);
  maxColumn = span(maxLeft, maxRight, COLUMN_COUNT);
  rowOffset = offset(maxDown);
  columnOfsset = offset(maxRight);
  for (int32_t i : grid) Place(i);
}

void TerrainMergeMgr::MergeRow(int row, int a, int b) {
  Serializable::MapObject m;
  m.Clone(Rec(Cell(row, a)));
  m.transform.position = (Rec(Cell(row, a)).transform.position + Rec(Cell(row, b)).transform.position) / 2;
  m.transform.scale.z *= float(b - a + 1);
  for (int c = a; c <= b; ++c) {
    List(terrainMapObjects, Cell(row, c));
    CellRef(row, c) = -1;
  }
  Place(NewRecord(std::move(m), kMade));
}

void TerrainMergeMgr::MergeColumn(int column, int a, int e) {
  const Serializable::MapObject& first = Rec(Cell(a, column));
  const Serializable::MapObject& last = Rec(Cell(e, column));
  Serializable::MapObject m;
  m.Clone(first);
  float minZ = first.transform.scale.z, zMin = first.transform.position.z;
  for (int k = a + 1; k <= e; ++k) {
    const auto& t = Rec(Cell(k, column)).transform;
    if (t.scale.z < minZ) {
      minZ = t.scale.z;
      zMin = t.position.z;
    }
  }
  const bool below = HasMoreStartGrid(a, column, minZ);
  const bool above = HasMoreEndGrid(e, column, minZ);
  const int n = e - a + 1;
  const bool lastLower = last.transform.position.y < first.transform.position.y;
  m.transform.position = (first.transform.position + last.transform.position) / 2;
  Serializable::Vector3& s = m.transform.scale;
  if (below && above) {
    s.y *= float(n + 2);
  } else if (below) {
    m.transform.position.y += lastLower ? 0.5f : -0.5f;
    s.y *= float(n + 1);
  } else if (above) {
    m.transform.position.y += lastLower ? -0.5f : 0.5f;
    s.y *= float(n + 1);
  } else {
    s.y *= float(n);
  }
  s.z = minZ;
  m.transform.position.z = zMin;
  const bool collider = n > 1 || s.z > 1 || s.y > 1;
  const bool merged = n > 1 || below || above;
  const int32_t box = NewRecord(std::move(m), kMade);
  if (collider) List(collideMapObjects, box);
  for (int k = a; k <= e; ++k) {
    const int32_t i = Cell(k, column);
    const float z = Rec(i).transform.scale.z;
    const bool made = flags[size_t(i)] & kMade;
    if (IsFloatEqual(z, minZ)) {
      // A piece the box stands for is drawn as terrain; a lone piece lives on as the box's copy.
      if (!made && (merged || collider)) List(terrainMapObjects, i);
      CellRef(k, column) = -1;
    } else if (z > 1) {
      // A wider row box becomes a collider; a wider piece stays as it is.
      if (made)
        List(collideMapObjects, i);
      else
        Keep(i);
      CellRef(k, column) = -1;
    }
  }
  Place(box);
}

namespace {
// Calls run(a, b) for each run of consecutive occupied cells a..b along 0..last, at the empty cell
// that ends it (the cell after `last` reads empty).
template <class Occupied, class Run>
void ForEachRun(int last, Occupied occupied, Run run) {
  int start = -1;
  for (int i = 0; i <= last + 1; ++i) {
    if (occupied(i)) {
      if (start < 0) start = i;
      continue;
    }
    if (start >= 0) run(start, i - 1);
    start = -1;
  }
}
}  // namespace

void TerrainMergeMgr::MergeGrid() {
  const int rows = std::min(maxRow, int32_t(ROW_COUNT - 1)), columns = std::min(maxColumn, int32_t(COLUMN_COUNT - 1));
  // Rows: a run of two or more cells becomes one box at its middle.
  for (int r = 0; r <= rows; ++r)
    ForEachRun(
        columns, [&](int c) { return Cell(r, c) >= 0; },
        [&](int a, int b) {
          if (b > a) MergeRow(r, a, b);
        });
  // Columns: every run, reaching one cell into a covering row below or above.
  for (int c = 0; c <= columns; ++c)
    ForEachRun(
        rows, [&](int r) { return Cell(r, c) >= 0; }, [&](int a, int e) { MergeColumn(c, a, e); });
}

void TerrainMergeMgr::UpdateObjectsToMap(Serializable::Map& map) {
  // Only a listed record left in the grid is written twice (objects and colliders): it is copied,
  // every other record moves out.
  auto copy = [this](int32_t i) {
    Serializable::MapObject o;
    o.Clone(Rec(i));
    return o;
  };
  map.objects.clear();
  map.objects.reserve(remainMapObjects.size());
  for (int32_t i : remainMapObjects) map.objects.push_back(std::move(Rec(i)));
  for (int r = 0; r < usedRows; ++r) {
    for (int c = 0; c < usedColumns; ++c) {
      const int32_t i = Cell(r, c);
      if (i < 0) continue;
      const auto& s = Rec(i).transform.scale;
      const bool listed = flags[size_t(i)] & kListed;
      // A record no list took is a piece of the player's: it is kept whatever its size.
      if (listed && s.z <= 1 && s.y <= 1)
        map.objects.push_back(copy(i));
      else if (!listed)
        map.objects.push_back(std::move(Rec(i)));
    }
  }
  map.colliders.reserve(map.colliders.size() + collideMapObjects.size());
  for (int32_t i : collideMapObjects) map.colliders.push_back(std::move(Rec(i)));
  map.terrain.reserve(map.terrain.size() + terrainMapObjects.size());
  for (int32_t i : terrainMapObjects) map.terrain.push_back(std::move(Rec(i)));
  // The moved-from records are no longer read; the next Init empties the storage.
}
