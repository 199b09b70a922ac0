#pragma once
// The splash: counts down from its creation and ends itself, or earlier on a tap once the first
// seconds are over; the scripts show the film in it and hear of its end.
#include "runtime/engine/component.h"

class SplashFilm : public rt::ScriptBehaviour {
 public:
  static SplashFilm* ins() { return ins_.get(); }

  // Seconds left.
  float destroy = 15;
  // A tap ends the splash once fewer seconds than this are left.
  float jump_sec = 13;

  // The film "Scenes/Splash/Filmhead.prefab" under the splash object, through the misc loader.
  void ShowFilm();
  // The skip control.
  void OnClickJump();
  // Ends the splash: its object goes, the scripts hear "SPLASH_FILM_DONE" (without them the
  // client quits).
  void SplashFilmDown();

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  bool down_ = false;
  static inline rt::Ref<SplashFilm> ins_;
};
