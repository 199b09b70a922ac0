#pragma once
// The registry served by the inspector's own templates (as the shipped resource is), a canvas to
// put rows and editors on, and row helpers.
#include <gtest/gtest.h>

#include <filesystem>

#include "editor/runtime/runtime_editor_application.h"
#include "editor_panels/inspector/editors_map.h"
#include "editor_panels/inspector/inspector_look.h"
#include "editor_panels/inspector/list_editors.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/transform.h"
#include "runtime/render/render_loop.h"
#include "runtime/render/screen.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/rect_transform.h"
#include "tests/runtime/engine/engine_fixture.h"

namespace inspectortest {

// The source tree's root: __FILE__ is absolute, or relative to the build folder (two above the
// test binary).
inline std::filesystem::path SourceRoot() {
  std::filesystem::path file(__FILE__);
  if (file.is_relative()) file = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / file;
  return file.parent_path().parent_path().parent_path().parent_path();
}

class InspectorTest : public enginetest::EngineTest {
 public:
  static constexpr int kScreenWidth = 320, kScreenHeight = 240;

 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RuntimeEditorApplication::Reset();
    storage = inspector_look::MakeStorage();
    EditorsMap::Reset();
    EditorsMap::SetStorageSource([this] { return storage; });
    rt::Screen::SetResolution(kScreenWidth, kScreenHeight);
    auto* go = rt::GameObject::Create("canvas");
    canvas = go->AddComponent<rt::Canvas>();
    auto* panel = rt::GameObject::Create("panel", go->transform());
    auto* rect = panel->AddComponent<rt::RectTransform>();
    rect->SetAnchorMin({0, 0});
    rect->SetAnchorMax({1, 1});
    rect->SetSizeDelta({0, 0});
    parent = panel->transform();
  }
  void TearDown() override {
    EditorsMap::Reset();
    EditorsMap::SetStorageSource({});
    EngineTest::TearDown();
  }
  // A row from the registry's template for the member's type, bound to `member` of `target`.
  template <class E = PropertyEditor>
  E* Row(rt::Object* target, const char* member, PropertyEditorCallback endEdit = {}) {
    const rt::MemberInfo* m = rt::TypeRegistry::TypeOfObject(target)->FindMember(member);
    EXPECT_NE(m, nullptr) << member;
    PropertyEditor* row = InstantiateRow(EditorsMap::GetPropertyEditor(m->type, false), parent);
    EXPECT_NE(row, nullptr) << member;
    if (row == nullptr) return nullptr;
    row->Init(InspectorTarget::Of(target), m, std::nullopt, {}, {}, std::move(endEdit));
    auto* typed = dynamic_cast<E*>(row);
    EXPECT_NE(typed, nullptr) << member;
    return typed;
  }

 public:
  // The rows directly under `panel`, in order.
  static std::vector<PropertyEditor*> Children(rt::Transform* panel) {
    std::vector<PropertyEditor*> out;
    for (int i = 0; panel && i < panel->childCount(); ++i)
      if (auto* r = panel->GetChild(i)->gameObject()->GetComponent<PropertyEditor>()) out.push_back(r);
    return out;
  }

 protected:
  // Types into a text field and ends the edit, as a keyboard would.
  static void Type(rt::InputField* field, const std::string& text) {
    field->SetText(text);
    field->onEndEdit().Invoke(field->text());
  }

  EditorsMapStorage* storage = nullptr;
  rt::Canvas* canvas = nullptr;
  rt::Transform* parent = nullptr;
};

}  // namespace inspectortest
