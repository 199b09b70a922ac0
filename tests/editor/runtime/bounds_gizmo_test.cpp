// Object bounds and the runtime editor's meshes and gizmo outlines, with their numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "editor/runtime/game_object_extensions.h"
#include "editor/runtime/runtime_graphics.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/transform.h"
#include "runtime/render/camera.h"
#include "runtime/render/mesh.h"
#include "runtime/render/renderer.h"
#include "tests/runtime/engine/engine_fixture.h"

namespace {

// Checks geometry against figures worked out by hand: the box around an object and its children,
// the vertex and index order of generated meshes, and the line segments of the outlines. The
// bounds test builds scene objects from one shared unit cube, while the mesh and outline tests
// call the graphics functions directly and read back what they return or append. Float positions
// and sizes are compared with a small tolerance, counts and index lists exactly.
class BoundsTest : public enginetest::EngineTest {
 protected:
  // A mesh renderer drawing a unit cube at `at`, scaled by `size`.
  rt::GameObject* Box(const char* name, rt::Vector3 at, rt::Vector3 size, rt::Transform* parent = nullptr) {
    // Made on first use and then shared by all boxes of the test, so their sizes differ only
    // through the transform's scale.
    if (!cube) cube = RuntimeGraphics::CreateCubeMesh(rt::Color::white, {}, 1);
    rt::GameObject* g = rt::GameObject::Create(name, parent);
    // The position is in world space but the scale is local, so a child's true size also depends
    // on its parent; the one parent used here has scale 1.
    g->transform()->SetPosition(at);
    g->transform()->SetLocalScale(size);
    g->AddComponent<rt::MeshFilter>()->SetSharedMesh(cube);
    g->AddComponent<rt::MeshRenderer>();
    return g;
  }
  rt::Mesh* cube = nullptr;
};

// Compares axis by axis, so a failure shows which coordinate is off, and the label tells which
// check it came from.
void ExpectNear(rt::Vector3 got, rt::Vector3 want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-4) << what;
  EXPECT_NEAR(got.y, want.y, 1e-4) << what;
  EXPECT_NEAR(got.z, want.z, 1e-4) << what;
}

TEST_F(BoundsTest, BoundsOfObjectsAndTheirRenderers) {
  rt::GameObject* bare = rt::GameObject::Create("bare");
  bare->transform()->SetPosition({1, 2, 3});
  // With nothing to draw there is no size to measure, so a small box of 0.5 at the object's
  // position is returned, never an empty one.
  rt::Bounds b = GameObjectExtensions::CalculateBounds(bare);
  ExpectNear(b.center, {1, 2, 3}, "no renderer: centre");
  ExpectNear(b.size(), {0.5f, 0.5f, 0.5f}, "no renderer: size 0.5");

  rt::GameObject* flat = rt::GameObject::Create("flat");
  flat->transform()->SetPosition({4, 0, 0});
  flat->AddComponent<rt::SpriteRenderer>();  // no sprite: a zero box on its position
  // A renderer exists but its box has no size, which is a separate case from having no renderer:
  // the fallback here is 1, not 0.5.
  b = GameObjectExtensions::CalculateBounds(flat);
  ExpectNear(b.center, {4, 0, 0}, "zero renderers: centre");
  ExpectNear(b.size(), {1, 1, 1}, "zero renderers: size 1");

  rt::GameObject* parent = Box("parent", {0, 0, 0}, {1, 1, 1});
  // The child spans 2 to 4 on z and -1 to 1 on x and y, the parent -0.5 to 0.5 on each axis. The
  // union therefore runs from (-1, -1, -0.5) to (1, 1, 4).
  Box("child", {0, 0, 3}, {2, 2, 2}, parent->transform());
  b = GameObjectExtensions::CalculateBounds(parent);
  ExpectNear(b.min(), {-1, -1, -0.5f}, "with the child: min");
  ExpectNear(b.max(), {1, 1, 4}, "with the child: max");

  // The result is again aligned to the axes, so it grows to cover the turned box. With half sizes
  // of 1, y and z each become cos 45 + sin 45 = 1.414, while x, the axis of the turn, stays 1.
  const rt::Bounds turned = GameObjectExtensions::TransformBounds(
      rt::Matrix4x4::Rotate(rt::Quaternion::Euler(45, 0, 0)), rt::Bounds({}, {2, 2, 2}));
  ExpectNear(turned.extents, {1, std::sqrt(2.0f), std::sqrt(2.0f)}, "45 degrees about x");
}

TEST_F(BoundsTest, MeshesInTheirVertexOrder) {
  // The scale 2 multiplies the sides 1, 2 and 3, so the half sizes are 1, 2 and 3 and the corners
  // below can be read off directly.
  rt::Mesh* c = RuntimeGraphics::CreateCubeMesh(rt::Color::red, {0, 0, 0}, 2, 1, 2, 3);
  EXPECT_EQ(c->name(), "cube");
  // Faces share no vertices: 6 faces of 4 make 24, and 6 faces of two triangles make 36 indices.
  ASSERT_EQ(c->vertexCount(), 24);
  ASSERT_EQ(c->triangles().size(), 36u);
  ExpectNear(c->bounds().size(), {2, 4, 6}, "2 x 4 x 6");
  // Face 1 (x = -L/2) is p7, p4, p0, p3; face 5 (y = +W/2) p7, p6, p5, p4.
  ExpectNear(c->vertices()[4], {-1, 2, -3}, "p7");
  ExpectNear(c->vertices()[5], {-1, 2, 3}, "p4");
  ExpectNear(c->vertices()[6], {-1, -2, 3}, "p0");
  ExpectNear(c->vertices()[7], {-1, -2, -3}, "p3");
  // Face 5 begins at vertex 5 x 4 = 20, so 21 is its second corner.
  ExpectNear(c->vertices()[21], {1, 2, -3}, "p6");
  // Six indices per face put face 2 at 12 to 17. Its vertices start at 8, and adding 8 to the
  // quad's pattern 3, 1, 0, 3, 2, 1 gives the list below.
  const std::vector<int> face2(c->triangles().begin() + 12, c->triangles().begin() + 18);
  EXPECT_EQ(face2, (std::vector<int>{11, 9, 8, 11, 10, 9}));
  EXPECT_EQ(c->colors(), std::vector<rt::Color>(24, rt::Color::red));

  rt::Mesh* q = RuntimeGraphics::CreateQuadMesh(1, 1);
  EXPECT_EQ(q->name(), "quad");
  EXPECT_EQ(q->vertexCount(), 4);
  EXPECT_EQ(q->triangles(), (std::vector<int>{3, 1, 0, 3, 2, 1}));
  ExpectNear(q->vertices()[0], {-0.5f, 0.5f, 0}, "first corner");
  // Two calls must return the same pointer: the mesh is shared, not built anew each time.
  EXPECT_EQ(RuntimeGraphics::m_quadMesh(), RuntimeGraphics::m_quadMesh());
}

TEST_F(BoundsTest, GizmoOutlinesEmitSegments) {
  const rt::Matrix4x4 at = rt::Matrix4x4::Translate({0, 0, 5});
  struct Case {
    const char* name;
    // A plain function pointer is enough because none of the lambdas captures anything.
    void (*draw)(RuntimeGraphics::LineBatch&, const rt::Matrix4x4&);
    size_t vertices;
  };
  const Case cases[] = {
      {"circle of 16",
       [](RuntimeGraphics::LineBatch& gl, const rt::Matrix4x4& m) { RuntimeGraphics::DrawCircleGL(gl, m, 1, 16); }, 32},
      {"capsule of 5: two arcs of 2 and two sides",
       [](RuntimeGraphics::LineBatch& gl, const rt::Matrix4x4& m) { RuntimeGraphics::DrawCapsule2DGL(gl, m, 1, 2, 5); },
       12},
      {"cone of 8",
       [](RuntimeGraphics::LineBatch& gl, const rt::Matrix4x4& m) {
         RuntimeGraphics::DrawWireConeGL(gl, m, {}, 1, 2, 8, 0, 6.2831855f);
       },
       16},
      {"no points",
       [](RuntimeGraphics::LineBatch& gl, const rt::Matrix4x4& m) {
         RuntimeGraphics::DrawArcGL(gl, m, {}, 1, 0, 0, 1);
       },
       0},
  };
  for (const Case& c : cases) {
    // A fresh batch for each case, since drawing appends to the list.
    RuntimeGraphics::LineBatch gl;
    c.draw(gl, at);
    // Vertices come in pairs, two to a segment: 16 segments give 32, and the capsule's 2 + 2 + 2
    // segments give 12.
    EXPECT_EQ(gl.vertices.size(), c.vertices) << c.name;
  }
  RuntimeGraphics::LineBatch circle;
  RuntimeGraphics::DrawCircleGL(circle, at, 2, 4);
  ExpectNear(circle.vertices[0], {2, 0, 5}, "first point, carried through the matrix");
  // With 4 segments on a radius of 2, the first one ends after 90 degrees, at (0, 2). The matrix
  // only adds 5 on z.
  ExpectNear(circle.vertices[1], {0, 2, 5}, "a quarter on");
  ExpectNear(circle.vertices.back(), {2, 0, 5}, "closed");
  RuntimeGraphics::LineBatch cone;
  RuntimeGraphics::DrawWireConeGL(cone, at, {}, 1, 2, 4, 0, 6.2831855f);
  // The matrix contributes 5 and the length 2, which makes z = 7 at radius 1.
  ExpectNear(cone.vertices[1], {1, 0, 7}, "moved along z by the length");

  auto* cam = rt::GameObject::Create("cam")->AddComponent<rt::Camera>();
  cam->SetOrthographic(true);
  cam->SetOrthographicSize(5);
  // An orthographic size of 5 is half the visible height, so 10 units fill the screen's pixels.
  EXPECT_NEAR(RuntimeGraphics::GetScreenScale({}, cam), 10.0f / float(cam->pixelHeight()) * 90, 1e-4);
  cam->SetOrthographic(false);
  cam->SetFieldOfView(90);
  // At a field of view of 90 degrees, the height visible at distance 3 is 2 x 3 x tan 45 = 6. The
  // closing 90 is the same factor as in the orthographic check, not the angle.
  EXPECT_NEAR(RuntimeGraphics::GetScreenScale({0, 0, 3}, cam), 6.0f / float(cam->pixelHeight()) * 90, 1e-3);
}

}  // namespace
