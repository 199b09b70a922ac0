#pragma once
// The two-against-two HUD: both teams' scores, the player rows by score (collapsed to the
// leader's row or expanded), the settings button and the round timer. Outside the team mode it
// switches its own object off. It also holds the team colours the game manager and the scoreboard
// read.
#include <string>
#include <vector>

#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/color.h"
#include "ui/widgets/ui_rank_list.h"

class PlayerRootScript;

class UITeam2V2Mode : public rt::ScriptBehaviour {
 public:
  static constexpr size_t kMinRows = 4;
  // Names of the own team and of the enemy team.
  static inline const rt::Color NameColorTeam{36 / 255.0f, 239 / 255.0f, 1.0f, 1.0f};
  static inline const rt::Color NameColorEnemy{1.0f, 24 / 255.0f, 0.0f, 1.0f};

  static UITeam2V2Mode* ins() { return ins_.get(); }

  // A score as shown: "999", "1K" (thousands), "2M" (millions).
  static std::string ScoreText(int score);

  // The rows by score, the lead-change sound in the last 30 s, both teams' scores.
  void Sync();
  // The time left as MM:SS.
  void SyncTime(int elapsed, int remaining);
  void SetTimerVisible(bool on);
  // Collapses or expands the rows.
  void OnClickUpper();
  // The scripts show the settings panel.
  void OnClickSetting();
  void OnClickVoice() {}

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  rt::Ref<rt::Image> img_time;
  rt::Ref<rt::Text> txt_time;
  rt::Ref<rt::Text> txt_team1, txt_team2;
  rt::Ref<rt::GameObject> obj_arraw;
  std::vector<GamePersonInfo> m_gamePersonList;     // top to bottom, at least 4
  std::vector<rt::Ref<rt::GameObject>> m_needHide;  // shown while expanded
  bool m_visible = true;
  bool has_init = false;
  std::vector<rt::Ref<PlayerRootScript>> _sort_list;

 private:
  // Row i shows when a character fills it and it is the first or the block is expanded.
  void ShowRows(size_t characters);

  static inline rt::Ref<UITeam2V2Mode> ins_;
  friend struct UITeam2V2ModeReset;
};
