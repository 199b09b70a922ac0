/*
 * Shows a seat's emoji face over a character's head and hides it after three seconds.
 * ShowEmojiPlay switches the face on, places it and passes the head and emoji name to the face's
 * EmojiPlayController, whose Update then follows the head each frame. Both place the face through
 * HeadOnCanvas, which takes the head from world to screen to canvas coordinates. The hide methods
 * and the end of the routine just switch the face off.
 */
#include "account/bridge/emoji_play.h"

#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "game/core/game_mgr.h"
#include "runtime/render/animator.h"
#include "runtime/render/camera.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/rect_transform.h"
#include "ui/core/ui_mgr.h"

struct EmojiPlayReset {
  static void Run() { EmojiPlay::ins_.reset(); }
};
RT_STATIC_RESET(EmojiPlay, { EmojiPlayReset::Run(); });
RT_TYPE(EmojiPlay, rt::ScriptBehaviour) {
  t.Field("canPlay", &EmojiPlay::canPlay);
  t.Method("HideEmojiPlay", &EmojiPlay::HideEmojiPlay);
  t.Method("HideAllEmojiPlay", &EmojiPlay::HideAllEmojiPlay);
}
RT_TYPE(EmojiPlayController, rt::ScriptBehaviour) {
  t.Field("Background", &EmojiPlayController::Background);
  t.Field("Face", &EmojiPlayController::Face);
}

void EmojiPlayController::SetTarget(rt::Transform* head, const std::string& name) {
  target = head;
  emoji = name;
  if (Background)
    if (auto* animator = Background->GetComponent<rt::Animator>()) animator->Play(1);
  // Without a Face object the picture's animator is looked for among the component's children.
  rt::Animator* picture = Face ? Face->GetComponent<rt::Animator>() : GetComponentInChildren<rt::Animator>(true);
  if (picture) picture->Play(name);
}

void EmojiPlayController::Update() {
  rt::Vector2 local;
  // When the head is gone or its point cannot be converted, the face stays where it was last
  // placed.
  if (!target || !EmojiPlay::HeadOnCanvas(target.get(), local)) return;
  // Worked out again each frame, so the height follows the current mode: 110 units in team 2v2, 75
  // otherwise.
  offsetY.y = GameMgr::IsTeam2V2() ? 110.0f : 75.0f;
  if (auto* rect = GetComponent<rt::RectTransform>()) rect->SetAnchoredPosition(local + offsetY);
}

bool EmojiPlay::HeadOnCanvas(rt::Transform* head, rt::Vector2& local) {
  rt::Camera* main = rt::Camera::main();
  UIMgr* ui = UIMgr::ins();
  rt::RectTransform* canvasRect = ui ? ui->UICanvas.get() : nullptr;
  if (!main || !canvasRect || !rt::IsAlive(head)) return false;
  const rt::Canvas* canvas = canvasRect->GetComponent<rt::Canvas>();
  const rt::Vector3 screen = main->WorldToScreenPoint(head->position());
  return rt::RectTransformUtility::ScreenPointToLocalPointInRectangle(canvasRect, {screen.x, screen.y},
                                                                      canvas ? canvas->worldCamera() : nullptr, local);
}

void EmojiPlay::OnDestroy() {
  // A newer player may have taken over ins_ in its Awake; the end of the older one must not clear
  // it.
  if (ins_.get() == this) ins_.reset();
}

rt::GameObject* EmojiPlay::Face(int seat) const {
  // Seats count from 1 and the array from 0: seat 1 reads faces[0], seat 4 reads faces[3], and 0
  // or 5 gives null.
  return seat >= 1 && seat <= int(faces.size()) ? faces[size_t(seat - 1)].get() : nullptr;
}

rt::Routine EmojiPlay::ShowEmojiPlay(int IdInRoom, rt::Transform* head, std::string EmojiName) {
  if (IdInRoom < 1 || IdInRoom > 4) {
    rt::Debug::LogError("ShowEmojiPlay  out of range  " + std::to_string(IdInRoom));
  } else if (rt::GameObject* face = Face(IdInRoom)) {
    // Switched on before SetTarget, so that the animators are on an active object when they are
    // told to play.
    face->SetActive(true);
    rt::Vector2 local;
    // Places the face at once, without the offset, so it does not appear at its previous spot; the
    // controller's Update adds the offset.
    if (auto* rect = face->GetComponent<rt::RectTransform>(); rect && HeadOnCanvas(head, local))
      rect->SetAnchoredPosition(local);
    if (auto* controller = face->GetComponent<EmojiPlayController>()) controller->SetTarget(head, EmojiName);
  }
  co_await rt::WaitForSeconds(3);
  // The face is looked up again because it may have been destroyed during the wait. For a seat out
  // of range this gives null and the routine just ends.
  if (rt::GameObject* face = Face(IdInRoom)) face->SetActive(false);
}

void EmojiPlay::HideEmojiPlay(int IdInRoom) {
  if (rt::GameObject* face = Face(IdInRoom)) face->SetActive(false);
}

void EmojiPlay::HideAllEmojiPlay() {
  for (int seat = 1; seat <= 4; ++seat) HideEmojiPlay(seat);
}
