/*
 * Plays named animator states for the count-in and the closing seconds. The two count-in widgets
 * publish themselves in Awake and fetch their animator there; without one, Play skips the
 * animation, but UICountDownGo still does its race work. CountDownTimer has no static handle and
 * is driven by SetLeftTime alone.
 */
#include "ui/widgets/ui_count_down.h"

#include <string>

#include "characters/body/player_root_script.h"
#include "characters/combat/player_info.h"
#include "combat/effects/animator_queue.h"
#include "game/core/game_mgr.h"
#include "game/modes/parkour_game_mgr.h"
#include "net/battle/battle_server.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"
#include "runtime/render/animator.h"
#include "runtime/render/text_mesh.h"

// One friend of both count-in classes clears both handles, so a single registration serves the
// pair.
struct UICountDownReset {
  static void Run() {
    UICountDown::ins_.reset();
    UICountDownGo::ins_.reset();
  }
};
RT_STATIC_RESET(UICountDown, { UICountDownReset::Run(); });

RT_TYPE(UICountDown, rt::ScriptBehaviour) { t.Method("Play", &UICountDown::Play); }
RT_TYPE(UICountDownGo, rt::ScriptBehaviour) { t.Method("Play", &UICountDownGo::Play); }
RT_TYPE(CountDownTimer, rt::ScriptBehaviour) { t.Method("SetLeftTime", &CountDownTimer::SetLeftTime); }

void UICountDown::Awake() {
  ins_ = this;
  ani = GetComponent<rt::Animator>();
}

void UICountDown::OnDestroy() {
  // If a newer widget has already taken the handle, the late destruction of the old one must not
  // clear it.
  if (ins_.get() == this) ins_.reset();
}

void UICountDown::Play() {
  if (rt::Animator* a = ani.get()) a->Play("321fight_op");
}

void UICountDownGo::Awake() {
  ins_ = this;
  ani = GetComponent<rt::Animator>();
}

void UICountDownGo::OnDestroy() {
  if (ins_.get() == this) ins_.reset();
}

void UICountDownGo::Play() {
  if (rt::Animator* a = ani.get()) a->Play("321go_op");
  // The story run's clock starts after its "go".
  if (BattleServer::battlemode == BattleServer::BattleGameMode::StoryMode)
    if (ParkourGameMgr* race = ParkourGameMgr::ins()) race->EnableOfflineModeCountDown();
  // Only the progress reset needs the manager, so this early return has to stay below the clock
  // start.
  GameMgr* mgr = GameMgr::ins();
  if (!mgr) return;
  for (const auto& ref : mgr->characterAllList)
    if (PlayerInfo* in = ref ? ref->info.get() : nullptr) {
      in->num_final_point = 0;
      in->parkour_revive_point_id = -1;
    }
}

void CountDownTimer::Awake() {
  ani = GetComponentInChildren<AnimatorQueue>();
  text = GetComponentInChildren<rt::TextMesh>(true);
}

void CountDownTimer::SetLeftTime(int leftTime) {
  // Callers may repeat a value: 5, 5, 4 plays the animation twice, once for each new number.
  if (!text || !ani || leftTime < 0 || leftTime == lastLeftTime) return;
  lastLeftTime = leftTime;
  // The queue plays one state per frame: the number's animation starts afresh.
  ani->Play("empty");
  ani->Play("result_count_down");
  text->SetText(std::to_string(leftTime));
}
