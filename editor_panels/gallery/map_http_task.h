#pragma once
// Brings the map document of a map id into the local map store: the store's file when there is
// one, else up to three downloads from the published-maps folder, saved to the store. A failure
// drops a connected battle session first, then reports.
#include <memory>
#include <set>
#include <string>

#include "foundation/core/callbacks.h"
#include "runtime/engine/component.h"
#include "runtime/engine/coroutine.h"

class MapHttpTask : public rt::ScriptBehaviour {
 public:
  static MapHttpTask* ins() { return ins_.get(); }

  // A routine: calls `ok` with the document, or on failure shows the dialog (unless
  // `ignore_error`) and calls `error`. Either callback may be null.
  static rt::Routine Download(std::string name, VoidFuncString ok, VoidFuncVoid error, bool ignore_error);
  // A routine that leaves the document in the store; a failure shows the dialog.
  static rt::Routine AddDownloadTask(std::string uuid);
  // Unless `uuid` is empty or already downloading here: fills the store in the background and
  // calls `cb_ok` or `cb_error` (no dialog). A failure drops the battle connection unless
  // `keep_battle` (a prefetch whose map is not needed yet).
  void TryDownloadOnly(const std::string& uuid, VoidFuncVoid cb_ok, VoidFuncVoid cb_error, bool keep_battle = false);

  void Awake() override;
  void OnDestroy() override;

  // Map ids whose TryDownloadOnly download is running.
  std::set<std::string> _running_task;

  // One GET of `url` (logged); `reply` gets the answer's text, "" when none came.
  static rt::Routine Get(std::string url, std::shared_ptr<std::string> reply);

 private:
  rt::Routine _CoTryDownloadOnly(std::string uuid, VoidFuncVoid cb_ok, VoidFuncVoid cb_error, bool keep_battle);
  static inline rt::Ref<MapHttpTask> ins_;
  friend struct MapHttpTaskReset;
};
