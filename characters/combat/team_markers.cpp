/*
 * Compares team ids, routes team scores to the game manager in two-against-two games, and switches
 * the king pictures above a character. SetKing stops a running entrance, hides everything and
 * starts a new one, which shows an effect for a while and then leaves the picture.
 */
#include "characters/combat/team_markers.h"

#include "characters/combat/player_info.h"
#include "characters/skins/character_looks.h"
#include "game/core/game_mgr.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/transform.h"

bool TeamKeeper::TakeDamage(const TeamKeeper* other) const {
  // Id 0 means no team here, so two keepers with 0 may hurt each other even though IsSameTeam
  // finds them equal.
  return !(rt::IsAlive(other) && id != 0 && id == other->id);
}

bool TeamKeeper::IsSameTeam(const TeamKeeper* other) const { return rt::IsAlive(other) && other->id == id; }

void TeamKeeper::AddTeamScore(int score) const {
  GameMgr* mgr = GameMgr::ins();
  if (!mgr || !GameMgr::IsTeam2V2()) return;
  // Ids other than 1 and 2 score nothing and read back 0.
  if (id == 1)
    mgr->team1Score += score;
  else if (id == 2)
    mgr->team2Score += score;
}

int32_t TeamKeeper::GetTeamScore() const {
  GameMgr* mgr = GameMgr::ins();
  if (!mgr || !GameMgr::IsTeam2V2()) return 0;
  if (id == 1) return mgr->team1Score;
  if (id == 2) return mgr->team2Score;
  return 0;
}

namespace {

void Show(const rt::Ref<rt::GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}

}  // namespace

void KingHead::Awake() {
  if (rt::Transform* parent = transform()->parent()) CharacterMiscSet = parent->GetComponent<::CharacterMiscSet>();
  characterInfo = transform()->root()->GetComponent<PlayerInfo>();
}

void KingHead::HideAll() {
  for (auto* go : {&img_king1, &img_king2, &img_king3, &EffectKing1, &EffectKing2, &EffectKing3}) Show(*go, false);
}

void KingHead::SetKing(int type) {
  // Repeating the current type must not restart its entrance.
  if (type == int(kingType)) return;
  // A dead character is switched to no king, whatever was asked for.
  if (PlayerInfo* in = characterInfo.get(); in && in->isNotAlive) {
    in->king_type = KingType::None0;
    type = 0;
  }
  kingType = KingType(type);
  // Left running, the old entrance would finish its wait and show its picture over the new one.
  if (entranceRoutine) StopRoutine(entranceRoutine);
  entranceRoutine = {};
  HideAll();
  if (GameMgr* mgr = GameMgr::ins(); mgr && mgr->has_run_game_round_over) return;
  if (gameObject()->activeInHierarchy()) entranceRoutine = StartRoutine(Entrance(type));
}

rt::Routine KingHead::Entrance(int type) {
  if (type == 0) {
    if (::CharacterMiscSet* misc = CharacterMiscSet.get()) misc->ResetKingHead();
    HideAll();
    co_return;
  }
  if (type < 1 || type > 3) co_return;
  // Red1 shows the 2s, Gold2 the 1s, Purple3 the 3s.
  rt::Ref<rt::GameObject>* effect[] = {&EffectKing2, &EffectKing1, &EffectKing3};
  // Same order as the effects: type 2 gives k = 1 and so img_king1.
  rt::Ref<rt::GameObject>* picture[] = {&img_king2, &img_king1, &img_king3};
  const int k = type - 1;
  for (int other = 0; other < 3; ++other)
    if (other != k) Show(*picture[other], false);
  if (::CharacterMiscSet* misc = CharacterMiscSet.get()) misc->ResetKingHead();
  Show(*effect[k], true);
  co_await rt::WaitForSeconds{kEntranceSeconds};
  Show(*effect[k], false);
  Show(*picture[k], true);
}

void KingHead::SetOffset(int) {
  for (auto* go : {&img_king1, &img_king2, &img_king3, &EffectKing1, &EffectKing2, &EffectKing3})
    if (*go) (*go)->transform()->SetLocalPosition({0, 0.55f, 0});
}

void KingHead::HideKing() { HideAll(); }

void KingCarrier::Start() { transform()->SetPosition(NonePosition); }
