// The shipped inspector content: the files are what the look writes, and the registry loads the
// packaged resource and its templates.
#include <gmock/gmock.h>

#include <fstream>
#include <sstream>

#include "editor_panels/inspector/component_editors.h"
#include "editor_panels/inspector/inspector_look.h"
#include "editor_panels/inspector/list_editors.h"
#include "editor_panels/inspector/scalar_editors.h"
#include "editor_panels/inspector/vector_editors.h"
#include "runtime/physics/collider.h"
#include "runtime/render/light.h"
#include "tests/editor_panels/inspector/inspector_fixture.h"

namespace {

// Compares the generated inspector content with the files on disk, then loads that content through
// the registry as the editor would. The fixture leaves the storage source empty, so the registry
// has to find the packaged resource itself. Resets on both sides of a test keep its loaded state
// from leaking into another.
class InspectorContent : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    EditorsMap::Reset();
    EditorsMap::SetStorageSource({});
  }
  void TearDown() override {
    EditorsMap::Reset();
    EngineTest::TearDown();
  }
};

TEST_F(InspectorContent, TheShippedFilesAreWhatTheLookWrites) {
  const auto files = inspector_look::WriteContent();
  // Stops here on a wrong count, because an empty or short list would let the loop below pass
  // without checking everything.
  ASSERT_EQ(files.size(), 24u);  // 21 editors, the collider toggle, the window, the resource
  for (const auto& f : files) {
    SCOPED_TRACE(f.path);
    // Binary mode keeps line endings as stored, so the comparison is byte for byte.
    std::ifstream in(inspectortest::SourceRoot() / "content" / f.path, std::ios::binary);
    ASSERT_TRUE(in) << "missing: run inspector_content content";
    std::stringstream text;
    text << in.rdbuf();
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole files. The loop goes
    // on, so one run names each stale file up to a missing one.
    EXPECT_TRUE(text.str() == f.text) << "stale: run inspector_content content";
  }
}

TEST_F(InspectorContent, TheRegistryServesThePackagedTemplates) {
  struct Case {
    const rt::TypeInfo* type;
    bool property;
    std::function<bool(rt::GameObject*)> carries;
  };
  // The typed null pointer only carries the editor class into the generic lambda; it is never
  // dereferenced.
  const auto has = [](auto* tag) {
    using T = std::remove_pointer_t<decltype(tag)>;
    return [](rt::GameObject* g) { return g->GetComponent<T>() != nullptr; };
  };
  const Case cases[] = {
      {rt::TypeOf<rt::GameObject>(), false, has((GameObjectEditor*)nullptr)},
      {rt::TypeOf<rt::Transform>(), false, has((TransformEditor*)nullptr)},
      {rt::TypeOf<rt::BoxCollider>(), false, has((ColliderEditor*)nullptr)},
      {rt::TypeOf<rt::Light>(), false, has((ComponentEditor*)nullptr)},
      {rt::TypeOf<bool>(), true, has((BoolEditor*)nullptr)},
      {rt::TypeOf<float>(), true, has((FloatEditor*)nullptr)},
      {rt::TypeOf<rt::Quaternion>(), true, has((QuaternionEditor*)nullptr)},
      {rt::TypeOf<std::vector<int>>(), true, has((ListEditor*)nullptr)},
      {rt::TypeOf<rt::Array<int>>(), true, has((ArrayEditor*)nullptr)},
      {rt::TypeOf<rt::Bounds>(), true, has((BoundsEditor*)nullptr)},
  };
  // Created before the first lookup so that errors logged while the resource loads are counted as
  // well.
  enginetest::EngineTest::ErrorCounter errors;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type->fullName());
    rt::Prefab* p =
        c.property ? EditorsMap::GetPropertyEditor(c.type, false) : EditorsMap::GetObjectEditor(c.type, false);
    ASSERT_NE(p, nullptr);
    rt::GameObject* copy = p->Instantiate();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(c.carries(copy));
    // Destroys the instance only; the template stays with the registry.
    rt::Object::DestroyImmediate(copy);
  }
  EXPECT_EQ(errors.errors, 0);
}

}  // namespace
