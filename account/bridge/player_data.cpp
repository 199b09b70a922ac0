/*
 * Registers the reset that puts the own account id back to 0.
 */
#include "account/bridge/player_data.h"

#include "runtime/engine/statics.h"

RT_STATIC_RESET(PlayerData, { PlayerData::AccountID = 0; });
