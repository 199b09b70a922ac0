/*
 * Parses two result texts and compares them in a fixed order: the members of the whole battle
 * first, then the levels, then the players. The first difference ends the comparison, so the
 * answer names one field however many differ. Lists are compared by position once their lengths
 * match, and members outside the chosen keys are ignored.
 */
#include "apps/client/battle_agree.h"

#include <nlohmann/json.hpp>

namespace {

using J = nlohmann::ordered_json;

std::string Differs(const std::string& field, const J& a, const J& b) {
  return field + " differs: " + a.dump() + " against " + b.dump();
}

// The member `key` of both, compared; "" when equal.
std::string Same(const std::string& field, const J& a, const J& b, const char* key) {
  // A missing member counts as null, so it equals a missing or null one on the other side. The
  // conditional yields a value, which the reference keeps alive until the return.
  const J& x = a.contains(key) ? a.at(key) : J();
  const J& y = b.contains(key) ? b.at(key) : J();
  return x == y ? "" : Differs(field + key, x, y);
}

}  // namespace

std::string BattleResultsDisagree(std::string_view textA, std::string_view textB) {
  J a, b;
  try {
    a = J::parse(textA);
    b = J::parse(textB);
  } catch (const J::exception& e) {
    return std::string("a result is not JSON: ") + e.what();
  }
  if (!a.is_object() || !b.is_object()) return "a result is not a JSON object";
  for (const char* key : {"room", "host", "weapons", "places"})
    if (std::string d = Same("", a, b, key); !d.empty()) return d;

  const J& la = a.contains("levels") ? a.at("levels") : J::array();
  const J& lb = b.contains("levels") ? b.at("levels") : J::array();
  if (!la.is_array() || !lb.is_array()) return "a result's levels are not a list";
  if (la.size() != lb.size()) return Differs("the number of levels", la.size(), lb.size());
  for (size_t i = 0; i < la.size(); ++i)
    for (const char* key : {"scene", "king"})
      if (std::string d = Same("levels[" + std::to_string(i) + "].", la[i], lb[i], key); !d.empty()) return d;

  const J& pa = a.contains("players") ? a.at("players") : J::array();
  const J& pb = b.contains("players") ? b.at("players") : J::array();
  if (!pa.is_array() || !pb.is_array()) return "a result's players are not a list";
  if (pa.size() != pb.size()) return Differs("the number of players", pa.size(), pb.size());
  for (size_t i = 0; i < pa.size(); ++i) {
    // value() below throws on anything but an object, and the catch above covers only the parsing.
    if (!pa[i].is_object() || !pb[i].is_object()) return "a result's player is not an object";
    const std::string at = "players[" + std::to_string(i) + "].";
    if (std::string d = Same(at, pa[i], pb[i], "seat"); !d.empty()) return d;
    // The seats are equal by now, so they label the other fields: seat 3 at index 0 gives
    // "players[seat 3].kills".
    const std::string field = "players[seat " + pa[i].value("seat", J(0)).dump() + "].";
    for (const char* key : {"uuid", "name", "bot", "kills", "deaths", "crowns", "score", "place"})
      if (std::string d = Same(field, pa[i], pb[i], key); !d.empty()) return d;
  }
  return "";
}
