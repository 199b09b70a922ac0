/*
 * Runs HTTP GET requests as engine coroutines. Queued tasks wait in _queue until Update starts
 * RunQueue, which handles a single one; text, image and map requests start their own routines and
 * run side by side. Image requests look in the local image store first, download when needed,
 * write the result back and then answer. Callback exceptions are mostly caught here, so that a
 * failing caller does not end the service's work.
 */
#include "app/http/http_task_mgr.h"

#include <fstream>
#include <optional>
#include <stdexcept>
#include <vector>

#include "editor_panels/gallery/map_http_task.h"
#include "foundation/storage/local_storage.h"
#include "maps/serializable/serializable.h"
#include "runtime/engine/log.h"
#include "runtime/render/sprite.h"
#include "runtime/render/texture.h"

#include "foundation/storage/local_cache_mgr.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"
#include "runtime/web/web_request.h"

RT_TYPE(HttpTaskMgr, rt::ScriptBehaviour) {
  t.Field("useMultiThread", &HttpTaskMgr::useMultiThread);
  // The method is overloaded, so the cast picks the form with the script callback; the
  // std::function form is for C++ callers only.
  t.Method("AddTaskMultiSprite", static_cast<void (HttpTaskMgr::*)(std::string, std::string, rt::Callback)>(
                                     &HttpTaskMgr::AddTaskMultiSprite));
  t.Method("AddTaskMultiSpriteSync", &HttpTaskMgr::AddTaskMultiSpriteSync);
  t.Method("DownLoadMap", &HttpTaskMgr::DownLoadMap);
}

namespace {

bool StartsWith(const std::string& s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; }

// Done with response code 200.
bool Succeeded(const rt::WebRequest& r) { return r.isDone() && r.responseCode() == 200 && !r.isNetworkError(); }

}  // namespace

void HttpTaskMgr::Awake() { ins_ = this; }

void HttpTaskMgr::OnDestroy() {
  // Only the registered manager clears the handle. If a newer one has already awoken, destroying
  // the older must not unregister it.
  if (ins_.get() == this) ins_.reset();
}

void HttpTaskMgr::AddTask(std::string url, VoidFuncString cb) {
  if (!StartsWith(url, "http")) url = "http://" + url;
  // Wraps the one-argument callback and drops the status, so the caller learns of a failure only
  // through the empty text.
  AddTask2(std::move(url), [cb = std::move(cb)](std::string text, int) {
    if (!cb) return;
    try {
      cb(text);
    } catch (...) {
      // The caller's failure stays with the caller.
    }
  });
}

void HttpTaskMgr::AddTask2(std::string url, VoidFunc2<std::string, int> cb) {
  _queue.push_back({std::move(cb), std::move(url)});
}

void HttpTaskMgr::Update() {
  // Each RunQueue takes one task, so a queue of three needs three starts. The running flag keeps
  // them apart, and a manager that is not the registered one leaves its queue alone.
  if (ins_.get() == this && !running && !_queue.empty()) StartRoutine("RunQueue", RunQueue());
}

rt::Routine HttpTaskMgr::RunQueue() {
  running = true;
  // Moved into the coroutine's frame, because pop_front destroys the slot while the callback is
  // still needed after the wait.
  Task task = std::move(_queue.front());
  _queue.pop_front();
  Current = rt::WebRequest::Get(task.url);
  std::shared_ptr<rt::AsyncOperation> op = Current->SendWebRequest();
  co_await rt::WaitForOperation(op);
  // Cleared before the callback and before the early return, so neither a missing nor a throwing
  // callback can leave the queue blocked.
  running = false;
  // The local pointer keeps the request alive for the callback, while the member is already free.
  std::shared_ptr<rt::WebRequest> request = std::move(Current);
  Current.reset();
  if (!task.cb) co_return;
  try {
    if (Succeeded(*request))
      task.cb(request->text(), 200);
    else
      task.cb(std::string(), int(request->responseCode()));
  } catch (...) {
    // Exceptions of callbacks never reach the manager's loop.
  }
}

void HttpTaskMgr::AddTaskMulti(std::string url, VoidFuncString cb) {
  if (url.empty() || !cb) return;
  // The arguments are taken by value and live in the coroutine's frame, so they outlast this call.
  StartRoutine(Multi(std::move(url), std::move(cb)));
}

rt::Routine HttpTaskMgr::Multi(std::string url, VoidFuncString cb) {
  if (!StartsWith(url, "https://") && !StartsWith(url, "http://")) url = "http://" + url;
  auto request = rt::WebRequest::Get(url);
  std::shared_ptr<rt::AsyncOperation> op = request->SendWebRequest();
  co_await rt::WaitForOperation(op);
  const std::string text = Succeeded(*request) ? request->text() : std::string();
  try {
    cb(text);
  } catch (...) {
    // A failure here answers once more with the empty text.
    try {
      cb(std::string());
    } catch (...) {
    }
  }
}

namespace {
// The comma expression performs the assignment during static initialisation; the constant only
// gives it a place to run. The hook returns false when there is no manager, which tells its caller
// that no request was started.
[[maybe_unused]] const bool kInstalled = (
    LocalDynamicDataMgr::httpGet =
        [](const std::string& url, VoidFuncString cb) {
          HttpTaskMgr* http = HttpTaskMgr::ins();
          if (!http) return false;
          http->AddTaskMulti(url, std::move(cb));
          return true;
        },
    true);
}  // namespace

// ---- images through the image store ----

namespace {

// A name that stays inside the image store: not empty, no folders, not "." or "..".
bool PlainImageName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  // Bytes are read as unsigned: as signed characters, the UTF-8 bytes from 0x80 up would be
  // negative and fail the control-character test, refusing names such as Chinese ones.
  for (unsigned char c : name)
    if (c == '/' || c == '\\' || c == ':' || c < 0x20) return false;
  return true;
}

// Returns true when the caller must stop. Answering the callback is left to the caller, since the
// script and host forms differ there.
bool Refused(const std::string& file_name) {
  if (PlainImageName(file_name)) return false;
  rt::Debug::LogError("HttpTaskMgr: refused image file name '" + file_name + "': it would leave the image store");
  return true;
}

// The stored file's bytes, when there is one.
std::optional<std::vector<uint8_t>> Stored(const std::string& file_name) {
  try {
    return LocalStorageImage::ins()->LoadBytesFromDisk(file_name);
  } catch (const std::exception& e) {
    // A read error is logged and then counts as no stored file, so the caller goes on to the
    // download.
    rt::Debug::LogError(std::string("HttpTaskMgr: ") + e.what());
    return std::nullopt;
  }
}

// A copy in 24-bit colour without mip maps (an alpha channel is dropped).
rt::Texture2D* Rgb24Copy(const rt::Texture2D& image) {
  // The copy is a new object; the source is untouched, and whoever decoded it still has to destroy
  // it.
  auto* copy = rt::Object::New<rt::Texture2D>(image.width(), image.height(), rt::TextureFormat::RGB24, false);
  std::vector<rt::Color32> pixels = image.GetPixels32();
  for (rt::Color32& p : pixels) p.a = 255;
  copy->SetPixels32(pixels);
  copy->Apply();
  return copy;
}

// Writes the image to the store: PNG for a ".png" name (the suffix as written), else JPEG. A
// failure throws: the request's routine ends there, logged, without a callback.
void Store(const std::string& file_name, const rt::Texture2D& texture) {
  // The length test comes first because size() - 4 would wrap around for a shorter name and make
  // compare throw. "a.png" is compared from index 1; "a.PNG" does not match and becomes a JPEG.
  const bool png = file_name.size() >= 4 && file_name.compare(file_name.size() - 4, 4, ".png") == 0;
  const std::vector<uint8_t> bytes = png ? texture.EncodeToPNG() : texture.EncodeToJPG();
  const std::string path = LocalStorageImage::ins()->GetRootDirectory() + "/" + file_name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write the image file " + path);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // Checked again after writing, as a file can open and still fail while its bytes are written.
  if (!out) throw std::runtime_error("cannot write the image file " + path);
}

rt::Sprite* WholeSprite(rt::Texture2D* texture) {
  return rt::Sprite::Create(texture, rt::Rect(0, 0, float(texture->width()), float(texture->height())), {0.5f, 0.5f});
}

// Calls the script function with the sprite, or without arguments, then lets it go. Its failure
// stays here.
void Answer(rt::Callback& cb, rt::Sprite* sprite) {
  try {
    if (sprite) {
      // The span covers this one local, so the argument list is valid only during the call.
      const rt::Variant arg = rt::Variant::FromObject(sprite);
      cb(std::span<const rt::Variant>(&arg, 1));
    } else {
      cb({});
    }
  } catch (...) {
  }
  cb = nullptr;
}

}  // namespace

void HttpTaskMgr::AddTaskMultiSprite(std::string url, std::string file_name, rt::Callback cb) {
  if (url.empty() || file_name.empty() || !cb) return;
  // The script is told of a refusal by a call without arguments; the host overload returns
  // silently instead.
  if (Refused(file_name)) {
    Answer(cb, nullptr);
    return;
  }
  StartRoutine(MultiSprite(std::move(url), std::move(file_name), std::move(cb)));
}

rt::Routine HttpTaskMgr::MultiSprite(std::string url, std::string file_name, rt::Callback cb) {
  rt::Texture2D* texture = nullptr;
  if (auto bytes = Stored(file_name)) {
    // The deleter destroys the decoded image even if Rgb24Copy throws, and accepts the null of
    // bytes that do not decode. In that case texture stays null and the download below takes over.
    std::unique_ptr<rt::Texture2D, void (*)(rt::Texture2D*)> image(rt::Texture2D::FromImage(*bytes, file_name),
                                                                   [](rt::Texture2D* t) {
                                                                     if (t) rt::Object::DestroyImmediate(t);
                                                                   });
    if (image) texture = Rgb24Copy(*image);
  }
  if (!texture) {
    auto request = rt::WebRequest::Get(url);
    co_await rt::WaitForOperation(request->SendWebRequest());
    if (Succeeded(*request)) {
      std::string why;
      std::vector<uint8_t> body(request->data(), request->data() + request->dataSize());
      if (rt::Texture2D* image = rt::Texture2D::FromImage(body, file_name, &why)) {
        texture = Rgb24Copy(*image);
        rt::Object::DestroyImmediate(image);
      }
    }
  }
  if (!texture) {
    Answer(cb, nullptr);
    co_return;
  }
  // Also runs for an image that came from the store. It precedes the answer, so a failing write
  // ends the routine before the callback.
  Store(file_name, *texture);
  rt::Sprite* sprite = nullptr;
  try {
    // If no sprite can be made, the null one left here turns into a call without arguments.
    sprite = WholeSprite(texture);
  } catch (...) {
  }
  Answer(cb, sprite);
}

void HttpTaskMgr::AddTaskMultiSprite(std::string url, std::string file_name, std::function<void(rt::Sprite*)> cb) {
  if (url.empty() || file_name.empty() || !cb) return;
  if (Refused(file_name)) return;
  StartRoutine(MultiSpriteHost(std::move(url), std::move(file_name), std::move(cb)));
}

rt::Routine HttpTaskMgr::MultiSpriteHost(std::string url, std::string file_name, std::function<void(rt::Sprite*)> cb) {
  rt::Texture2D* texture = nullptr;
  // Unlike the script form, this keeps the decoded texture itself and makes no RGB24 copy.
  if (auto bytes = Stored(file_name)) texture = rt::Texture2D::FromImage(*bytes, file_name);
  if (!texture) {
    auto request = rt::WebRequest::GetTexture(url);
    co_await rt::WaitForOperation(request->SendWebRequest());
    if (Succeeded(*request)) texture = request->texture();
  }
  // The host callback has no failure form: without a texture it is simply not called.
  if (!texture) co_return;
  Store(file_name, *texture);
  try {
    cb(WholeSprite(texture));
  } catch (...) {
  }
}

void HttpTaskMgr::AddTaskMultiSpriteSync(std::string url, std::string file_name, int width, int height,
                                         rt::Callback cb) {
  if (url.empty() || file_name.empty() || width <= 0 || height <= 0 || !cb) return;
  if (Refused(file_name)) {
    Answer(cb, nullptr);
    return;
  }
  // A stored file settles the call at once, whether or not it decodes; undecodable bytes give a
  // call without arguments and no download. Width and height are used in this branch only.
  if (auto bytes = Stored(file_name)) {
    rt::Sprite* sprite = nullptr;
    try {
      auto* texture = rt::Object::New<rt::Texture2D>(width, height);
      std::string why;
      if (texture->LoadImage(bytes->data(), bytes->size(), &why))
        sprite = WholeSprite(texture);
      else
        rt::Object::DestroyImmediate(texture);
    } catch (...) {
    }
    Answer(cb, sprite);
    return;
  }
  StartRoutine(SpriteSyncDownload(std::move(url), std::move(file_name), std::move(cb)));
}

rt::Routine HttpTaskMgr::SpriteSyncDownload(std::string url, std::string file_name, rt::Callback cb) {
  auto request = rt::WebRequest::GetTexture(url);
  co_await rt::WaitForOperation(request->SendWebRequest());
  rt::Texture2D* texture = Succeeded(*request) ? request->texture() : nullptr;
  if (!texture) {
    Answer(cb, nullptr);
    co_return;
  }
  Store(file_name, *texture);
  Answer(cb, WholeSprite(texture));
}

// ---- a map by id ----

void HttpTaskMgr::DownLoadMap(std::string map_id, VoidFuncString cb) {
  if (map_id.empty() || !cb) return;
  StartRoutine(Map(std::move(map_id), std::move(cb)));
}

rt::Routine HttpTaskMgr::Map(std::string map_id, VoidFuncString cb) {
  // Shared with the callback, so the slot stays valid however long the download holds that
  // callback. The optional separates "never called" from an empty text.
  auto text = std::make_shared<std::optional<std::string>>();
  // Named, not a temporary in the awaited call: the compiler mishandles those in routines.
  VoidFuncString keep = [text](const std::string& t) { *text = t; };
  rt::Routine download = MapHttpTask::Download(map_id, keep, nullptr, true);
  co_await download;
  // The order matters: the optional is tested before it is read. The caller receives the id, not
  // the document.
  const std::string answer = *text && Serializable::Map::IsMapJson(**text) ? map_id : std::string();
  try {
    cb(answer);
  } catch (...) {
  }
}
