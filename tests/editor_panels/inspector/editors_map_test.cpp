// The editor registry: which template index (and enabled flag) each kind of type reaches, for row
// editors and for object editors, and the material editors read from the storage.
#include <gmock/gmock.h>

#include "editor_panels/inspector/editors_map.h"
#include "editor_panels/inspector/property_editor.h"
#include "maps/level/customer_property.h"
#include "maps/serializable/serializable_vector3.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/transform.h"
#include "runtime/math/geometry.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/joint.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/render/camera.h"
#include "runtime/render/light.h"
#include "runtime/render/material.h"
#include "runtime/render/renderer.h"
#include "tests/runtime/engine/engine_fixture.h"

namespace mapstest {
// Feeds the registry a storage of 21 distinct templates whose position in a list is their
// identity, so each answer can be turned back into an index and checked against a table. The small
// types declared first are registered with the reflection system and give the lookups an enum, a
// plain struct and components at different distances from known bases. The fixture installs the
// storage before a test and removes it afterwards, because the registry is reached through static
// calls and outlives the fixture.
enum class Shade { Dark = 0, Light = 1 };
struct Record {
  int n = 0;
};
class DirectProperty : public CustomerPropertyBase {};
// One level further from CustomerPropertyBase than DirectProperty. That extra level changes the
// expected object editor from index 17, enabled, to none.
class IndirectProperty : public DirectProperty {};
// Gets no object editor, although its immediate base ScriptBehaviour is itself expected at index
// 17: a script does not inherit that entry.
class GameScript : public rt::ScriptBehaviour {};
}  // namespace mapstest

RT_TYPE(mapstest::Shade) { RT_ENUM_VALUES(t, mapstest::Shade, Dark, Light); }
RT_TYPE(mapstest::Record) { t.Field("n", &mapstest::Record::n); }
RT_TYPE(mapstest::DirectProperty, CustomerPropertyBase) {}
RT_TYPE(mapstest::IndirectProperty, mapstest::DirectProperty) {}
RT_TYPE(mapstest::GameScript, rt::ScriptBehaviour) {}

namespace {

using rt::TypeOf;

class EditorsMapTest : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    storage = rt::GameObject::Create("storage")->AddComponent<EditorsMapStorage>();
    // Indices 0 to 20 cover the highest one expected below, 20 for the map vector. Both lists are
    // filled in the same order, so a position in prefabs is also the registry's index.
    for (int i = 0; i < 21; ++i) {
      // Each template is told apart by its name.
      auto* root = rt::GameObject::Create("editor " + std::to_string(i));
      prefabs.push_back(rt::Object::New<rt::Prefab>(rt::Template::Capture(root)));
      storage->Editors.push_back(prefabs.back());
    }
    EditorsMap::Reset();
    // The lambda reads the member through this at each call, so it must not stay installed once
    // the fixture is gone. TearDown replaces it with an empty source.
    EditorsMap::SetStorageSource([this] { return storage; });
  }
  void TearDown() override {
    EditorsMap::Reset();
    EditorsMap::SetStorageSource({});
    // These are raw pointers, so clearing drops them without destroying the templates.
    prefabs.clear();
    EngineTest::TearDown();
  }
  // Searches by pointer identity. A null template matches no entry and gives -1, which is how the
  // tables write "no editor".
  int IndexOf(rt::Prefab* p) {
    for (size_t i = 0; i < prefabs.size(); ++i)
      if (prefabs[i] == p) return int(i);
    return -1;
  }
  EditorsMapStorage* storage = nullptr;
  std::vector<rt::Prefab*> prefabs;
};

TEST_F(EditorsMapTest, RowEditorsByMemberType) {
  struct Case {
    const char* name;
    const rt::TypeInfo* type;
    int index;
  };
  // All scene references share index 2, whether component, transform or game object. Indices 0 and
  // 17 to 19 are absent here because they belong to the object editors.
  const Case cases[] = {
      {"list", TypeOf<std::vector<int>>(), 5},
      {"array", TypeOf<rt::Array<float>>(), 6},
      {"enum", TypeOf<mapstest::Shade>(), 4},
      {"record class", TypeOf<mapstest::Record>(), 1},
      {"component", TypeOf<rt::BoxCollider>(), 2},
      {"transform", TypeOf<rt::Transform>(), 2},
      {"scene object", TypeOf<rt::GameObject>(), 2},
      {"bool", TypeOf<bool>(), 3},
      {"string", TypeOf<std::string>(), 7},
      {"int", TypeOf<int32_t>(), 8},
      {"float", TypeOf<float>(), 9},
      {"vector2", TypeOf<rt::Vector2>(), 11},
      {"vector3", TypeOf<rt::Vector3>(), 12},
      {"vector4", TypeOf<rt::Vector4>(), 13},
      {"quaternion", TypeOf<rt::Quaternion>(), 14},
      {"colour", TypeOf<rt::Color>(), 15},
      {"bounds", TypeOf<rt::Bounds>(), 16},
      {"map vector", TypeOf<Serializable::Vector3>(), 20},
      {"range", TypeOf<Range>(), 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IndexOf(EditorsMap::GetPropertyEditor(c.type, false)), c.index);
    EXPECT_TRUE(EditorsMap::IsPropertyEditorEnabled(c.type));
  }
}

TEST_F(EditorsMapTest, ObjectEditorsByObjectType) {
  struct Case {
    const char* name;
    const rt::TypeInfo* type;
    int index;  // -1: none
    bool enabled;
  };
  // Index and enabled flag are separate answers: the camera has template 17 yet is disabled.
  // Colliders differ too, as box, capsule and sphere reach 18 while the mesh collider gets the
  // general 17.
  const Case cases[] = {
      {"scene object", TypeOf<rt::GameObject>(), 0, true},
      {"direct property subclass", TypeOf<mapstest::DirectProperty>(), 17, true},
      {"indirect property subclass", TypeOf<mapstest::IndirectProperty>(), -1, false},
      {"property base", TypeOf<CustomerPropertyBase>(), 17, true},
      {"camera", TypeOf<rt::Camera>(), 17, false},
      {"game script", TypeOf<mapstest::GameScript>(), -1, false},
      {"script base", TypeOf<rt::ScriptBehaviour>(), 17, false},
      {"component root", TypeOf<rt::Component>(), 17, true},
      {"box collider", TypeOf<rt::BoxCollider>(), 18, true},
      {"capsule collider", TypeOf<rt::CapsuleCollider>(), 18, true},
      {"sphere collider", TypeOf<rt::SphereCollider>(), 18, true},
      {"mesh collider", TypeOf<rt::MeshCollider>(), 17, true},
      {"fixed joint", TypeOf<rt::FixedJoint>(), 17, true},
      {"hinge joint", TypeOf<rt::HingeJoint>(), 17, true},
      {"spring joint", TypeOf<rt::SpringJoint>(), 17, true},
      {"light", TypeOf<rt::Light>(), 17, true},
      {"mesh filter", TypeOf<rt::MeshFilter>(), 17, true},
      {"mesh renderer", TypeOf<rt::MeshRenderer>(), 17, true},
      {"skinned mesh renderer", TypeOf<rt::SkinnedMeshRenderer>(), 17, true},
      {"rigid body", TypeOf<rt::Rigidbody>(), 17, true},
      {"transform", TypeOf<rt::Transform>(), 19, true},
      {"list", TypeOf<std::vector<int>>(), -1, false},
      {"int", TypeOf<int32_t>(), -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EditorsMap::IsObjectEditorEnabled(c.type), c.enabled);
    // Passing true does not filter out disabled entries, since the camera and the script base
    // still return their template.
    EXPECT_EQ(IndexOf(EditorsMap::GetObjectEditor(c.type, true)), c.index);
  }
}

TEST_F(EditorsMapTest, AMissingStorageKeepsTheTypeTableButGivesNoTemplates) {
  // The source is present but yields null, unlike the empty source set in TearDown.
  EditorsMap::SetStorageSource([] { return nullptr; });
  enginetest::EngineTest::ErrorCounter errors;
  std::vector<std::string> lines;
  const int token =
      rt::LogEvents::AddThreaded([&](const std::string& m, const std::string&, rt::LogType) { lines.push_back(m); });
  const auto d = EditorsMap::GetEditorDescriptor(TypeOf<int32_t>(), true, false);
  // The listener captures the local lines by reference, so it is removed before the assertion
  // below can leave the test early.
  rt::LogEvents::Remove(token);
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->Index, 8);
  // The index is still 8, as in the row table, but there is no storage to turn it into a template.
  EXPECT_EQ(EditorsMap::GetPropertyEditor(TypeOf<int32_t>(), false), nullptr);
  EXPECT_THAT(lines, ::testing::ElementsAre("Editors map is null"));
  // The counter spans both lookups while the listener heard only the first, so this also shows
  // that the second lookup reports no further error.
  EXPECT_EQ(errors.errors, 1);
}

TEST_F(EditorsMapTest, MaterialEditorsByShaderFirstEntryWins) {
  rt::Shader& first = *rt::Shader::Find("inspect/a");
  rt::Shader& second = *rt::Shader::Find("inspect/b");
  rt::Shader& unknown = *rt::Shader::Find("inspect/c");
  // The three lists are matched by position. The first shader appears at 0 and 2 with different
  // editors and flags, so getting template 3 and true, not 5 and false, proves that the earlier
  // entry is kept.
  storage->Shaders = {&first, &second, &first};
  storage->MaterialEditors = {prefabs[3], prefabs[4], prefabs[5]};
  storage->IsMaterialEditorEnabled = {true, false, false};
  storage->DefaultMaterialEditor = prefabs[6];
  EXPECT_EQ(IndexOf(EditorsMap::GetMaterialEditor(&first, true)), 3);
  EXPECT_TRUE(EditorsMap::IsMaterialEditorEnabled(&first));
  EXPECT_EQ(IndexOf(EditorsMap::GetMaterialEditor(&second, true)), 4);
  EXPECT_FALSE(EditorsMap::IsMaterialEditorEnabled(&second));
  // With true, only a shader's own entry counts; with false, an unlisted shader falls back to the
  // default, template 6.
  EXPECT_EQ(EditorsMap::GetMaterialEditor(&unknown, true), nullptr);
  EXPECT_EQ(IndexOf(EditorsMap::GetMaterialEditor(&unknown, false)), 6);
  // Having a default to fall back on does not make an unlisted shader enabled.
  EXPECT_FALSE(EditorsMap::IsMaterialEditorEnabled(&unknown));
}

TEST_F(EditorsMapTest, WithoutPerShaderEntriesThereIsNoDefaultMaterialEditor) {
  // Only the default is set and the shader lists stay untouched, so even a lookup that permits the
  // fallback returns null.
  storage->DefaultMaterialEditor = prefabs[6];
  rt::Shader& shader = *rt::Shader::Find("inspect/d");
  EXPECT_EQ(EditorsMap::GetMaterialEditor(&shader, false), nullptr);
}

}  // namespace
