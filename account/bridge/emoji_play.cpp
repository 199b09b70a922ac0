#include "account/bridge/emoji_play.h"

#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/render/animator.h"

struct EmojiPlayReset {
  static void Run() { EmojiPlay::ins_.reset(); }
};
RT_STATIC_RESET(EmojiPlay, { EmojiPlayReset::Run(); });
RT_TYPE(EmojiPlay, rt::MonoBehaviour) {
  t.Field("canPlay", &EmojiPlay::canPlay);
  t.Method("HideEmojiPlay", &EmojiPlay::HideEmojiPlay);
  t.Method("HideAllEmojiPlay", &EmojiPlay::HideAllEmojiPlay);
}
RT_TYPE(EmojiPlayController, rt::MonoBehaviour) {}

void EmojiPlayController::SetTarget(rt::Transform* head, const std::string& name) {
  target = head;
  emoji = name;
  if (auto* animator = GetComponentInChildren<rt::Animator>(true)) animator->Play(name);
}

void EmojiPlay::OnDestroy() {
  if (ins_.get() == this) ins_.reset();
}

rt::GameObject* EmojiPlay::Face(int seat) const {
  return seat >= 1 && seat <= int(faces.size()) ? faces[size_t(seat - 1)].get() : nullptr;
}

rt::Routine EmojiPlay::ShowEmojiPlay(int IdInRoom, rt::Transform* head, std::string EmojiName) {
  if (IdInRoom < 1 || IdInRoom > 4) {
    rt::Debug::LogError("ShowEmojiPlay  out of range  " + std::to_string(IdInRoom));
  } else if (rt::GameObject* face = Face(IdInRoom)) {
    face->SetActive(true);
    if (auto* controller = face->GetComponent<EmojiPlayController>()) controller->SetTarget(head, EmojiName);
  }
  co_await rt::WaitForSeconds(3);
  if (rt::GameObject* face = Face(IdInRoom)) face->SetActive(false);
}

void EmojiPlay::HideEmojiPlay(int IdInRoom) {
  if (rt::GameObject* face = Face(IdInRoom)) face->SetActive(false);
}

void EmojiPlay::HideAllEmojiPlay() {
  for (int seat = 1; seat <= 4; ++seat) HideEmojiPlay(seat);
}
