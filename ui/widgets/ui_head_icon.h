#pragma once
// Player head pictures and the login scene's team icon chooser: eleven team icons, the choice kept
// in the preference "teamid", the chosen button highlighted and the login scene's icon following.
#include <string>
#include <vector>

#include "foundation/core/callbacks.h"
#include "runtime/engine/component.h"

namespace rt {
class Button;
class Image;
class Sprite;
}  // namespace rt

class UIHeadIcon : public rt::ScriptBehaviour {
 public:
  rt::Ref<rt::Image> m_ImgHead;
  rt::Ref<rt::Button> m_BtnBg;
  VoidFuncVoid m_clickDelegate;

  void BindClickHandler(VoidFuncVoid luaFunction) { m_clickDelegate = std::move(luaFunction); }
  // The sprite `name` + ".png" of the UI folder `path`; the picture stays without one.
  void SetImage(const std::string& path, const std::string& name);
  // A downloaded picture, kept in the image store as `file_name` (a plain name).
  void SetImageURL(const std::string& url, const std::string& file_name);
  void Awake() override;
};

class ColorSelect : public rt::ScriptBehaviour {
 public:
  rt::Ref<rt::Image> activeImg, negativeImg;
  static inline rt::Ref<ColorSelect> ins;
  // A new copy of the sprite each call (null without one).
  rt::Sprite* getActiveImg() const;
  rt::Sprite* getNegativeImg() const;
  void Awake() override;
  void OnDestroy() override;
};

class btn_IconSetting : public rt::ScriptBehaviour {
 public:
  static constexpr const char* kTeamKey = "teamid";
  int selectIcon = 0;
  // The buttons under the same parent, this one included.
  std::vector<rt::Ref<btn_IconSetting>> iconSettings;

  void RefreshShow();
  void OnClick();
  void Awake() override;
  void Start() override;
  void OnEnable() override;

 private:
  void ShowStoredChoice();
  bool started_ = false;
};

class LoginTeamIcon : public rt::ScriptBehaviour {
 public:
  // Team 1 to 11's icons, in order.
  std::vector<rt::Ref<rt::Image>> imgs;
  static inline rt::Ref<LoginTeamIcon> ins;
  void SyncTeam();
  void Awake() override;
  void Start() override { SyncTeam(); }
  void OnDestroy() override;
};

class UIIconSelect : public rt::ScriptBehaviour {
 public:
  rt::Ref<rt::Button> btn_changename;
  // Buttons 2 to 11 at indices 0 to 9.
  std::vector<rt::Ref<rt::Button>> btn_IconSelect;
  rt::Ref<rt::Button> btn_ColseSelect;
  // The name button draws a random name.
  void OnClickShot();
  // The icon button number `n` (2 to 11) runs its choice.
  void OnClickIconSelect(int n);
  void OnClickCloseSelect();
};
