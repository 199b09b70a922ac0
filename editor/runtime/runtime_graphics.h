#pragma once
// Simple meshes of the runtime editor (a quad, a coloured box: the picking box of exposed objects)
// and gizmo outlines (circles, arcs, a wire cone, a flat capsule) emitted as line segments into a
// batch the caller holds.
#include <vector>

#include "runtime/engine/fwd.h"
#include "runtime/math/color.h"
#include "runtime/math/matrix4x4.h"
#include "runtime/math/vector.h"

class RuntimeGraphics {
 public:
  // Pairs of points, each pair one segment.
  struct LineBatch {
    std::vector<rt::Vector3> vertices;
  };

  // The unit quad, made on first use.
  static rt::Mesh* m_quadMesh();

  static rt::Mesh* CreateQuadMesh(float quadWidth = 1, float quadHeight = 1);
  // A box of scale x (length along x, width along y, height along z) around `center`: four
  // vertices per face, one colour.
  static rt::Mesh* CreateCubeMesh(rt::Color color, rt::Vector3 center, float scale, float cubeLength = 1,
                                  float cubeWidth = 1, float cubeHeight = 1);
  // The world size that covers 90 pixels of the camera's height at `position`.
  static float GetScreenScale(const rt::Vector3& position, const rt::Camera* camera);

  static void DrawCircleGL(LineBatch& gl, const rt::Matrix4x4& transform, float radius, int pointsCount);
  // Angles in radians.
  static void DrawArcGL(LineBatch& gl, const rt::Matrix4x4& transform, const rt::Vector3& offset, float radius,
                        int pointsCount, float fromAngle, float toAngle);
  static void DrawWireConeGL(LineBatch& gl, const rt::Matrix4x4& transform, const rt::Vector3& offset, float radius,
                             float length, int pointsCount, float fromAngle, float toAngle);
  static void DrawCapsule2DGL(LineBatch& gl, const rt::Matrix4x4& transform, float radius, float height,
                              int pointsCount);
};
