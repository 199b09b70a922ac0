/*
 * Shows a team icon, a name label and a passing phrase over a character. HeadIcon and HeadWord
 * each look up the character's root among their parents in Awake, and HeadIcon reads the player's
 * record through that root whenever it draws. InitStatus has to run before a name can appear,
 * because ShowName goes by the mode stored there and not by the preference itself.
 */
#include "account/bridge/head_displays.h"

#include <string>

#include "account/bridge/word_filter.h"
#include "app/resources/ui_resources_loader.h"
#include "characters/body/player_root_script.h"
#include "characters/combat/player_info.h"
#include "combat/effects/follow_head.h"
#include "foundation/config/static_data.h"
#include "foundation/util/utils.h"
#include "game/core/game_mgr.h"
#include "net/battle/battle_server.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/prefs/player_prefs.h"
#include "runtime/render/renderer.h"
#include "runtime/render/text_mesh.h"
#include "ui/widgets/ui_rank_list.h"

RT_TYPE(HeadIcon, rt::ScriptBehaviour) {
  t.Field("nameobject", &HeadIcon::nameobject);
  t.Field("HeadSprite", &HeadIcon::HeadSprite);
}
RT_TYPE(HeadWord, rt::ScriptBehaviour) {
  t.Method("ShowWords", &HeadWord::ShowWords);
  t.Method("HideWords", &HeadWord::HideWords);
}

void HeadIcon::Awake() {
  player = GetComponentInParent<PlayerRootScript>(true);
  if (player && nameobject) myTextName = nameobject->GetComponentInChildren<rt::TextMesh>(true);
}

void HeadIcon::InitStatus() {
  mode = rt::PlayerPrefs::GetInt("NameMode", 0);
  // ShowName also sets the icon, so with another mode this call leaves the icon as it was.
  if (BattleServer::HasInstance() && mode == 1) ShowName();
}

void HeadIcon::ShowName() {
  PlayerRootScript* hub = player.get();
  PlayerInfo* info = hub ? hub->info.get() : nullptr;
  if (!info) return;
  if (HeadSprite) {
    UIResourcesLoader* ui = UIResourcesLoader::ins();
    const std::string head = std::to_string(info->base_info_head_type);
    // Head type 2 asks for "Common/ImgHeads/team_2"; without a loader the sprite is cleared.
    HeadSprite->SetSprite(ui ? ui->LoadSprite("Common/ImgHeads", "Common/ImgHeads/team_" + head, ".png") : nullptr);
  }
  if (mode != 1) return;
  if (info->base_info_name.empty()) {
    if (nameobject) nameobject->SetActive(false);
    return;
  }
  if (nameobject) nameobject->SetActive(true);
  if (!myTextName) return;
  std::string text;
  switch (GameMgr::mode) {
    case BattleMode::RandomJoinOrCreate:
    case BattleMode::CreateOrJoinRoom:
    case BattleMode::Team2V2:
    case BattleMode::Team1:
    case BattleMode::T1WildMelee:
    case BattleMode::T1PK:
      text = WordFilter::GetFilterWord(info->base_info_name);
      break;
    default:
      // The text stays empty in this case, so a name that has not passed the word filter never
      // reaches the label.
      rt::Debug::LogError(std::string("unsupport mode = ") + BattleModeName(GameMgr::mode));
      break;
  }
  // Runs after the filter, so that the width is measured on the text really shown; 2v2 names skip
  // the limit.
  if (!GameMgr::IsTeam2V2()) text = Utils::ProcessTextMeshStrByMaxWidth(myTextName.get(), text, 215);
  myTextName->SetText(text);
  myTextName->SetColor(UIRankList::GetNameTextColor(hub));
}

void HeadWord::Awake() {
  player = GetComponentInParent<PlayerRootScript>(true);
  if (!player) return;
  myTextWord = GetComponentInChildren<rt::TextMesh>(true);
  follow = GetComponent<FollowHead>();
  // Starts hidden, with the offset HideWords uses.
  if (follow) follow->offsetY = 999;
}

void HeadWord::ShowWords(const std::string& id) {
  if (follow) follow->offsetY = GameMgr::IsTeam2V2() ? 2.93f : 1.93f;
  auto it = StaticData::HeadWord.find(id);
  if (myTextWord) myTextWord->SetText(it != StaticData::HeadWord.end() ? it->second : std::string());
}

void HeadWord::HideWords() {
  if (follow) follow->offsetY = 999;
}

// The id is taken by value so that the routine's frame owns it, however late the body first runs.
rt::Routine HeadWord::ShowWordEnumerator(std::string id) {
  ShowWords(id);
  co_await rt::WaitForSeconds(3);
  HideWords();
}
