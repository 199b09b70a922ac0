#include "characters/body/character_physics_settings.h"

#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "runtime/engine/log.h"
#include "runtime/physics/physics.h"

namespace {

bool Fail(const std::string& why) {
  rt::Debug::LogError("PhysicsSettings: " + why);
  return false;
}

bool ReadInt(const nlohmann::json& doc, const char* key, int lo, int hi, int& out) {
  auto it = doc.find(key);
  if (it == doc.end()) return true;
  if (!it->is_number_integer()) return Fail(std::string(key) + " is not an integer");
  auto v = it->get<long long>();
  if (v < lo || v > hi) return Fail(std::string(key) + " out of range");
  out = int(v);
  return true;
}

}  // namespace

bool CharacterPhysicsSettings::Parse(std::string_view json, CharacterPhysicsSettings& out) {
  nlohmann::json doc = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return Fail("not a JSON object");
  CharacterPhysicsSettings s;
  if (!ReadInt(doc, "solverIterations", 1, 255, s.solverIterations)) return false;
  if (!ReadInt(doc, "solverVelocityIterations", 1, 255, s.solverVelocityIterations)) return false;
  if (auto it = doc.find("sleepThreshold"); it != doc.end()) {
    if (!it->is_number()) return Fail("sleepThreshold is not a number");
    double v = it->get<double>();
    if (!std::isfinite(v) || v < 0 || v > 1e6) return Fail("sleepThreshold out of range");
    s.sleepThreshold = float(v);
  }
  if (auto it = doc.find("ignoreLayerCollisions"); it != doc.end()) {
    if (!it->is_array() || it->size() > 32 * 32) return Fail("ignoreLayerCollisions is not a list of pairs");
    for (const auto& pair : *it) {
      if (!pair.is_array() || pair.size() != 2 || !pair[0].is_number_integer() || !pair[1].is_number_integer())
        return Fail("ignoreLayerCollisions holds something other than a pair of layers");
      auto a = pair[0].get<long long>(), b = pair[1].get<long long>();
      if (a < 0 || a > 31 || b < 0 || b > 31) return Fail("layer out of range 0-31");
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
