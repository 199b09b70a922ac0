#include "account/bridge/emoji_play.h"

#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"

struct EmojiPlayReset {
  static void Run() { EmojiPlay::ins_.reset(); }
};
RT_STATIC_RESET(EmojiPlay, { EmojiPlayReset::Run(); });
RT_TYPE(EmojiPlay, rt::MonoBehaviour) { t.Field("canPlay", &EmojiPlay::canPlay); }

void EmojiPlay::OnDestroy() {
  if (ins_.get() == this) ins_.reset();
}
