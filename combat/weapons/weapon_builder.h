#pragma once
// The test weapons, described here and written into the content by tools/weapon_templates: each
// weapon has a held template (in a character's hand) and a pick-up template (free in the level);
// the guns' bullets, muzzle flashes and shells are shared templates of the bundle
// "weapons/effects.ab", their sounds clips of "weapons/sounds.ab".
#include <string>
#include <vector>

#include "runtime/engine/fwd.h"

namespace WeaponBuilder {

struct Weapon {
  int id;  // 1-based weapon index; its templates are in the bundle "id - 1"
  const char* name;
};

// Weapon 1 is a melee bat, 2 a single-shot pistol, 3 an automatic rifle, 4 a laser; the boss
// weapon (55) is a heavier automatic gun.
const std::vector<Weapon>& Weapons();
// The shared effect templates, by name (with the level bomb, whose burst is among them).
const std::vector<std::string>& Effects();

// The held template's root, inactive (its first child is the grip, a gun's second the muzzle).
rt::GameObject* BuildHeld(int id);
// The pick-up template's root, inactive (colliders off until the weapon switches them on).
rt::GameObject* BuildPickup(int id);

// The template texts as the content stores them, active at the root (the laser's beam stays
// inactive: the laser keeps its one copy until the first shot).
std::string WriteHeld(int id);
std::string WritePickup(int id);
std::string WriteEffect(const std::string& name);
// Paths below content/bundles/.
std::string HeldPath(int id);
std::string PickupPath(int id);
std::string EffectPath(const std::string& name);
// The folder settings of weapon `id`'s bundle (the bundles its templates refer to) and its path.
std::string WriteBundleSettings();
std::string BundleSettingsPath(int id);

}  // namespace WeaponBuilder
