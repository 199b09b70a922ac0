/*
 * Turns a colour id into damage, movement and defence multipliers; each assignment first puts the
 * factors back to 1 and then raises the chosen one to 1.5, so bonuses of successive ids do not
 * pile up.
 */
#pragma once
// Seven factors of a character; the colour id raises one of them.
#include <cstdint>

class RoleAbility {
 public:
  explicit RoleAbility(uint8_t colorId) { SetAbility(colorId); }

  void SetAbility(uint8_t r) {
    role = r;
    ResetAbility();
    switch (r) {
      case 1:
        MoveFactor = 1.5f;
        break;
      case 2:
        ColdWeaponDamageFactor = 1.5f;
        break;
      case 3:
        JumpFactor = 1.5f;
        break;
      case 4:
        HotWeaponDamageFactor = 1.5f;
        break;
      case 5:
        ThrowDamageFactor = 1.5f;
        break;
      case 6:
        NoWeaponDamageFactor = 1.5f;
        break;
      case 7:
        DefenseFactor = 1.5f;
        break;
      // Id 0 and ids above 7 give no bonus, though role still records them.
      default:
        break;
    }
  }
  void ResetAbility() {
    MoveFactor = ColdWeaponDamageFactor = JumpFactor = ThrowDamageFactor = NoWeaponDamageFactor = DefenseFactor =
        HotWeaponDamageFactor = 1;
  }

  int32_t role = 0;
  float MoveFactor = 1;
  float ColdWeaponDamageFactor = 1;
  float JumpFactor = 1;
  float ThrowDamageFactor = 1;
  float NoWeaponDamageFactor = 1;
  float DefenseFactor = 1;
  float HotWeaponDamageFactor = 1;
};
