#pragma once
// The video panel's controller: opens a film of the videos folder (the patched copy when there is
// one) and passes the player's events to a script function as the event's and the error's names.
#include <functional>
#include <string>

#include "runtime/engine/component.h"

namespace rt {
class VideoPlayer;
}  // namespace rt

class VideoController : public rt::ScriptBehaviour {
 public:
  rt::Ref<rt::VideoPlayer> videoPlayer;
  std::function<void(const std::string& kind, const std::string& error)> videoLuaCallfunc;

  // `videoName` must stay inside the videos folder; otherwise nothing opens and a line is logged.
  void ShowVideo(const std::string& videoName);
  // Replaces (and so releases) the function held before.
  void RegisterVideoCallfunc(std::function<void(const std::string&, const std::string&)> callfunc);

  void Awake() override;
  void OnDestroy() override;

 private:
  int listener_ = 0;
};
