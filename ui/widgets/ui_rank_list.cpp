/*
 * Shows the players of a battle as rows in two panels, one for the waiting room and one for the
 * running game. Sync asks GameMgr for the characters in rank order and hands them to the rows,
 * which draw head, name and score or the kick button. `Visible` says whether the game list is
 * expanded, and OnClickUpper flips it and updates the rows, the extra objects and the arrow.
 * Several battle modes bypass this list, so the entry points test GameMgr::mode first. Room rows
 * are reached from button callbacks through the list and their index, both set in Awake.
 */
#include "ui/widgets/ui_rank_list.h"

#include <algorithm>
#include <string>

#include "app/resources/ui_resources_loader.h"
#include "characters/body/player_root_script.h"
#include "characters/combat/player_info.h"
#include "characters/combat/team_markers.h"
#include "foundation/core/events.h"
#include "foundation/util/utils.h"
#include "game/core/game_mgr.h"
#include "game/modes/ui_team2v2_mode.h"
#include "net/battle/battle_server.h"
#include "net/battle/msg.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/widgets.h"
#include "ui/widgets/rich_text.h"
#include "ui/widgets/ui_common_dialog.h"

struct UIRankListReset {
  static void Run() { UIRankList::ins_.reset(); }
};
RT_STATIC_RESET(UIRankList, { UIRankListReset::Run(); });

RT_TYPE(PersonInfo) {
  t.Field("m_root", &PersonInfo::m_root);
  t.Field("m_imgHeadIcon", &PersonInfo::m_imgHeadIcon);
  t.Field("m_txtName", &PersonInfo::m_txtName);
}
RT_TYPE(RoomPersonInfo, PersonInfo) {
  t.Field("m_btnMember", &RoomPersonInfo::m_btnMember);
  t.Field("m_btnKick", &RoomPersonInfo::m_btnKick);
}
RT_TYPE(GamePersonInfo, PersonInfo) { t.Field("m_txtScore", &GamePersonInfo::m_txtScore); }
RT_TYPE(UIRankList::ELocation) { RT_ENUM_VALUES(t, UIRankList::ELocation, None, JoinRoom, GameRoom); }
RT_TYPE(UIRankList, rt::ScriptBehaviour) {
  t.Field("obj_panel", &UIRankList::obj_panel);
  t.Field("m_panelInRoom", &UIRankList::m_panelInRoom);
  t.Field("obj_to_hide", &UIRankList::obj_to_hide);
  t.Field("obj_arraw", &UIRankList::obj_arraw);
  t.Field("m_roomPersonInfoList", &UIRankList::m_roomPersonInfoList);
  t.Field("m_gamePersonInfoList", &UIRankList::m_gamePersonInfoList);
  t.Method("Sync", &UIRankList::Sync);
  t.Method("OnClickUpper", &UIRankList::OnClickUpper);
}

namespace {

// Rows are only filled from a list of at least this many.
constexpr size_t kMinRows = 4;

void SetActive(const rt::Ref<rt::GameObject>& obj, bool on) {
  if (rt::GameObject* go = obj.get()) go->SetActive(on);
}

int CharacterCount(const GameMgr* mgr) { return mgr ? int(mgr->characterAllList.size()) : 0; }

}  // namespace

// The order of the tests matters: a player who is gone gets the neutral colour, the local player's
// own colour wins in any mode, and outside 2v2 everyone else is neutral. In 2v2 a player counts as
// an enemy unless both team holders confirm the same team.
rt::Color UIRankList::GetNameTextColor(const PlayerRootScript* player) {
  if (!rt::IsAlive(player)) return NameColorOther;
  if (PlayerRootScript::IsSelf(player)) return NameColorSelf;
  if (!GameMgr::IsTeam2V2()) return NameColorOther;
  const PlayerRootScript* local = PlayerRootScript::self();
  const bool ally = local && player->teamHolder && player->teamHolder->IsSameTeam(local->teamHolder.get());
  return ally ? NameColorTeam : NameColorEnemy;
}

void PersonInfo::SetVisible(bool isActive) { SetActive(m_root, isActive); }

void PersonInfo::SetData(PlayerRootScript* player) {
  const PlayerInfo* in = player ? player->info.get() : nullptr;
  // Without player data the row keeps what it showed before.
  if (!in) return;
  if (rt::Image* head = m_imgHeadIcon.get()) {
    UIResourcesLoader* ui = UIResourcesLoader::ins();
    const std::string type = std::to_string(in->base_info_head_type);
    // Head type 3 loads "Common/ImgHeads/team_3". A null result is set on purpose, so a reused row
    // does not keep the head of its previous player.
    head->SetOverrideSprite(ui ? ui->LoadSprite("Common/ImgHeads", "Common/ImgHeads/team_" + type, ".png") : nullptr);
  }
  if (rt::Text* name = m_txtName.get()) {
    name->SetText(Utils::ProcessTextStrByMaxWidth(name, in->base_info_name, 100));
    name->SetColor(UIRankList::GetNameTextColor(player));
  }
}

// Integer division cuts instead of rounding: 999 stays "999", 1999 becomes "1K", 999999 becomes
// "999K" and 2500000 becomes "2M".
std::string GamePersonInfo::ScoreText(int score) {
  if (score < 1000) return std::to_string(score);
  if (score < 1000000) return std::to_string(score / 1000) + "K";
  return std::to_string(score / 1000000) + "M";
}

void GamePersonInfo::SetData(PlayerRootScript* player) {
  PersonInfo::SetData(player);
  const PlayerInfo* in = player ? player->info.get() : nullptr;
  // Written only when the player has data, like the fields filled by the base call.
  if (rt::Text* score = m_txtScore.get(); score && in) score->SetText(ScoreText(in->score));
}

void GamePersonInfo::SetData(PlayerRootScript* player, const rt::Color& scoreColor) {
  SetData(player);
  // The colour is applied even when the player has no data and the score text was left as it was.
  if (rt::Text* score = m_txtScore.get()) score->SetColor(scoreColor);
}

void RoomPersonInfo::SetData(PlayerRootScript* player) {
  PersonInfo::SetData(player);
  const PlayerInfo* in = player ? player->info.get() : nullptr;
  // 0 marks a row without a player; both click handlers refuse it.
  uuid = in ? in->luuid() : 0;
  // Decided anew at each fill, since the host and the player in this row can change. The host gets
  // no kick button on their own row.
  if (rt::Button* kick = m_btnKick.get())
    kick->gameObject()->SetActive(BattleServer::IsHost() && !PlayerRootScript::IsSelf(player));
}

namespace {

// The room row `index` of `list`, while both exist.
RoomPersonInfo* RoomRow(const rt::Ref<UIRankList>& list, int index) {
  UIRankList* l = list.get();
  // Checked against the present size at each call, because the callbacks hold an index and not a
  // pointer to the row.
  if (!l || index < 0 || size_t(index) >= l->m_roomPersonInfoList.size()) return nullptr;
  return &l->m_roomPersonInfoList[size_t(index)];
}

}  // namespace

// Needs `owner` and `index` to be set already, as the listeners copy them here.
void RoomPersonInfo::OnAwake() {
  // The buttons outlive no row: they reach it through the list, which may be gone.
  const rt::Ref<UIRankList> list = owner;
  const int at = index;
  if (rt::Button* b = m_btnMember.get())
    b->onClick().AddListener([list, at] {
      if (RoomPersonInfo* row = RoomRow(list, at)) row->OnClickBtnMember();
    });
  if (rt::Button* b = m_btnKick.get())
    b->onClick().AddListener([list, at] {
      if (RoomPersonInfo* row = RoomRow(list, at)) row->OnClickBtnKick();
    });
}

void RoomPersonInfo::OnClickBtnMember() {
  // The id travels to Lua as a string, which keeps all digits of a 64-bit number that a double
  // could not hold.
  if (uuid > 0) Base::Events::ins()->FireLua("ui", "Social_ViewOtherInfo", {rt::Variant(std::to_string(uuid))});
}

void RoomPersonInfo::OnClickBtnKick() {
  std::string name = m_txtName ? m_txtName->text() : std::string();
  // Spaces are removed before the test, so a name made only of spaces counts as empty and opens no
  // dialog.
  std::erase(name, ' ');
  if (name.empty() || uuid <= 0) return;
  UICommonDialog* dialog = UICommonDialog::ins();
  if (!dialog) return;
  const rt::Ref<UIRankList> list = owner;
  const int at = index;
  // The id is taken now, because a Sync while the dialog is open may put another player in this
  // row. The answer then still applies to the player named in the question.
  const int64_t who = uuid;
  // The host may have changed or the battle dropped before the answer.
  VoidFuncVoid yes = [list, at, who] {
    RoomPersonInfo* row = RoomRow(list, at);
    // Everything is tested again when the answer comes: the row, its button, the network battle
    // and the host role.
    if (!row || !row->m_btnKick || !BattleServer::IsNetwork() || !BattleServer::IsHost()) return;
    if (BattleServer* server = BattleServer::ins()) server->Broadcast(Msg::MsgGameJoinOrCreateRoomKickPlayer(who));
  };
  // Just the name is escaped; the colour tag around it must remain markup.
  dialog->ShowYesNo("是否将  <color=#FFDD34FF>" + RichText::Escape(name) + "</color>  移出房间？", yes, nullptr, "确定",
                    "取消", nullptr, "提示");
}

void UIRankList::Awake() {
  ins_ = this;
  for (size_t i = 0; i < m_roomPersonInfoList.size(); ++i) {
    // A reference, so that the owner and index are stored in the list's own row and not in a copy.
    RoomPersonInfo& row = m_roomPersonInfoList[i];
    row.owner = this;
    // The row's position is its identity for the listeners, so the list must not be reordered
    // after this.
    row.index = int(i);
    row.OnAwake();
  }
  has_init = true;
}

void UIRankList::Start() {
  switch (GameMgr::mode) {
    case BattleMode::Team1:
      // This mode leaves the switch with break, so OnClickUpper below still runs on the hidden
      // object; the next group returns before it.
      gameObject()->SetActive(false);
      Base::Events::ins()->FireLua("UI", "UpdateRankListShow",
                                   {rt::Variant(CharacterCount(GameMgr::ins())), rt::Variant(true)});
      break;
    case BattleMode::Team2V2:
    case BattleMode::T1WildMelee:
    case BattleMode::T1PK:
      gameObject()->SetActive(false);
      return;
    case BattleMode::CreateOrJoinRoom:
      SetActive(m_panelInRoom, true);
      SetActive(obj_panel, false);
      // The room rows stay hidden until Sync has players for them.
      for (RoomPersonInfo& row : m_roomPersonInfoList) row.SetVisible(false);
      break;
    default:
      break;
  }
  // The list starts expanded, so this first call collapses it.
  OnClickUpper();
}

void UIRankList::OnDestroy() {
  // Clears the reference only if it still points to this list, so a newer instance stays
  // registered.
  if (ins_.get() == this) ins_.reset();
}

void UIRankList::Sync() {
  switch (GameMgr::mode) {
    // The team HUD keeps its own rows.
    case BattleMode::Team2V2:
      if (UITeam2V2Mode* team = UITeam2V2Mode::ins()) team->Sync();
      return;
    case BattleMode::Team1:
    case BattleMode::T1WildMelee:
    case BattleMode::T1PK:
      return;
    default:
      break;
  }
  GameMgr* mgr = GameMgr::ins();
  if (!mgr) return;
  // Fills sort_list in rank order; its size then decides how many rows are shown.
  mgr->CharactersByCrown(sort_list);
  const size_t n = sort_list.size();
  if (m_panelInRoom && m_roomPersonInfoList.size() >= kMinRows) {
    for (size_t i = 0; i < m_roomPersonInfoList.size(); ++i) {
      RoomPersonInfo& row = m_roomPersonInfoList[i];
      // Rows beyond the players are hidden but keep their old content: with 3 players and 5 rows,
      // rows 0 to 2 are shown and filled.
      row.SetVisible(i < n);
      if (i < n) row.SetData(sort_list[i].get());
    }
  }
  if (obj_panel && m_gamePersonInfoList.size() >= kMinRows) {
    for (size_t i = 0; i < m_gamePersonInfoList.size(); ++i) {
      GamePersonInfo& row = m_gamePersonInfoList[i];
      // Collapsed, the list shows just its first row. The hidden ones are filled below all the
      // same, so expanding needs no new Sync.
      row.SetVisible(i < n && (Visible || i == 0));
      if (i < n) row.SetData(sort_list[i].get());
    }
  }
}

void UIRankList::SwitchPanel(ELocation location) {
  if (GameMgr::mode == BattleMode::T1WildMelee || GameMgr::mode == BattleMode::T1PK) return;
  switch (location) {
    case ELocation::GameRoom:
      // In the game room both panels go dark, and Lua receives the character count together with
      // the request to show its list.
      SetActive(obj_panel, false);
      SetActive(m_panelInRoom, false);
      Base::Events::ins()->FireLua("UI", "UpdateRankListShow",
                                   {rt::Variant(CharacterCount(GameMgr::ins())), rt::Variant(true)});
      break;
    case ELocation::JoinRoom:
      SetActive(m_panelInRoom, true);
      SetActive(obj_panel, false);
      break;
    default:
      // ELocation::None ends here as well, and the panels keep their state.
      rt::Debug::LogError("UIRankList does't exit location");
      break;
  }
}

void UIRankList::SetShowFull(bool full) {
  // Stores the opposite because OnClickUpper flips it: while a GameMgr exists, full = true sets
  // false here and the flip makes it true.
  Visible = !full;
  OnClickUpper();
  SyncArrow();
}

void UIRankList::OnClickUpper() {
  GameMgr* mgr = GameMgr::ins();
  // Without a game manager the click changes nothing, not even `Visible`.
  if (!mgr) return;
  Visible = !Visible;
  if (!m_gamePersonInfoList.empty()) {
    // Empty references in the character list are left out, so they do not make a row visible.
    const size_t n = size_t(std::count_if(mgr->characterAllList.begin(), mgr->characterAllList.end(),
                                          [](const auto& r) { return bool(r); }));
    for (size_t i = 0; i < m_gamePersonInfoList.size(); ++i)
      m_gamePersonInfoList[i].SetVisible(i < n && (Visible || i == 0));
  }
  // These objects follow the expanded state as a group, whatever the number of players.
  for (const auto& obj : obj_to_hide) SetActive(obj, Visible);
  SyncArrow();
}

void UIRankList::SyncArrow() {
  rt::GameObject* arrow = obj_arraw.get();
  if (!arrow) return;
  rt::Vector3 s = arrow->transform()->localScale();
  // A negative y scale mirrors the arrow while the list is expanded; x and z keep their values.
  s.y = Visible ? -1.0f : 1.0f;
  arrow->transform()->SetLocalScale(s);
}

void UIRankList::SetVisible(bool visible) {
  switch (GameMgr::mode) {
    case BattleMode::Team2V2:
    case BattleMode::Team1:
    case BattleMode::T1WildMelee:
    case BattleMode::T1PK:
      return;
    default:
      break;
  }
  GameMgr* mgr = GameMgr::ins();
  // Without a game manager this counts as not being in the lobby, which selects the game panel.
  const bool lobby = mgr && mgr->IsInLobby;
  // Both panels are set on each call, so showing one hides the other, and visible = false hides
  // both.
  SetActive(m_panelInRoom, lobby && visible);
  SetActive(obj_panel, !lobby && visible);
}
