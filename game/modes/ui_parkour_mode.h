#pragma once
// The race's battle HUD piece: the round clock, the remaining time of the last seconds, the round
// counter, the current round's finish list (place, team icon, name, time, points) and the revive
// countdown. It is part of every battle HUD and switches itself off on normal maps.
#include <array>
#include <map>
#include <string>
#include <vector>

#include "runtime/engine/component.h"
#include "runtime/engine/coroutine.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/vector.h"

struct ParkourFinalData;
namespace rt {
class Image;
class Text;
}  // namespace rt

class UIParkourMode : public rt::ScriptBehaviour {
 public:
  static UIParkourMode* ins() { return ins_.get(); }

  // The race's time text: minutes, seconds and hundredths, two digits each ("01:15:50" for 75.5).
  // Writes into `out` (no allocation once it has room).
  static void TimeText(float t, std::string& out);
  static std::string TimeText(float t) {
    std::string s;
    TimeText(t, s);
    return s;
  }

  // ---- set in the HUD template ----
  rt::Ref<rt::Text> txt_time, txt_time_rev, txt_countdown5, txt_round;
  rt::Ref<rt::Image> img_time_rev, img_final;
  rt::Ref<rt::GameObject> obj_final2, rank_list;
  // One element per row, all of the same length.
  std::vector<rt::Ref<rt::Text>> rank__txt_no;
  std::vector<rt::Ref<rt::Image>> rank_img_icon;
  std::vector<rt::Ref<rt::Text>> rank_txt_name, rank_txt_status, rank_txt_score;

  // ---- state ----
  // Switched off for this battle (a normal map): the clock, round and revive texts stay as they are.
  bool HasDestroy = false;
  // The clock and the remaining time stop updating.
  bool self_reach_final = false;
  // The finish position (y and z), and whether it still has to be taken.
  rt::Vector3 final_pos;
  bool posi_first = true;

  // Shows the HUD again and runs its start step (a spectator entering, a custom room's level).
  void ReStart();
  // Fills the finish list from `data`; hides it when no row is filled.
  void SyncRankList(const std::vector<ParkourFinalData>& data);
  void SetCurrentRound(int round, int maxroundnum);
  // The round clock at `time` seconds, and the remaining time in the last seconds of the limit.
  void SetCurrentTime(float time);
  // 1: the reverse clock icon with the remaining time; otherwise the normal clock.
  void ChangeTimeRevImage(int way);
  void SetLeftTime(float time);
  // The revive countdown of `time` seconds (real time).
  void StartCountDown5(int time);
  void SetSelfReachFinal();
  void SetTxtTimeEnable(bool enable);
  // The local racer's hip; the first call takes the finish position.
  void SetCharacterPosition(const rt::Vector3& pos);
  void ResetFinal();
  void SetFinalPosition(const rt::Vector3& pos);
  void OnClickReturn();
  // The head sprite of team `team` for the finish list; each is loaded once for the HUD.
  rt::Sprite* HeadSprite(int team);

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void StartStep();
  rt::Routine CoCountDown5(int time);
  // Scratch texts of the clock, kept so that a frame's update allocates nothing.
  std::string clock_, rev_, countDown5Text_;
  rt::Coroutine countDown5_;
  // Sprites loaded once: the rows' heads by team, the two clock images (normal, reverse).
  std::map<int, rt::Ref<rt::Sprite>> heads_;
  std::array<rt::Ref<rt::Sprite>, 2> timeImages_;

  static inline rt::Ref<UIParkourMode> ins_;
  friend struct UIParkourModeReset;
};

// A small panel shell for a parkour map's edge box.
class UIPanelMapInfoParkour : public rt::ScriptBehaviour {
 public:
  static UIPanelMapInfoParkour* ins() { return ins_.get(); }

  rt::Ref<rt::GameObject> _panel, main_camera, obj_MapEdge, background, input;

  // Moves the edge markers "left", "right", "down" and "up" to the editor's edge box.
  void Reset();
  void OnClickWidthLeft() {}
  void OnClickWidthRight() {}
  void OnClickHeightUp() {}
  void OnClickHeightDown() {}
  void OnClickCameraLeft() {}
  void OnClickCameraRight() {}
  void OnClickCameraUp() {}
  void OnClickCameraDown() {}
  void OnClickCameraReset() {}

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  static inline rt::Ref<UIPanelMapInfoParkour> ins_;
  friend struct UIParkourModeReset;
};
