#include "characters/combat/player_aggress.h"

#include "combat/effects/screen_shocker.h"

void PlayerAggress::Awake() { socker = &ScreenShocker::ins(); }
