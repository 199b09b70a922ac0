#pragma once
// Whether two clients of one room saw the same battle: their result files (--result) are compared
// on what is fixed between them — the room, the seats with their players, names and bots, the final
// host, every weapon spawn id, each level's scene and crown holder, each player's kills, deaths,
// crowns, score and place, and the places. What varies from run to run (durations, frames, kill
// times, how each client's run ended) is not compared.
#include <string>
#include <string_view>

// "" when the two result texts agree, else the first field that differs ("levels[1].king",
// "players[seat 3].kills", ...) with both values, or what is wrong with a text that is no result.
std::string BattleResultsDisagree(std::string_view a, std::string_view b);
