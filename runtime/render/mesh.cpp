/*
 * Holds a mesh's vertex, index and attribute lists and validates what is put into them. Vertices
 * have to be set first, because the index and attribute setters check their input against the
 * current vertex count and leave the mesh as it was on a mismatch. Setters that accept their input
 * raise the version counter that tells readers to refresh.
 */
#include "runtime/render/mesh.h"

#include "runtime/engine/log.h"

namespace rt {

Mesh::Mesh(const Mesh* s) {
  if (!s) return;
  SetName(s->name() + " Instance");
  vertices_ = s->vertices_;
  triangles_ = s->triangles_;
  uv_ = s->uv_;
  colors_ = s->colors_;
  normals_ = s->normals_;
  bounds_ = s->bounds_;
}

void Mesh::SetVertices(std::vector<Vector3> v) {
  vertices_ = std::move(v);
  // Triangles that point past the new vertex list would be garbage: drop them like the engine refuses them.
  for (int i : triangles_)
    if (i >= int(vertices_.size())) {
      // One bad index empties the whole list, not just its triangle. Only the upper bound needs
      // testing, as SetTriangles has already refused negative indices.
      triangles_.clear();
      break;
    }
  RecalculateBounds();
  ++version_;
}

bool Mesh::SetTriangles(std::vector<int> t) {
  if (t.size() % 3 != 0) {
    Debug::LogError("Mesh.triangles: the number of indices must be a multiple of 3");
    return false;
  }
  for (int i : t)
    if (i < 0 || i >= int(vertices_.size())) {
      Debug::LogError("Mesh.triangles: some indices reference out of bounds vertices");
      return false;
    }
  triangles_ = std::move(t);
  ++version_;
  return true;
}

void Mesh::SetUV(std::vector<Vector2> uv) {
  // An empty list passes the check and so removes the UVs; colours and normals work the same way.
  if (!uv.empty() && uv.size() != vertices_.size()) {
    Debug::LogError("Mesh.uv: the array must have as many entries as there are vertices");
    return;
  }
  uv_ = std::move(uv);
  ++version_;
}

void Mesh::SetColors(std::vector<Color> c) {
  if (!c.empty() && c.size() != vertices_.size()) {
    Debug::LogError("Mesh.colors: the array must have as many entries as there are vertices");
    return;
  }
  colors_ = std::move(c);
  ++version_;
}

void Mesh::SetNormals(std::vector<Vector3> n) {
  if (!n.empty() && n.size() != vertices_.size()) {
    Debug::LogError("Mesh.normals: the array must have as many entries as there are vertices");
    return;
  }
  normals_ = std::move(n);
  ++version_;
}

void Mesh::RecalculateBounds() {
  if (vertices_.empty()) {
    bounds_ = Bounds();
    return;
  }
  // Starting from a vertex and not from zero keeps the origin out of the box: x values 5 and 7
  // give 5 to 7, not 0 to 7.
  Vector3 mn = vertices_[0], mx = vertices_[0];
  for (auto& v : vertices_) {
    mn = Vector3::Min(mn, v);
    mx = Vector3::Max(mx, v);
  }
  bounds_.SetMinMax(mn, mx);
}

void Mesh::RecalculateNormals() {
  std::vector<Vector3> n(vertices_.size(), Vector3::zero);
  for (size_t i = 0; i + 2 < triangles_.size(); i += 3) {
    int a = triangles_[i], b = triangles_[i + 1], c = triangles_[i + 2];
    // Clockwise winding faces the viewer in the engine's left-handed space.
    Vector3 face = Vector3::Cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
    // The cross product's length is twice the triangle's area, so larger faces pull a shared
    // vertex's normal further towards their own.
    n[a] += face;
    n[b] += face;
    n[c] += face;
  }
  for (auto& v : n) v = v.normalized();
  normals_ = std::move(n);
  ++version_;
}

void Mesh::Clear(bool) {
  vertices_.clear();
  triangles_.clear();
  uv_.clear();
  colors_.clear();
  normals_.clear();
  bounds_ = Bounds();
  ++version_;
}

}  // namespace rt
