#pragma once
// The global physics settings characters need, read from the built-in "PhysicsSettings" asset:
// solver iterations, sleeping, the layer pairs that do not collide (a character's own parts), and
// the names of the game's layers (which code looks up by name).
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct CharacterPhysicsSettings {
  int solverIterations = 12;
  int solverVelocityIterations = 2;
  float sleepThreshold = 0;
  std::vector<std::pair<int, int>> ignoreLayerCollisions;
  // Layer number and name.
  std::vector<std::pair<int, std::string>> layerNames;

  // False, with one error line, when the text is not a valid settings document.
  static bool Parse(std::string_view json, CharacterPhysicsSettings& out);
  void Apply() const;
};
