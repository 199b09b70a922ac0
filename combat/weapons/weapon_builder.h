#pragma once
// The test weapons, described here and written into the content by tools/weapon_templates: each
// weapon has a held template (in a character's hand) and a pick-up template (free in the level).
#include <string>
#include <vector>

namespace rt {
class GameObject;
}

namespace WeaponBuilder {

struct Weapon {
  int id;                 // 1-based weapon index; its templates are in the bundle "id - 1"
  const char* name;
};

// Weapon 1 is a melee bat, weapon 2 a single-shot pistol.
const std::vector<Weapon>& Weapons();

// The held template's root, inactive (its first child is the grip, a gun's second the muzzle).
rt::GameObject* BuildHeld(int id);
// The pick-up template's root, inactive (colliders off until the weapon switches them on).
rt::GameObject* BuildPickup(int id);

// The template texts as the content stores them, active at the root.
std::string WriteHeld(int id);
std::string WritePickup(int id);
// Paths below content/bundles/.
std::string HeldPath(int id);
std::string PickupPath(int id);

}  // namespace WeaponBuilder
