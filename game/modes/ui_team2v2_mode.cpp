/*
 * Fills the team battle's score block from the game manager: ranked player rows, both team scores
 * and the remaining time. Awake lets only the team mode through by setting has_init, which Sync
 * requires. Sync ranks the characters anew and redraws the rows, while OnClickUpper switches
 * between the full list and its first row. Both paths apply the same visibility rule through
 * m_visible, so a refresh does not undo a collapse.
 */
#include "game/modes/ui_team2v2_mode.h"

#include <algorithm>

#include "characters/body/player_root_script.h"
#include "combat/audio/audio_effect_mgr.h"
#include "foundation/core/events.h"
#include "foundation/util/utils.h"
#include "game/core/game_mgr.h"
#include "game/core/game_selector.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/ui/canvas.h"

struct UITeam2V2ModeReset {
  static void Run() { UITeam2V2Mode::ins_.reset(); }
};
RT_STATIC_RESET(UITeam2V2Mode, { UITeam2V2ModeReset::Run(); });

RT_TYPE(UITeam2V2Mode, rt::ScriptBehaviour) {
  using U = UITeam2V2Mode;
  t.Field("img_time", &U::img_time);
  t.Field("txt_time", &U::txt_time);
  t.Field("txt_team1", &U::txt_team1);
  t.Field("txt_team2", &U::txt_team2);
  t.Field("obj_arraw", &U::obj_arraw);
  t.Field("m_gamePersonList", &U::m_gamePersonList);
  t.Field("m_needHide", &U::m_needHide);
  t.Method("OnClickUpper", &U::OnClickUpper);
  t.Method("OnClickSetting", &U::OnClickSetting);
  t.Method("OnClickVoice", &U::OnClickVoice);
}

namespace {

// A change of leader is announced by sound only when this many seconds or fewer are left.
constexpr int kLeadSoundSeconds = 30;

// References whose character is gone are not counted, so they claim no row.
size_t LiveCharacters(const GameMgr* mgr) {
  return size_t(std::count_if(mgr->characterAllList.begin(), mgr->characterAllList.end(),
                              [](const rt::Ref<PlayerRootScript>& r) { return bool(r); }));
}

void SetShown(rt::Component* c, bool on) {
  if (c) c->gameObject()->SetActive(on);
}

}  // namespace

// Larger scores are cut to whole thousands or millions, not rounded: 1500 gives 1K, 999999 gives
// 999K and 2500000 gives 2M.
std::string UITeam2V2Mode::ScoreText(int score) {
  if (score <= 999) return std::to_string(score);
  if (score <= 999999) return std::to_string(score / 1000) + "K";
  return std::to_string(score / 1000000) + "M";
}

void UITeam2V2Mode::Awake() {
  ins_ = this;
  if (GameMgr::mode != BattleMode::Team2V2) {
    gameObject()->SetActive(false);
    return;
  }
  has_init = true;
}

void UITeam2V2Mode::Start() {
  // The block starts collapsed.
  if (GameMgr::mode == BattleMode::Team2V2) OnClickUpper();
}

void UITeam2V2Mode::OnDestroy() {
  if (ins_.get() == this) ins_.reset();
}

void UITeam2V2Mode::Sync() {
  GameMgr* mgr = GameMgr::ins();
  if (!has_init || GameMgr::mode != BattleMode::Team2V2 || !mgr) return;
  if (m_gamePersonList.size() < kMinRows) {
    rt::Debug::LogError("UITeam2V2Mode  out of range");
    return;
  }
  // The leader has to be read before the next call refills _sort_list, or there would be nothing
  // to compare with. On the first sync the list is empty, so no lead change is heard.
  PlayerRootScript* oldLeader = _sort_list.empty() ? nullptr : _sort_list.front().get();
  mgr->CharactersByCrown(_sort_list);
  PlayerRootScript* newLeader = _sort_list.empty() ? nullptr : _sort_list.front().get();
  if (mgr->GetBattleLeftTime() <= kLeadSoundSeconds && GameSelector::map_game_mode == MapGameMode::Normal &&
      oldLeader && newLeader && oldLeader != newLeader && !mgr->IsInLobby && !mgr->has_run_game_round_over)
    if (AudioEffectMgr* audio = AudioEffectMgr::ins()) audio->PostAudioEvent(AudioEvents::exceed);
  int own = 0, other = 0;
  if (const PlayerRootScript* self = PlayerRootScript::self()) {
    // The local player's team goes into the first text: at 10 to 7 for team 1, its members see 10
    // and 7, team 2 sees 7 and 10. Without a local player both stay 0.
    const bool first = self->GetTeamId() == 1;
    own = first ? mgr->team1Score : mgr->team2Score;
    other = first ? mgr->team2Score : mgr->team1Score;
  }
  for (size_t i = 0; i < m_gamePersonList.size(); ++i) {
    GamePersonInfo& row = m_gamePersonList[i];
    if (i < _sort_list.size()) {
      // The first row stays visible when the block is collapsed. With 4 rows and 3 characters,
      // collapsed shows row 0 alone and expanded shows rows 0 to 2.
      row.SetVisible(i == 0 || m_visible);
      PlayerRootScript* p = _sort_list[i].get();
      // Hidden rows are filled as well, so expanding the block shows current data without waiting
      // for a sync.
      row.SetData(p, UIRankList::GetNameTextColor(p));
    } else {
      row.SetVisible(false);
    }
  }
  if (rt::Text* t = txt_team1.get()) t->SetText(ScoreText(own));
  if (rt::Text* t = txt_team2.get()) t->SetText(ScoreText(other));
}

void UITeam2V2Mode::SyncTime(int elapsed, int remaining) {
  (void)elapsed;
  if (rt::Text* t = txt_time.get()) t->SetText(Utils::GetTimeFormat00_00(remaining, ":"));
}

void UITeam2V2Mode::SetTimerVisible(bool on) {
  SetShown(img_time.get(), on);
  SetShown(txt_time.get(), on);
}

void UITeam2V2Mode::ShowRows(size_t characters) {
  for (size_t i = 0; i < m_gamePersonList.size(); ++i)
    m_gamePersonList[i].SetVisible(i < characters && (m_visible || i == 0));
}

void UITeam2V2Mode::OnClickUpper() {
  GameMgr* mgr = GameMgr::ins();
  if (!mgr) return;
  m_visible = !m_visible;
  // The rows are switched at once by the live count, without re-ranking the characters.
  if (!m_gamePersonList.empty()) ShowRows(LiveCharacters(mgr));
  for (const auto& ref : m_needHide)
    if (rt::GameObject* go = ref.get()) go->SetActive(m_visible);
  if (rt::GameObject* arrow = obj_arraw.get()) {
    rt::Vector3 s = arrow->transform()->localScale();
    // A negative y scale turns the arrow upside down while the list is open; x and z keep their
    // values.
    s.y = m_visible ? -1.0f : 1.0f;
    arrow->transform()->SetLocalScale(s);
  }
}

void UITeam2V2Mode::OnClickSetting() {
  // These are the same five values that the race HUD's return button sends outside a created or
  // joined room.
  Base::Events::ins()->FireLua("UI", "Show",
                               {rt::Variant(std::string("UIPanelSettings2")), rt::Variant(int32_t(3)),
                                rt::Variant(true), rt::Variant(false), rt::Variant(false)});
}
