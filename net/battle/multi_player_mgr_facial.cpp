// The room client's emotes: the local player's own at once, counted; others' as they arrive.
#include <charconv>

#include "account/bridge/emoji_play.h"
#include "account/bridge/head_displays.h"
#include "characters/body/player_root_script.h"
#include "characters/combat/player_info.h"
#include "game/core/game_mgr.h"
#include "net/battle/multi_player_mgr.h"
#include "runtime/engine/log.h"
#include "runtime/engine/transform.h"

// Plays an emote on the characters that carry the sender's uuid. Only a use by the local character
// raises UseFacialTimes; PlayFacial then reads the id and starts either an emoji or head words.
// PlayFacialCoroutines keeps the started routine under the uuid, so a new emote can end the one
// before it.
void MultiPlayerMgr::SendUseFacial(int64_t uuid, const std::string& facial_ani) {
  if (GameMgr* game = GameMgr::ins()) {
    PlayerRootScript* self = PlayerRootScript::self();
    if (self && self->info && self->info->luuid() == uuid) ++game->UseFacialTimes;
  }
  PlayFacial(uuid, facial_ani);
}

void MultiPlayerMgr::PlayFacial(int64_t send_uuid, const std::string& facialName) {
  GameMgr* game = GameMgr::ins();
  if (!game) return;
  int64_t id = 0;
  const char* end = facialName.data() + facialName.size();
  // The whole name must be a number: "12" passes, "12a" stops short of the end, and an empty name
  // is refused.
  auto [at, ec] = std::from_chars(facialName.data(), end, id);
  const bool number = ec == std::errc() && at == end && !facialName.empty();
  for (const rt::Ref<PlayerRootScript>& ref : game->characterAllList) {
    PlayerRootScript* p = ref.get();
    PlayerInfo* info = p ? p->info.get() : nullptr;
    if (!info || info->luuid() != send_uuid) continue;
    EmojiPlay* emoji = EmojiPlay::ins();
    if (!emoji) continue;
    if (auto it = PlayFacialCoroutines.find(send_uuid); it != PlayFacialCoroutines.end()) {
      // A stopped routine no longer reaches its own ending, so its words and emoji are hidden
      // here, even when the new name proves not to be a number.
      if (it->second.running()) StopRoutine(it->second);
      PlayFacialCoroutines.erase(it);
      if (p->HeadWord) p->HeadWord->HideWords();
      emoji->HideEmojiPlay(info->id_in_room);
    }
    if (!number) {
      rt::Debug::LogError("emote \"" + facialName + "\" is not a number");
      return;
    }
    // 999999 is still an emoji; 1000000 and up are head words, and without a HeadWord nothing
    // starts.
    if (id < 1000000)
      PlayFacialCoroutines[send_uuid] =
          StartRoutine(emoji->ShowEmojiPlay(info->id_in_room, info->playerTransformForTheTop.get(), facialName));
    else if (p->HeadWord)
      PlayFacialCoroutines[send_uuid] = StartRoutine(p->HeadWord->ShowWordEnumerator(facialName));
  }
}
