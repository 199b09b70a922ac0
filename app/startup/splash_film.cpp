/*
 * Runs the splash countdown and ends it by time or by tap, whichever comes first. Update and
 * OnClickJump both lead to SplashFilmDown, which lets only the first call through. The film is
 * separate from the countdown: ShowFilm hangs it under this object, and a splash without a film
 * still runs out.
 */
#include "app/startup/splash_film.h"

#include "app/resources/misc_loader.h"
#include "foundation/config/static_data.h"
#include "runtime/engine/application.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "ui/lua/lua_mgr.h"

void SplashFilm::Awake() { ins_ = this; }

void SplashFilm::OnDestroy() {
  if (ins_.get() == this) ins_.reset();
}

void SplashFilm::Update() {
  destroy -= rt::Time::deltaTime();
  if (destroy <= 0) SplashFilmDown();
}

void SplashFilm::OnClickJump() {
  // With the defaults of 15 and 13 a tap counts only after more than 2 s; at exactly 13 left it is
  // still ignored.
  if (destroy < jump_sec) SplashFilmDown();
}

void SplashFilm::ShowFilm() {
  MiscLoader* loader = MiscLoader::ins();
  if (!loader) return;
  rt::GameObject* film = loader->LoadAndInstantiate("Scenes/Splash", "Scenes/Splash/Filmhead.prefab");
  if (!film) return;
  film->transform()->SetParent(transform(), true);
}

void SplashFilm::SplashFilmDown() {
  // The object goes at the end of the frame: a second call before then (the countdown and a tap
  // in one frame) ends nothing twice.
  if (down_) return;
  // Set before the scripts are called, so a handler that calls back into this method returns at
  // once.
  down_ = true;
  rt::Object::Destroy(gameObject());
  // Also set ahead of the script call, so the handler already finds the splash marked as played.
  StaticData::splash_has_play = true;
  if (LuaMgr* lua = LuaMgr::ins())
    lua->CallGlobalFunction("SPLASH_FILM_DONE");
  else
    rt::Application::Quit(1, "quit: the splash ended and there are no scripts to go on with");
}

RT_TYPE(SplashFilm, rt::ScriptBehaviour) {
  t.StaticProperty("ins", [] { return SplashFilm::ins(); });
  t.Field("destroy", &SplashFilm::destroy);
  t.Field("jump_sec", &SplashFilm::jump_sec);
  t.Method("ShowFilm", &SplashFilm::ShowFilm);
  t.Method("OnClickJump", &SplashFilm::OnClickJump);
  t.Method("SplashFilmDown", &SplashFilm::SplashFilmDown);
}
