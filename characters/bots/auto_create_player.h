#pragma once
// A scene component of practice and test scenes: makes a locally controlled character from the
// character template, dresses it in the player's own skins and, after each death, revives it
// following half a second (scaled time) of slow motion.
//
// The practice steps it shares with the menu scene's practice ground are the free functions of
// PracticeCharacter below.
#include <cstdint>
#include <string>

#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/vector.h"

class PlayerHealth;
class PlayerInfo;
class PlayerRootScript;

class AutoCreatePlayer : public rt::ScriptBehaviour {
 public:
  static constexpr int kLayer = 20;

  rt::Ref<rt::GameObject> CurrentPlayer;
  // Where a new character is placed; zero leaves it where the template puts it (a scene setting).
  rt::Vector3 pos;
  rt::Ref<PlayerInfo> info;
  rt::Ref<PlayerHealth> healthHandler;
  // Seconds of scaled time since the death was noticed.
  float dieTime = 0;

  // Makes the character when there is none, then places it, shows it, puts it on layer 20 and
  // makes it the locally controlled character, dressed and with the session's joint mask.
  void Revive();
  // The character's skin parts unloaded, then (when skins may load) the player's own skins.
  void LoadCurrentPlayerSkin();
  void SetCurrentPlayerJointRendererVisible(int16_t visibleValue);
  void SetCurrentPlayerLineRendererVisible(bool visible);

  void Start() override;
  void Update() override;

 private:
  PlayerRootScript* Root() const;
};

namespace PracticeCharacter {
// A copy of the character template named with `suffix`, at `position` unless that is zero,
// shown, and put with every collider below it (inactive ones too) on `layer`; null (and an error
// line naming `who`) when the template does not load.
rt::GameObject* Instantiate(const std::string& who, const std::string& suffix, const rt::Vector3& position, int layer);
// Puts `go` and every collider object below it, inactive ones included, on `layer`.
void PutOnLayer(rt::GameObject* go, int layer);
// Unloads every skin part of the character, then, when it has a skin and skins may load, dresses
// it in the player's own skins (part types 1 to 20, each type's ids in list order). The skin's
// joint mask; 0 when nothing was dressed.
int16_t DressInOwnSkins(PlayerRootScript* root);
// One frame of a dead character's slow motion: the time scale is 0.3 and `dieTime` grows by the
// frame's scaled time; past 0.5 s the time scale is 1 again, `dieTime` 0 and the answer true (the
// character is to be revived).
bool DeathSlowMotion(float& dieTime);
}  // namespace PracticeCharacter
