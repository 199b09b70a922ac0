/*
 * Builds simple meshes and line shapes for drawing in the editor's views, and works out a scale
 * that keeps things the same size on screen. The line functions append to the caller's LineBatch,
 * two vertices per segment, so an odd number would shift every later pair. They add shapes in
 * local space, carried out by the given matrix, with angles in radians. Circles and capsules are
 * composed from DrawArcGL.
 */
#include "editor/runtime/runtime_graphics.h"

#include <cmath>

#include "runtime/engine/object.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/transform.h"
#include "runtime/render/camera.h"
#include "runtime/render/mesh.h"

namespace {
rt::Ref<rt::Mesh> quad;
}  // namespace

RT_STATIC_RESET(RuntimeGraphics, { quad = nullptr; });

// Made on first use and then shared by all callers, so a change to the returned mesh shows
// everywhere. After a static reset the next call builds a new one.
rt::Mesh* RuntimeGraphics::m_quadMesh() {
  if (!quad) quad = CreateQuadMesh(1, 1);
  return quad.get();
}

rt::Mesh* RuntimeGraphics::CreateQuadMesh(float w, float h) {
  auto* mesh = rt::Object::New<rt::Mesh>();
  mesh->SetName("quad");
  mesh->SetVertices({{-w / 2, h / 2, 0}, {w / 2, h / 2, 0}, {w / 2, -h / 2, 0}, {-w / 2, -h / 2, 0}});
  // The corners run top left, top right, bottom right, bottom left; both triangles share the
  // diagonal from corner 3 to corner 1.
  mesh->SetTriangles({3, 1, 0, 3, 2, 1});
  // u is 1 on the left and v is 0 at the top, so a texture appears turned by half a circle.
  mesh->SetUV({{1, 0}, {0, 0}, {0, 1}, {1, 1}});
  mesh->RecalculateNormals();
  return mesh;
}

rt::Mesh* RuntimeGraphics::CreateCubeMesh(rt::Color color, rt::Vector3 center, float scale, float cubeLength,
                                          float cubeWidth, float cubeHeight) {
  // Half sizes: length lies along x, width along y, height along z. Scale 2 with length 3 reaches
  // 3 to each side of the center, which is itself not scaled.
  const float l = scale * cubeLength / 2, w = scale * cubeWidth / 2, h = scale * cubeHeight / 2;
  const rt::Vector3 p[8] = {center + rt::Vector3(-l, -w, h), center + rt::Vector3(l, -w, h),
                            center + rt::Vector3(l, -w, -h), center + rt::Vector3(-l, -w, -h),
                            center + rt::Vector3(-l, w, h),  center + rt::Vector3(l, w, h),
                            center + rt::Vector3(l, w, -h),  center + rt::Vector3(-l, w, -h)};
  const int faces[6][4] = {{0, 1, 2, 3}, {7, 4, 0, 3}, {4, 5, 1, 0}, {6, 7, 3, 2}, {5, 6, 2, 1}, {7, 6, 5, 4}};
  std::vector<rt::Vector3> vertices;
  std::vector<int> triangles;
  for (int f = 0; f < 6; ++f) {
    // Corners are repeated for each face instead of shared, so the recalculated normals stay flat
    // and edges look sharp.
    for (int corner : faces[f]) vertices.push_back(p[corner]);
    // Each face owns four vertices in a row: face 2 starts at 8 and gives triangles 11, 9, 8 and
    // 11, 10, 9.
    const int b = 4 * f;
    triangles.insert(triangles.end(), {b + 3, b + 1, b, b + 3, b + 2, b + 1});
  }
  auto* mesh = rt::Object::New<rt::Mesh>();
  mesh->SetName("cube");
  mesh->SetVertices(std::move(vertices));
  mesh->SetTriangles(std::move(triangles));
  // One color per vertex: 6 faces of 4 corners make 24, which must follow any change to the face
  // table.
  mesh->SetColors(std::vector<rt::Color>(24, color));
  mesh->RecalculateNormals();
  return mesh;
}

// Returns the world length that covers 90 pixels of screen height at `position`. An orthographic
// size of 5 on 900 pixels gives 10 / 900 * 90 = 1.
float RuntimeGraphics::GetScreenScale(const rt::Vector3& position, const rt::Camera* camera) {
  const float height = float(camera->pixelHeight());
  if (camera->orthographic()) return 2 * camera->orthographicSize() / height * 90;
  const rt::Transform* t = camera->transform();
  // Depth along the view direction, not straight distance, so moving sideways keeps the scale. It
  // is negative behind the camera, and so is the result.
  const float d = rt::Vector3::Dot(position - t->position(), t->forward());
  return 2 * d * std::tan(camera->fieldOfView() / 2 * float(M_PI) / 180) / height * 90;
}

void RuntimeGraphics::DrawArcGL(LineBatch& gl, const rt::Matrix4x4& transform, const rt::Vector3& offset, float radius,
                                int pointsCount, float fromAngle, float toAngle) {
  // Also keeps the division below from a zero count.
  if (pointsCount < 1) return;
  const float step = (toAngle - fromAngle) / float(pointsCount);
  auto at = [&](float a) {
    return transform.MultiplyPoint(rt::Vector3(std::cos(a) * radius, std::sin(a) * radius, 0) + offset);
  };
  float a = fromAngle;
  for (int i = 0; i < pointsCount; ++i) {
    gl.vertices.push_back(at(a));
    // The same running angle ends one segment and starts the next, so they meet exactly. Four
    // segments push eight vertices.
    a += step;
    gl.vertices.push_back(at(a));
  }
}

void RuntimeGraphics::DrawCircleGL(LineBatch& gl, const rt::Matrix4x4& transform, float radius, int pointsCount) {
  DrawArcGL(gl, transform, rt::Vector3::zero, radius, pointsCount, 0, 6.2831855f);
}

// Draws only the side lines, parallel to local z and `length` long, with the same radius at both
// ends. None stands at toAngle: four lines over a full turn fall at 0, 90, 180 and 270 degrees,
// without doubling the first.
void RuntimeGraphics::DrawWireConeGL(LineBatch& gl, const rt::Matrix4x4& transform, const rt::Vector3& offset,
                                     float radius, float length, int pointsCount, float fromAngle, float toAngle) {
  if (pointsCount < 1) return;
  const float step = (toAngle - fromAngle) / float(pointsCount);
  float a = fromAngle;
  for (int i = 0; i < pointsCount; ++i, a += step) {
    const rt::Vector3 p = rt::Vector3(std::cos(a) * radius, std::sin(a) * radius, 0) + offset;
    gl.vertices.push_back(transform.MultiplyPoint(p));
    gl.vertices.push_back(transform.MultiplyPoint(p + rt::Vector3(0, 0, length)));
  }
}

void RuntimeGraphics::DrawCapsule2DGL(LineBatch& gl, const rt::Matrix4x4& transform, float radius, float height,
                                      int pointsCount) {
  // `height` separates the arc centers, so radius 1 and height 2 span -2 to 2 on y. The halved
  // count rounds down: 9 gives four segments per arc, and 1 gives no arcs.
  DrawArcGL(gl, transform, {0, height / 2, 0}, radius, pointsCount / 2, 0, 3.1415927f);
  DrawArcGL(gl, transform, {0, -height / 2, 0}, radius, pointsCount / 2, 3.1415927f, 6.2831855f);
  // The straight sides join the arc ends at x = radius and x = -radius.
  for (float side : {radius, -radius}) {
    gl.vertices.push_back(transform.MultiplyPoint({side, height * 0.5f, 0}));
    gl.vertices.push_back(transform.MultiplyPoint({side, height * -0.5f, 0}));
  }
}
