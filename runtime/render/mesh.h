#pragma once
// Meshes: vertices with optional UVs, colours and normals, and one triangle list.
#include <vector>

#include "runtime/engine/object.h"
#include "runtime/math/color.h"
#include "runtime/math/geometry.h"

namespace rt {

class Mesh final : public Object {
 public:
  Mesh() = default;
  // A copy (for instanced meshes).
  explicit Mesh(const Mesh* source);

  const std::vector<Vector3>& vertices() const { return vertices_; }
  // Setting vertices recalculates the bounds, as the engine does.
  void SetVertices(std::vector<Vector3> v);
  const std::vector<int>& triangles() const { return triangles_; }
  // Refused (error log, unchanged) when the count is not a multiple of 3 or an index is out of range.
  bool SetTriangles(std::vector<int> t);
  const std::vector<Vector2>& uv() const { return uv_; }
  void SetUV(std::vector<Vector2> uv);
  const std::vector<Color>& colors() const { return colors_; }
  void SetColors(std::vector<Color> c);
  const std::vector<Vector3>& normals() const { return normals_; }
  void SetNormals(std::vector<Vector3> n);
  int vertexCount() const { return int(vertices_.size()); }
  int subMeshCount() const { return 1; }

  Bounds bounds() const { return bounds_; }
  void SetBounds(Bounds b) { bounds_ = b; }
  void RecalculateBounds();
  // Per-vertex normals: the normalised sum of the face normals of the triangles using the vertex.
  void RecalculateNormals();
  void Clear(bool keepVertexLayout = true);
  // Bumped on every change (renderers cache on it).
  int version() const { return version_; }

 private:
  std::vector<Vector3> vertices_;
  std::vector<int> triangles_;
  std::vector<Vector2> uv_;
  std::vector<Color> colors_;
  std::vector<Vector3> normals_;
  Bounds bounds_;
  int version_ = 0;
};

}  // namespace rt
