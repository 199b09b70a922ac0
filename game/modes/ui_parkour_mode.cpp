/*
 * Runs the race's HUD texts and finish list, plus a small panel that places a map's edge markers.
 * StartStep decides whether the HUD takes part in the battle and sets HasDestroy, which the clock,
 * round and countdown calls check first. Time arrives through SetCurrentTime until
 * self_reach_final stops it, while SyncRankList redraws the list from the data it is given. The
 * finish position is taken from the live finish point, either when that point starts or when a
 * racer's position first comes in.
 */
#include "game/modes/ui_parkour_mode.h"

#include <cmath>

#include "account/bridge/ui_voice.h"
#include "app/resources/ui_resources_loader.h"
#include "characters/body/player_root_script.h"
#include "characters/combat/player_info.h"
#include "editor/core/map_editor_stroage_data.h"
#include "editor_panels/gallery/map_preview_runner.h"
#include "foundation/config/dev_config.h"
#include "foundation/core/events.h"
#include "foundation/util/utils.h"
#include "game/core/game_mgr.h"
#include "game/core/game_selector.h"
#include "game/modes/parkour_game_mgr.h"
#include "game/modes/sync_map_object_parkour_final_point.h"
#include "net/battle/battle_server.h"
#include "net/battle/public_data.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/ui/canvas.h"
#include "ui/widgets/ui_rank_list.h"

// One hook clears both instances, so the panel class needs no reset registration of its own.
struct UIParkourModeReset {
  static void Run() {
    UIParkourMode::ins_.reset();
    UIPanelMapInfoParkour::ins_.reset();
  }
};
RT_STATIC_RESET(UIParkourMode, { UIParkourModeReset::Run(); });

RT_TYPE(UIParkourMode, rt::ScriptBehaviour) {
  t.Field("txt_time", &UIParkourMode::txt_time);
  t.Field("txt_time_rev", &UIParkourMode::txt_time_rev);
  t.Field("img_time_rev", &UIParkourMode::img_time_rev);
  t.Field("img_final", &UIParkourMode::img_final);
  t.Field("obj_final2", &UIParkourMode::obj_final2);
  t.Field("txt_countdown5", &UIParkourMode::txt_countdown5);
  t.Field("txt_round", &UIParkourMode::txt_round);
  t.Field("rank_list", &UIParkourMode::rank_list);
  t.Field("rank__txt_no", &UIParkourMode::rank__txt_no);
  t.Field("rank_img_icon", &UIParkourMode::rank_img_icon);
  t.Field("rank_txt_name", &UIParkourMode::rank_txt_name);
  t.Field("rank_txt_status", &UIParkourMode::rank_txt_status);
  t.Field("rank_txt_score", &UIParkourMode::rank_txt_score);
  t.Method("OnClickReturn", &UIParkourMode::OnClickReturn);
}

RT_TYPE(UIPanelMapInfoParkour, rt::ScriptBehaviour) {
  t.Field("_panel", &UIPanelMapInfoParkour::_panel);
  t.Field("main_camera", &UIPanelMapInfoParkour::main_camera);
  t.Field("obj_MapEdge", &UIPanelMapInfoParkour::obj_MapEdge);
  t.Field("background", &UIPanelMapInfoParkour::background);
  t.Field("input", &UIPanelMapInfoParkour::input);
}

namespace {

constexpr float kNameWidth = 145;

void Put2(std::string& out, int v) {
  if (v < 10) out += '0';
  // Minutes may pass 99; the digits are written as they are.
  char digits[12];
  // Digits are produced from the lowest up and written back in reverse: 105 is stored as 5, 0, 1
  // and comes out as 105. The do loop gives 0 one digit, which with the padding makes 00. Negative
  // values count as 0, and twelve places hold any 32-bit value.
  int n = 0;
  unsigned u = unsigned(v < 0 ? 0 : v);
  do {
    digits[n++] = char('0' + u % 10);
    u /= 10;
  } while (u);
  while (n) out += digits[--n];
}

void SetText(const rt::Ref<rt::Text>& t, std::string_view s) {
  if (rt::Text* text = t.get()) text->SetText(s);
}

void SetShown(rt::Component* c, bool on) {
  if (c) c->gameObject()->SetActive(on);
}

bool Chinese() { return DevConfig::LocalLanguage() == 0; }

}  // namespace

// Each part is cut off, not rounded: 125.25 gives 2 minutes, 5 seconds and 25 hundredths, so
// "02:05:25". Rounding would turn 9.999 into 100 hundredths and break the two-digit layout.
void UIParkourMode::TimeText(float t, std::string& out) {
  out.clear();
  const float m = std::trunc(t / 60);
  const float s = std::trunc(t - 60 * m);
  const float h = std::trunc((t - std::trunc(t)) * 100);
  Put2(out, int(m));
  out += ':';
  Put2(out, int(s));
  out += ':';
  Put2(out, int(h));
}

void UIParkourMode::Awake() {
  ins_ = this;
  clock_.reserve(16);
  rev_.reserve(16);
  // Room for the longest revive text ("5seconds to revive").
  countDown5Text_.reserve(32);
}

void UIParkourMode::OnDestroy() {
  // StartStep hid the general rank list; only the registered HUD may bring it back, or an old HUD
  // dying late would show it over its successor's race.
  if (ins_.get() != this) return;
  ins_.reset();
  if (UIRankList* list = UIRankList::ins()) list->SetVisible(true);
}

void UIParkourMode::Start() { StartStep(); }

void UIParkourMode::StartStep() {
  // A map preview keeps the HUD even in normal mode. HasDestroy is written on both paths because
  // ReStart can run this step again after the mode has changed.
  if (GameSelector::map_game_mode == MapGameMode::Normal && !MapEditor::MapPreviewRunner::ins()) {
    gameObject()->SetActive(false);
    HasDestroy = true;
    return;
  }
  HasDestroy = false;
  SetText(txt_time_rev, "");
  SetText(txt_time, "");
  SetText(txt_countdown5, "");
  if (rt::GameObject* list = rank_list.get()) list->SetActive(false);
  SetShown(img_final.get(), false);
  if (rt::GameObject* o = obj_final2.get()) o->SetActive(false);
  if (UIRankList* list = UIRankList::ins()) list->SetVisible(false);
  // The names are measured with their font at a finish: a default font is made now, not then.
  for (const rt::Ref<rt::Text>& name : rank_txt_name)
    if (const rt::Text* t = name.get()) (void)t->font();
  if (!BattleServer::ins() || MapEditor::MapPreviewRunner::ins()) {
    // Previews and galleries keep an empty clock and have nowhere to return to.
    self_reach_final = true;
    // Only direct children are looked at, so a return button nested deeper would not be found.
    for (int i = 0; i < transform()->childCount(); ++i) {
      rt::Transform* child = transform()->GetChild(i);
      if (child->gameObject()->name() == "btn_return") child->gameObject()->SetActive(false);
    }
  }
}

void UIParkourMode::ReStart() {
  // The object is switched on first because StartStep may switch it off again on a normal map; the
  // other order would leave it showing there.
  gameObject()->SetActive(true);
  StartStep();
  if (UIVoiceMessage* voice = UIVoiceMessage::ins()) voice->Restart();
}

void UIParkourMode::SyncRankList(const std::vector<ParkourFinalData>& data) {
  const size_t rows = rank__txt_no.size();
  // A column shorter than the row count yields null for its missing cells, and each use below
  // tests for that.
  auto row = [](const auto& v, size_t r) { return r < v.size() ? v[r].get() : nullptr; };
  size_t r = 0;
  for (const ParkourFinalData& d : data) {
    if (r >= rows) break;
    PlayerRootScript* who = d.who.get();
    const PlayerInfo* in = who ? who->info.get() : nullptr;
    // An entry without a player is skipped without using up a row, so the places stay consecutive:
    // of three entries with the second gone, the first and third are shown as 1 and 2.
    if (!in) continue;
    if (rt::Text* no = row(rank__txt_no, r)) {
      no->SetText(std::to_string(r + 1));
      no->SetColor(in->myColor);
    }
    const rt::Color color = UIRankList::GetNameTextColor(who);
    if (rt::Text* name = row(rank_txt_name, r)) {
      const BattleMode mode = GameMgr::mode;
      if (mode == BattleMode::RandomJoinOrCreate || mode == BattleMode::CreateOrJoinRoom || mode == BattleMode::Team1) {
        // A player's name is plain text: no markup of its own colours the row.
        name->SetSupportRichText(false);
        // The name is fitted to kNameWidth by measuring it with this text's own font, which is why
        // the text object is passed along.
        name->SetText(Utils::ProcessTextStrByMaxWidth(name, in->base_info_name, kNameWidth));
      } else {
        rt::Debug::LogError("unsuport mode " + std::to_string(int(mode)));
      }
      name->SetColor(color);
    }
    if (rt::Image* icon = row(rank_img_icon, r)) {
      icon->gameObject()->SetActive(true);
      icon->SetSprite(HeadSprite(in->team_index));
    }
    if (rt::Text* status = row(rank_txt_status, r)) {
      // A time of 0.1 seconds or less stands for a racer without a finish, so 0 is shown as failed
      // and 83.5 as "01:23:50".
      status->SetText(d.time > 0.1f ? TimeText(d.time) : (Chinese() ? "未完成" : "Failed"));
      status->SetColor(color);
    }
    if (rt::Text* score = row(rank_txt_score, r)) {
      score->SetText("+" + std::to_string(int(d.score)));
      score->SetColor(color);
    }
    ++r;
  }
  rt::GameObject* list = rank_list.get();
  if (r == 0) {
    if (list) list->SetActive(false);
    return;
  }
  if (list) list->SetActive(true);
  // The list may have been longer at the last call, so the unused rows are emptied: with 8 rows
  // and 3 filled, elements 3 to 7 lose their texts and icons.
  for (; r < rows; ++r) {
    for (const auto* texts : {&rank__txt_no, &rank_txt_name, &rank_txt_status, &rank_txt_score})
      if (rt::Text* t = row(*texts, r)) t->SetText("");
    if (rt::Image* icon = row(rank_img_icon, r)) icon->gameObject()->SetActive(false);
  }
}

rt::Sprite* UIParkourMode::HeadSprite(int team) {
  // The lookup creates an empty entry for a new team, and the reference lets the load fill it in
  // place. If there is no loader yet, the entry stays empty and the next call tries again.
  rt::Ref<rt::Sprite>& sprite = heads_[team];
  if (!sprite)
    if (UIResourcesLoader* ui = UIResourcesLoader::ins())
      sprite = ui->LoadSprite("Common/ImgHeads", "Common/ImgHeads/team_" + std::to_string(team), ".png");
  return sprite.get();
}

void UIParkourMode::SetCurrentRound(int round, int maxroundnum) {
  if (HasDestroy) return;
  SetText(txt_round, "Round <color=#FFC800>" + std::to_string(round) + "</color> / " + std::to_string(maxroundnum));
  SetShown(img_time_rev.get(), true);
}

void UIParkourMode::SetCurrentTime(float time) {
  if (HasDestroy || self_reach_final) return;
  const float limit = DevConfig::ParkourMaxRoundTime();
  // The two tests are independent, so both texts can show for a while. With a limit of 120 and a
  // threshold of 105, time 107 writes 13 seconds left and still shows the clock; at 111 only 9
  // seconds are left and the clock is blanked.
  if (time > DevConfig::ParkourMaxRoundTimeRev()) SetLeftTime(limit - time);
  if (limit - time < 10) {
    SetText(txt_time, "");
  } else {
    TimeText(time, clock_);
    SetText(txt_time, clock_);
  }
}

void UIParkourMode::SetLeftTime(float time) {
  if (HasDestroy || self_reach_final) return;
  TimeText(time, rev_);
  SetText(txt_time_rev, rev_);
}

void UIParkourMode::ChangeTimeRevImage(int way) {
  if (rt::Image* img = img_time_rev.get()) {
    // Slot 1 holds the reverse image and slot 0 the normal one, which serves every value of way
    // other than 1. Each slot is filled on its first use.
    rt::Ref<rt::Sprite>& sprite = timeImages_[way == 1 ? 1 : 0];
    if (!sprite)
      if (UIResourcesLoader* ui = UIResourcesLoader::ins())
        sprite =
            ui->LoadSprite("Common/Altas",
                           way == 1 ? "Common/Altas/img_parkour_time1" : "Common/Altas/icon_zuduiluandou_time", ".png");
    img->SetSprite(sprite.get());
  }
  // Only one of the two time texts is visible at once; the hidden one can still be written to and
  // shows its latest value when it is switched back.
  SetShown(txt_time_rev.get(), way == 1);
  SetShown(txt_time.get(), way != 1);
}

void UIParkourMode::StartCountDown5(int time) {
  if (HasDestroy) return;
  // A countdown still running must stop first: both would write the same text, and the older one
  // would blank it when it ended.
  if (countDown5_) StopRoutine(countDown5_);
  countDown5_ = StartRoutine(CoCountDown5(time));
}

rt::Routine UIParkourMode::CoCountDown5(int time) {
  const char* suffix = Chinese() ? "秒后复活" : "seconds to revive";
  // A time of 3 shows 3, 2 and 1 for a second each and then clears the text; 0 or less clears it
  // right away. Waiting in real time keeps the count independent of the game's time scale.
  for (int i = 0; i < time; ++i) {
    countDown5Text_.assign(std::to_string(time - i)).append(suffix);
    SetText(txt_countdown5, countDown5Text_);
    co_await rt::WaitForSecondsRealtime{1};
  }
  SetText(txt_countdown5, "");
}

void UIParkourMode::SetSelfReachFinal() {
  // The flag blocks SetCurrentTime and SetLeftTime from now on, so the texts blanked on the next
  // line stay blank.
  self_reach_final = true;
  SetTxtTimeEnable(false);
  if (rt::GameObject* o = obj_final2.get()) o->SetActive(false);
}

void UIParkourMode::SetTxtTimeEnable(bool enable) {
  if (HasDestroy || enable) return;
  SetText(txt_time, "");
  SetText(txt_time_rev, "");
}

void UIParkourMode::SetCharacterPosition(const rt::Vector3& pos) {
  (void)pos;
  // posi_first is cleared only once a finish exists, so calls made before it has loaded simply try
  // again on a later one.
  if (HasDestroy || !posi_first) return;
  if (SyncMapObjectParkourFinalPoint* finish = SyncMapObjectParkourFinalPoint::ins()) {
    final_pos = finish->transform()->position();
    posi_first = false;
  }
}

// Unlike SetCharacterPosition this ignores posi_first, so a finish that starts later replaces the
// position taken from an earlier one.
void UIParkourMode::ResetFinal() {
  if (SyncMapObjectParkourFinalPoint* finish = SyncMapObjectParkourFinalPoint::ins()) {
    final_pos = finish->transform()->position();
    posi_first = false;
  }
}

void UIParkourMode::SetFinalPosition(const rt::Vector3& pos) {
  if (!HasDestroy) final_pos = pos;
}

void UIParkourMode::OnClickReturn() {
  if (HasDestroy) return;
  // The values are positional, so their order matters. Three are common to both cases; a created
  // or joined room adds true, false and its room_vid, making six, and other modes add two false
  // values, making five.
  std::vector<rt::Variant> params{rt::Variant(std::string("UIPanelSettings2")), rt::Variant(int32_t(3)),
                                  rt::Variant(true)};
  if (GameMgr::mode == BattleMode::CreateOrJoinRoom) {
    params.insert(params.end(), {rt::Variant(true), rt::Variant(false), rt::Variant(PublicData::ins()->room_vid)});
  } else {
    params.insert(params.end(), {rt::Variant(false), rt::Variant(false)});
  }
  Base::Events::ins()->FireLua("UI", "Show", params);
}

// ---- the map info panel ----

void UIPanelMapInfoParkour::Awake() { ins_ = this; }

void UIPanelMapInfoParkour::OnDestroy() {
  if (ins_.get() == this) ins_.reset();
}

void UIPanelMapInfoParkour::Start() {
  if (rt::GameObject* panel = _panel.get()) rt::Object::DestroyImmediate(panel);
}

void UIPanelMapInfoParkour::Reset() {
  rt::GameObject* edge = obj_MapEdge.get();
  if (!edge) return;
  // Changes one coordinate of a named marker and keeps the other two; a marker that the edge
  // object lacks is skipped. Left and right move along z, down and up along y.
  auto move = [edge](const char* name, bool alongZ, float v) {
    rt::Transform* t = edge->transform()->Find(name);
    if (!t) return;
    rt::Vector3 p = t->position();
    (alongZ ? p.z : p.y) = v;
    t->SetPosition(p);
  };
  move("left", true, MapEditorStroageData::edgebox_left);
  move("right", true, MapEditorStroageData::edgebox_right);
  move("down", false, MapEditorStroageData::edgebox_down);
  move("up", false, MapEditorStroageData::edgebox_up);
}
