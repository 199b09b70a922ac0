#include "editor_panels/gallery/map_http_task.h"

#include <cctype>
#include <memory>

#include "maps/serializable/serializable.h"
#include "net/battle/battle_server.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"
#include "ui/widgets/ui_common_dialog.h"

struct MapHttpTaskReset {
  static void Run() { MapHttpTask::ins_.reset(); }
};
RT_STATIC_RESET(MapHttpTask, { MapHttpTaskReset::Run(); });

RT_TYPE(MapHttpTask, rt::ScriptBehaviour) {}

namespace {

constexpr int kAttempts = 3;
// A "Document not found" page shorter than this means the map does not exist.
constexpr size_t kNotFoundPageLimit = 150;

// Map ids name a file in the store and a file on the web folder: plain names only, so that no id
// reaches another folder or changes what the address asks for.
bool PlainId(const std::string& id) {
  if (id.empty() || id.size() > 64) return false;
  for (unsigned char c : id)
    if (!(std::isalnum(c) || c == '_' || c == '-')) return false;
  return true;
}

struct Outcome {
  std::string json;
  bool saved = true;
  bool ok() const { return saved && Serializable::Map::IsMapJson(json); }
};

// The download algorithm shared by the three operations: the store first, else up to three GETs.
rt::Routine Fetch(std::string id, std::shared_ptr<Outcome> out) {
  if (!PlainId(id)) {
    rt::Debug::LogError("MapHttpTask refused map id " + id);
    co_return;
  }
  out->json = Serializable::LoadFromFileEx(id + ".json");
  out->saved = true;
  if (!out->json.empty()) co_return;
  const std::string url = Serializable::GetDownloadWWWUrl(id);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    auto replyText = std::make_shared<std::string>();
    co_await MapHttpTask::Get(url, replyText);
    const std::string& reply = *replyText;
    if (Serializable::Map::IsMapJson(reply)) {
      out->saved = Serializable::SaveToFile(id + ".json", reply);
      out->json = reply;
      co_return;
    }
    const size_t at = reply.find("Document not found");
    if (at != std::string::npos && at > 0 && reply.size() < kNotFoundPageLimit) {
      rt::Debug::LogError("MapHttpTask Fatal error:This Map HasNot exist in web server " + id + " url=" + url);
      co_return;
    }
  }
}

}  // namespace

void MapHttpTask::Awake() { ins_ = this; }

void MapHttpTask::OnDestroy() {
  if (ins_.get() == this) ins_.reset();
}

rt::Routine MapHttpTask::Download(std::string name, VoidFuncString ok, VoidFuncVoid error, bool ignore_error) {
  auto out = std::make_shared<Outcome>();
  co_await Fetch(name, out);
  if (out->ok()) {
    if (ok) ok(out->json);
    co_return;
  }
  BattleServer::TryDisconnected(false);
  if (!ignore_error) UICommonDialog::ShowBackToLogin("地图下载失败 [error " + name + "] ");
  if (error) error();
}

rt::Routine MapHttpTask::AddDownloadTask(std::string uuid) {
  auto out = std::make_shared<Outcome>();
  co_await Fetch(uuid, out);
  if (out->ok()) co_return;
  BattleServer::TryDisconnected(false);
  UICommonDialog::ShowBackToLogin("地图下载失败 [error " + uuid + "]");
}

void MapHttpTask::TryDownloadOnly(const std::string& uuid, VoidFuncVoid cb_ok, VoidFuncVoid cb_error,
                                  bool keep_battle) {
  if (uuid.empty() || _running_task.count(uuid)) return;
  StartRoutine(_CoTryDownloadOnly(uuid, std::move(cb_ok), std::move(cb_error), keep_battle));
}

rt::Routine MapHttpTask::_CoTryDownloadOnly(std::string uuid, VoidFuncVoid cb_ok, VoidFuncVoid cb_error,
                                            bool keep_battle) {
  auto out = std::make_shared<Outcome>();
  // Only a download (not a store hit) marks the id as running.
  out->json = PlainId(uuid) ? Serializable::LoadFromFileEx(uuid + ".json") : std::string();
  if (out->json.empty()) {
    _running_task.insert(uuid);
    co_await Fetch(uuid, out);
    _running_task.erase(uuid);
  }
  if (out->ok()) {
    if (cb_ok) cb_ok();
    co_return;
  }
  if (!keep_battle) BattleServer::TryDisconnected(false);
  if (cb_error) cb_error();
}
