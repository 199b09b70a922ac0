// The settings live below the characters and know the player only by name; following a player's
// hip is written here, beside the player.
#include "characters/body/player_root_script.h"
#include "characters/body/tags.h"
#include "foundation/config/settings.h"

void Settings::SetAudioListenerParent(PlayerRootScript* who) {
  TagPlayerHip* hip = rt::IsAlive(who) ? who->hip.get() : nullptr;
  SetAudioListenerParentTranform(hip ? hip->transform() : nullptr);
}
