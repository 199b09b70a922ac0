#pragma once
// The theme choice before a new map: one theme's picture at a time, buttons that step through the
// themes of ConfigMapEditorThemeRoot, the choice kept in MapEditorConfig for the editor, and the
// way into the editor scene.
#include <cstdint>
#include <vector>

#include "editor/core/map_editor_config.h"
#include "runtime/engine/component.h"
#include "runtime/engine/object.h"

namespace rt {
class Image;
}

class UISelectTheme : public rt::ScriptBehaviour {
 public:
  static UISelectTheme* ins() { return ins_.get(); }
  static int32_t selectedTheme() { return MapEditorConfig::CurrentSelectTheme; }
  static void SetSelectedTheme(int32_t theme) { MapEditorConfig::CurrentSelectTheme = theme; }
  static int32_t CurrentSelectedTheme() { return MapEditorConfig::CurrentSelectTheme; }

  // The theme ids offered, in order.
  std::vector<int32_t> theme;
  // Shows the current theme's picture.
  rt::Ref<rt::Image> ShowImage;
  int currentIndex = 0;
  int themeAyyayLength = 0;

  // ins, and theme 1 chosen.
  void Awake() override;
  // Takes the themes of the table and preselects one at random.
  void Start() override;
  void OnDestroy() override;

  // Steps the current index by `Dvalue` (wrapping; steps down to minus the number of themes),
  // chooses that theme and shows its picture; a theme without a picture keeps the old one shown.
  void ChangeSelectTheme(int Dvalue);
  void GoNextScene();

 private:
  static inline rt::Ref<UISelectTheme> ins_;
  friend struct UISelectThemeReset;
};

// A theme button: its click steps the theme choice by `changeValue`.
class UIChangeThemeIndex : public rt::ScriptBehaviour {
 public:
  int changeValue = 0;
  // Binds the object's button.
  void Awake() override;
  void OnClick();
};

// A panel of the theme scene whose start and OK do nothing.
class UIMapEditorSeceltTheme : public rt::ScriptBehaviour {
 public:
  void Start() override {}
  void OnClickOk() {}
};
