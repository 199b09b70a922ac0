/*
 * Turns a JSON settings text into a CharacterPhysicsSettings and pushes the result into the
 * engine's global physics state. Parse checks the keys it knows one after another, fills a local
 * copy and hands it over only once everything has passed, so a rejected text leaves the caller's
 * struct untouched. Keys that are absent keep the struct's defaults, and unknown keys are ignored.
 * Apply is a separate step, to be called on a struct that parsed.
 */
#include "characters/body/character_physics_settings.h"

#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "runtime/engine/layer_mask.h"
#include "runtime/engine/record_json.h"
#include "runtime/engine/log.h"
#include "runtime/physics/physics.h"

namespace {

// Returns false so that a check can log and reject in one return; the first problem ends the
// parse, which keeps it to one error line.
bool Fail(const std::string& why) {
  rt::Debug::LogError("PhysicsSettings: " + why);
  return false;
}

// A missing key counts as success and leaves `out` at its default. Both bounds are inclusive and
// are tested on the long long, before narrowing: 4294967297 is refused instead of wrapping to 1.
bool ReadInt(const rt::Json& doc, const char* key, int lo, int hi, int& out) {
  auto it = doc.find(key);
  if (it == doc.end()) return true;
  if (!it->is_number_integer()) return Fail(std::string(key) + " is not an integer");
  auto v = it->get<long long>();
  if (v < lo || v > hi) return Fail(fmt::format("{} is {}, outside {} to {}", key, v, lo, hi));
  out = int(v);
  return true;
}

}  // namespace

bool CharacterPhysicsSettings::Parse(std::string_view json, CharacterPhysicsSettings& out) {
  rt::Json doc;
  std::string why;
  if (!rt::ParseJson(json, doc, why)) return Fail("not valid JSON: " + why);
  if (!doc.is_object()) return Fail("not a JSON object");
  CharacterPhysicsSettings s;
  if (!ReadInt(doc, "solverIterations", 1, 255, s.solverIterations)) return false;
  if (!ReadInt(doc, "solverVelocityIterations", 1, 255, s.solverVelocityIterations)) return false;
  if (auto it = doc.find("sleepThreshold"); it != doc.end()) {
    if (!it->is_number()) return Fail("sleepThreshold is not a number");
    double v = it->get<double>();
    // NaN would slip through both range comparisons, hence the separate finiteness test.
    if (!std::isfinite(v) || v < 0 || v > 1e6) return Fail(fmt::format("sleepThreshold is {}, outside 0 to 1e6", v));
    s.sleepThreshold = float(v);
  }
  if (auto it = doc.find("ignoreLayerCollisions"); it != doc.end()) {
    if (!it->is_array()) return Fail("ignoreLayerCollisions is not a list of pairs");
    if (it->size() > 32 * 32)
      return Fail(fmt::format("ignoreLayerCollisions has {} pairs, more than {}", it->size(), 32 * 32));
    for (const auto& pair : *it) {
      if (!pair.is_array() || pair.size() != 2 || !pair[0].is_number_integer() || !pair[1].is_number_integer())
        return Fail("ignoreLayerCollisions holds something other than a pair of layers");
      auto a = pair[0].get<long long>(), b = pair[1].get<long long>();
      if (a < 0 || a > 31 || b < 0 || b > 31) return Fail(fmt::format("layer pair [{}, {}] is outside 0-31", a, b));
      s.ignoreLayerCollisions.emplace_back(int(a), int(b));
    }
  }
  if (auto it = doc.find("layerNames"); it != doc.end()) {
    if (!it->is_object() || it->size() > 32) return Fail("layerNames is not a table of layers");
    for (const auto& [key, name] : it->items()) {
      // At most two digits keeps std::stoi from throwing and limits the value to 0-99; 32 to 99
      // are then refused below.
      if (key.empty() || key.size() > 2 || key.find_first_not_of("0123456789") != std::string::npos)
        return Fail("layerNames has a key that is no layer number");
      const int layer = std::stoi(key);
      if (layer > 31) return Fail("layer out of range 0-31");
      if (!name.is_string() || name.get_ref<const std::string&>().empty() ||
          name.get_ref<const std::string&>().size() > 64)
        return Fail("layerNames has a name that is not a short text");
      s.layerNames.emplace_back(layer, name.get<std::string>());
    }
  }
  out = std::move(s);
  return true;
}

// Collisions are only switched off here: a pair ignored by an earlier call stays ignored even if
// this list lacks it.
void CharacterPhysicsSettings::Apply() const {
  rt::Physics::SetDefaultSolverIterations(solverIterations);
  rt::Physics::SetDefaultSolverVelocityIterations(solverVelocityIterations);
  rt::Physics::SetSleepThreshold(sleepThreshold);
  for (auto [a, b] : ignoreLayerCollisions) rt::Physics::IgnoreLayerCollision(a, b, true);
  for (const auto& [layer, name] : layerNames) rt::LayerMask::SetLayerName(layer, name);
}
