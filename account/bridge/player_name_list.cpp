#include "account/bridge/player_name_list.h"

#include <nlohmann/json.hpp>

namespace {

// The names as data: a JSON array of texts (its escapes show the characters that are easy to
// lose), in player_name_list.inc.
constexpr const char kNames[] =
#include "account/bridge/player_name_list.inc"
    ;

}  // namespace

std::vector<std::string> PlayerNameList::GetPlayerNameList() {
  return nlohmann::json::parse(kNames).get<std::vector<std::string>>();
}
