#include "characters/body/character_physics_settings.h"

#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "runtime/engine/record_json.h"

#include "runtime/engine/log.h"
#include "runtime/physics/physics.h"

namespace {

bool Fail(const std::string& why) {
  rt::Debug::LogError("PhysicsSettings: " + why);
  return false;
}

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
    if (!std::isfinite(v) || v < 0 || v > 1e6) return Fail(fmt::format("sleepThreshold is {}, outside 0 to 1e6", v));
    s.sleepThreshold = float(v);
  }
  if (auto it = doc.find("ignoreLayerCollisions"); it != doc.end()) {
    if (!it->is_array()) return Fail("ignoreLayerCollisions is not a list of pairs");
    if (it->size() > 32 * 32) return Fail(fmt::format("ignoreLayerCollisions has {} pairs, more than {}", it->size(), 32 * 32));
    for (const auto& pair : *it) {
      if (!pair.is_array() || pair.size() != 2 || !pair[0].is_number_integer() || !pair[1].is_number_integer())
        return Fail("ignoreLayerCollisions holds something other than a pair of layers");
      auto a = pair[0].get<long long>(), b = pair[1].get<long long>();
      if (a < 0 || a > 31 || b < 0 || b > 31) return Fail(fmt::format("layer pair [{}, {}] is outside 0-31", a, b));
      s.ignoreLayerCollisions.emplace_back(int(a), int(b));
    }
  }
  out = std::move(s);
  return true;
}

void CharacterPhysicsSettings::Apply() const {
  rt::Physics::SetDefaultSolverIterations(solverIterations);
  rt::Physics::SetDefaultSolverVelocityIterations(solverVelocityIterations);
  rt::Physics::SetSleepThreshold(sleepThreshold);
  for (auto [a, b] : ignoreLayerCollisions) rt::Physics::IgnoreLayerCollision(a, b, true);
}
