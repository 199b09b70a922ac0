#pragma once
// Drives the editor scene: normal time, the theme's background, and the auto-save of the map being
// edited every interval (the text taken on the game thread, written whole on a worker thread).
#include <cstdint>
#include <memory>
#include <string>

#include "runtime/engine/component.h"
#include "runtime/engine/coroutine.h"

class ConfigMapEditor;
namespace Engine::Base::Async {
class WaitForThreadJob;
}

class MapEditorRunner : public rt::ScriptBehaviour {
 public:
  ConfigMapEditor* config = nullptr;
  float AUTO_SAVE_TIME_INTERVAL = 15;
  float auto_save_time = 0;
  // The local map id that auto-save writes for; 0: auto-save off.
  static inline int64_t auto_id = 0;

  void Start() override;
  void Update() override;
  // The theme's background picture and effect on "Maps/BackGround".
  void ChangeBackGround(int theme);
  // Writes `json` to `file` on a worker thread, then fires ("map_editor", "auto_save_ok" or
  // "auto_save_error").
  rt::Routine AsyncAutoSaveMap(std::string file, std::string json);
  // The auto-save file's path in the local map store.
  static std::string AutoSavePath();
  bool saving() const { return saving_; }
  // The write under way, or null (a caller that must see its end may join it).
  Engine::Base::Async::WaitForThreadJob* pendingSave() const { return saving_ ? job_.get() : nullptr; }

 private:
  bool saving_ = false;
  std::shared_ptr<Engine::Base::Async::WaitForThreadJob> job_;
};
