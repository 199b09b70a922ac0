/*
 * Keeps the player's theme choice for the map editor in step with the picture on screen. Start
 * copies the theme ids out of the config table and picks one at random, and each theme button's
 * click reaches the same ChangeSelectTheme through UISelectTheme::ins(). The choice itself lives
 * in MapEditorConfig::CurrentSelectTheme, while the panel holds only the index into its list.
 */
#include "editor_panels/panels/ui_select_theme.h"

#include "app/resources/map_loader.h"
#include "app/scene/scene_mgr.h"
#include "foundation/config/config_loader.h"
#include "foundation/config/config_tables.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"
#include "runtime/math/random.h"
#include "runtime/render/sprite.h"
#include "runtime/render/texture.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/widgets.h"

struct UISelectThemeReset {
  static void Run() { UISelectTheme::ins_.reset(); }
};
RT_STATIC_RESET(UISelectTheme, { UISelectThemeReset::Run(); });

RT_TYPE(UISelectTheme, rt::ScriptBehaviour) {
  using U = UISelectTheme;
  t.Field("ShowImage", &U::ShowImage);
  t.Field("currentIndex", &U::currentIndex);
  t.Method("ChangeSelectTheme", &U::ChangeSelectTheme);
  t.Method("GoNextScene", &U::GoNextScene);
}
RT_TYPE(UIChangeThemeIndex, rt::ScriptBehaviour) {
  t.Field("changeValue", &UIChangeThemeIndex::changeValue);
  t.Method("OnClick", &UIChangeThemeIndex::OnClick);
}
RT_TYPE(UIMapEditorSeceltTheme, rt::ScriptBehaviour) { t.Method("OnClickOk", &UIMapEditorSeceltTheme::OnClickOk); }

namespace {
constexpr const char* kNoThemes = "MapEditor.MapEditorConfig.theme.Length is zero";
}

void UISelectTheme::Awake() {
  ins_ = this;
  // Stands until Start has read the table, and remains the choice when the table offers no themes,
  // because ChangeSelectTheme then returns before writing.
  MapEditorConfig::CurrentSelectTheme = 1;
}

void UISelectTheme::OnDestroy() {
  // Another panel may have taken ins_ in its own Awake, and that one must stay reachable.
  if (ins_.get() == this) ins_.reset();
}

void UISelectTheme::Start() {
  ConfigLoader* loader = ConfigLoader::ins();
  auto* root = loader ? loader->GetConfig<ConfigMapEditorThemeRoot>() : nullptr;
  theme.clear();
  if (root)
    for (int32_t id : root->themes_ids) theme.push_back(id);
  themeAyyayLength = int(theme.size());
  if (themeAyyayLength == 0) rt::Debug::LogError(kNoThemes);
  // The draw is passed as a step, added to currentIndex.
  ChangeSelectTheme(themeAyyayLength > 0 ? rt::Random::Range(0, themeAyyayLength) : 0);
}

// Works by wrapping the step into the list: with five themes and currentIndex 0, a step of -7
// gives -2 after the first remainder and index 3 after the second.
void UISelectTheme::ChangeSelectTheme(int Dvalue) {
  const int n = int(theme.size());
  if (n < 1) {
    rt::Debug::LogError(kNoThemes);
    return;
  }
  // Any step: the remainder is taken into 0..n-1 whatever its sign.
  currentIndex = ((Dvalue + n + currentIndex) % n + n) % n;
  // Stored before the picture is loaded, so a failed load still changes the choice although the
  // old picture stays.
  MapEditorConfig::CurrentSelectTheme = theme[size_t(currentIndex)];
  MapLoader* loader = MapLoader::ins();
  rt::Texture2D* picture = loader ? loader->LoadEdotorImageThemeV1(MapEditorConfig::CurrentSelectTheme) : nullptr;
  if (!picture) {
    rt::Debug::LogError("fail to load sprite, function is ChangeSelectTheme ");
    return;
  }
  if (rt::Image* image = ShowImage.get())
    image->SetSprite(rt::Sprite::Create(picture, rt::Rect(0, 0, float(picture->width()), float(picture->height())),
                                        {0.5f, 0.5f}));
}

void UISelectTheme::GoNextScene() { SceneMgr::LoadLevel("MapEditor"); }

void UIChangeThemeIndex::Awake() {
  if (auto* button = GetComponent<rt::Button>()) {
    rt::Ref<UIChangeThemeIndex> self(this);
    button->onClick().AddListener([self] {
      if (UIChangeThemeIndex* b = self.get()) b->OnClick();
    });
  }
}

void UIChangeThemeIndex::OnClick() {
  if (UISelectTheme* panel = UISelectTheme::ins()) panel->ChangeSelectTheme(changeValue);
}
