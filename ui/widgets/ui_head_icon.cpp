/*
 * Shows a player's head picture and runs the team icon chooser. A click on a chooser button
 * repaints the group with sprites taken from ColorSelect, stores the team in the preferences and
 * then has LoginTeamIcon read that preference back to change its own picture. ColorSelect and
 * LoginTeamIcon are reached through static `ins` references set in Awake, and callers skip the
 * step while one is empty. UIIconSelect holds no choice of its own and passes its clicks on to
 * components on its buttons.
 */
#include "ui/widgets/ui_head_icon.h"

#include "account/bridge/input_name_button.h"
#include "app/http/http_task_mgr.h"
#include "app/resources/ui_resources_loader.h"
#include "foundation/config/dev_config.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/prefs/player_prefs.h"
#include "runtime/render/sprite.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/widgets.h"
#include "ui/widgets/login_buttons.h"

RT_STATIC_RESET(UIHeadIcon, {
  ColorSelect::ins.reset();
  LoginTeamIcon::ins.reset();
});

// ---- head picture ----

void UIHeadIcon::Awake() {
  rt::Button* bg = m_BtnBg.get();
  if (!bg) {
    rt::Debug::LogError("UIHeadIcon can't find m_BtnBg");
    return;
  }
  // The delegate is looked up at click time, so BindClickHandler may run before or after Awake,
  // and a later handler replaces the earlier one.
  bg->onClick().AddListener([self = rt::Ref<UIHeadIcon>(this)] {
    UIHeadIcon* h = self.get();
    if (h && h->m_clickDelegate) h->m_clickDelegate();
  });
}

void UIHeadIcon::SetImage(const std::string& path, const std::string& name) {
  rt::Image* head = m_ImgHead.get();
  UIResourcesLoader* loader = UIResourcesLoader::ins();
  // Any missing piece leaves the present picture alone, as does a sprite that fails to load.
  if (!head || path.empty() || name.empty() || !loader) return;
  if (rt::Sprite* s = loader->LoadSprite(path, name, ".png")) head->SetOverrideSprite(s);
}

void UIHeadIcon::SetImageURL(const std::string& url, const std::string& file_name) {
  HttpTaskMgr* http = HttpTaskMgr::ins();
  if (url.empty() || !http) return;
  // The store refuses a name that is not a plain file name in it (with its own line).
  http->AddTaskMultiSprite(url, file_name,
                           std::function<void(rt::Sprite*)>([self = rt::Ref<UIHeadIcon>(this)](rt::Sprite* s) {
                             // The download ends later, when this icon or its image may be gone,
                             // so both are checked again here. A null sprite keeps the old
                             // picture.
                             UIHeadIcon* h = self.get();
                             if (h && s && h->m_ImgHead) h->m_ImgHead->SetOverrideSprite(s);
                           }));
}

// ---- chooser ----

namespace {

// Builds a new sprite over the same texture with the same rect, pivot and scale, so the source
// image's sprite is not itself handed out. A missing image or sprite gives null.
rt::Sprite* CopyOf(const rt::Image* img) {
  rt::Sprite* s = img ? img->sprite() : nullptr;
  if (!s) return nullptr;
  return rt::Sprite::Create(s->texture(), s->rect(), s->normalizedPivot(), s->pixelsPerUnit());
}

int StoredTeam() { return rt::PlayerPrefs::GetInt(btn_IconSetting::kTeamKey, 0); }

}  // namespace

void ColorSelect::Awake() { ins = this; }
void ColorSelect::OnDestroy() {
  // Another instance may have set `ins` since, and its reference must survive the end of this one.
  if (ins == this) ins.reset();
}
rt::Sprite* ColorSelect::getActiveImg() const { return CopyOf(activeImg.get()); }
rt::Sprite* ColorSelect::getNegativeImg() const { return CopyOf(negativeImg.get()); }

void btn_IconSetting::Awake() {
  // Rebuilt from the parent's direct children. A button without a parent forms a group of one, so
  // RefreshShow still works on it.
  iconSettings.clear();
  rt::Transform* parent = transform()->parent();
  if (!parent) {
    iconSettings.emplace_back(this);
    return;
  }
  for (rt::Transform* child : parent->children())
    if (auto* b = child->gameObject()->GetComponent<btn_IconSetting>()) iconSettings.emplace_back(b);
}

void btn_IconSetting::ShowStoredChoice() {
  // Just the button whose number is stored repaints, and it paints the whole group: with 3 stored,
  // button 3 turns active and its siblings negative. If no button has the stored number, the group
  // keeps its look.
  if (selectIcon == StoredTeam()) RefreshShow();
}

void btn_IconSetting::Start() {
  started_ = true;
  ShowStoredChoice();
}

void btn_IconSetting::OnEnable() {
  // The first enabling comes before Start, which shows the choice itself.
  if (started_) ShowStoredChoice();
}

void btn_IconSetting::RefreshShow() {
  ColorSelect* colours = ColorSelect::ins.get();
  if (!colours) return;
  for (const auto& ref : iconSettings) {
    btn_IconSetting* b = ref.get();
    auto* img = b ? b->GetComponent<rt::Image>() : nullptr;
    if (!img) continue;
    // The getters make a fresh copy per call, so the buttons do not share one sprite object.
    img->SetSprite(b->selectIcon == selectIcon ? colours->getActiveImg() : colours->getNegativeImg());
  }
}

void btn_IconSetting::OnClick() {
  RefreshShow();
  // Must come before SyncTeam, which reads the team from this preference.
  rt::PlayerPrefs::SetInt(kTeamKey, selectIcon);
  if (LoginTeamIcon* icon = LoginTeamIcon::ins.get()) icon->SyncTeam();
}

void LoginTeamIcon::Awake() { ins = this; }
void LoginTeamIcon::OnDestroy() {
  if (ins == this) ins.reset();
}

void LoginTeamIcon::SyncTeam() {
  // Without a stored choice the configured team is used, and writing it back makes it the stored
  // choice for later reads.
  const int team = rt::PlayerPrefs::HasKey(btn_IconSetting::kTeamKey) ? StoredTeam() : DevConfig::GetTeamId();
  rt::PlayerPrefs::SetInt(btn_IconSetting::kTeamKey, team);
  // The index below relies on exactly eleven icons. The preference has been written by then, even
  // when this check fails.
  if (imgs.size() != 11) {
    rt::Debug::LogError("check team img num");
    return;
  }
  auto* own = GetComponent<rt::Image>();
  // Team 3 takes imgs[2]. A number outside 1 to 11, such as 0, falls back to imgs[6], the icon of
  // team 7.
  rt::Image* icon = imgs[team >= 1 && team <= 11 ? size_t(team - 1) : 6].get();
  if (own && icon) own->SetSprite(icon->sprite());
}

void UIIconSelect::OnClickShot() {
  rt::Button* b = btn_changename.get();
  if (auto* name = b ? b->GetComponent<inputNameButton>() : nullptr) name->OnClickShot();
}

void UIIconSelect::OnClickIconSelect(int n) {
  // The numbering starts at 2, so n = 2 is index 0 and n = 11 is index 9. The size test covers a
  // list with fewer buttons.
  if (n < 2 || n > 11 || size_t(n - 2) >= btn_IconSelect.size()) return;
  rt::Button* b = btn_IconSelect[size_t(n - 2)].get();
  if (auto* setting = b ? b->GetComponent<btn_IconSetting>() : nullptr) setting->OnClick();
}

void UIIconSelect::OnClickCloseSelect() {
  rt::Button* b = btn_ColseSelect.get();
  if (auto* close = b ? b->GetComponent<btn_closeInvite>() : nullptr) close->HideThisObject();
}

RT_TYPE(UIHeadIcon, rt::ScriptBehaviour) {
  t.Field("m_ImgHead", &UIHeadIcon::m_ImgHead);
  t.Field("m_BtnBg", &UIHeadIcon::m_BtnBg);
  t.Method("BindClickHandler", &UIHeadIcon::BindClickHandler);
  t.Method("SetImage", &UIHeadIcon::SetImage);
  t.Method("SetImageURL", &UIHeadIcon::SetImageURL);
}
// `ins` is not registered here; Awake sets it at run time.
RT_TYPE(ColorSelect, rt::ScriptBehaviour) {
  t.Field("activeImg", &ColorSelect::activeImg);
  t.Field("negativeImg", &ColorSelect::negativeImg);
}
RT_TYPE(btn_IconSetting, rt::ScriptBehaviour) {
  t.Field("selectIcon", &btn_IconSetting::selectIcon);
  t.Method("OnClick", &btn_IconSetting::OnClick);
  t.Method("RefreshShow", &btn_IconSetting::RefreshShow);
}
RT_TYPE(LoginTeamIcon, rt::ScriptBehaviour) {
  t.Field("imgs", &LoginTeamIcon::imgs);
  t.Method("SyncTeam", &LoginTeamIcon::SyncTeam);
}
RT_TYPE(UIIconSelect, rt::ScriptBehaviour) {
  t.Field("btn_changename", &UIIconSelect::btn_changename);
  t.Field("btn_IconSelect", &UIIconSelect::btn_IconSelect);
  t.Field("btn_ColseSelect", &UIIconSelect::btn_ColseSelect);
  t.Method("OnClickShot", &UIIconSelect::OnClickShot);
  t.Method("OnClickIconSelect", &UIIconSelect::OnClickIconSelect);
  t.Method("OnClickCloseSelect", &UIIconSelect::OnClickCloseSelect);
}
