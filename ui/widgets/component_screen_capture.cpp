/*
 * Makes two kinds of picture: a JPG of a screen area between two marker points, and a texture of
 * rendered text. A capture runs as a coroutine, waits for the frame to finish, saves the file and
 * reports the result to the scripts as an event. Text requests wait in a static queue; each one
 * asks for a helper scene to be loaded, whose Start serves one request and unloads the scene
 * again.
 */
#include "ui/widgets/component_screen_capture.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "app/scene/scene_mgr.h"
#include "foundation/config/static_data.h"
#include "foundation/core/events.h"
#include "foundation/storage/local_storage.h"
#include "platform/sdk/photo_manager.h"
#include "runtime/engine/application.h"
#include "runtime/engine/datetime.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/render/camera.h"
#include "runtime/render/screen.h"
#include "runtime/render/text_mesh.h"
#include "runtime/render/texture.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/rect_transform.h"

namespace fs = std::filesystem;

// The queue is static and outlives any single scene, so it needs this explicit reset.
RT_STATIC_RESET(ComponentScreenCapture, { Text2Image::tasks.clear(); });

namespace {

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // Flushing before the result is taken lets an error in writing the buffered bytes count as a
  // failure.
  return bool(out.flush());
}

}  // namespace

// ---- screen capture ----

std::string ComponentScreenCapture::GetScreenShotSaveDictionary() {
  const std::string& data = rt::Application::persistentDataPath();
  // The path is cut at "Android" to reach the shared storage root:
  // "/storage/emulated/0/Android/data/x/files" gives "/storage/emulated/0/Pictures/Screenshots".
  // Elsewhere the folder lies inside the data path.
  const size_t at = data.find("Android");
  std::string folder = at != std::string::npos ? data.substr(0, at) + "Pictures/Screenshots" : data + "/Screenshots";
  std::error_code ec;
  // An error is not reported here; a folder that could not be made shows up later as a failed
  // write.
  fs::create_directories(folder, ec);
  return folder;
}

std::string ComponentScreenCapture::GetCurTime() {
  const rt::DateTime now = rt::DateTime::Now();
  // Numbers are joined without padding: 5 January 2024, 09:03:07 becomes "202415937".
  return std::to_string(now.Year()) + std::to_string(now.Month()) + std::to_string(now.Day()) +
         std::to_string(now.Hour()) + std::to_string(now.Minute()) + std::to_string(now.Second());
}

std::string ComponentScreenCapture::FreeScreenshotPath(const std::string& folder) {
  // The digits alone collide (2024-1-11 and 2024-11-1, two captures in one second): never
  // overwrite an earlier picture.
  const std::string base = folder + "/Screenshot_" + GetCurTime();
  std::error_code ec;
  std::string path = base + ".jpg";
  // Suffixes start at 2, so the names run base.jpg, base_2.jpg, base_3.jpg. With the error code,
  // exists returns false on an error instead of throwing, which ends the search.
  for (int n = 2; fs::exists(path, ec); ++n) path = base + "_" + std::to_string(n) + ".jpg";
  return path;
}

void ComponentScreenCapture::Start() {
  if (auto* c = GetComponentInParent<rt::Canvas>()) {
    // Without a parent canvas or a camera on its root, uiCamera stays null and StartCapture does
    // nothing.
    if (rt::Canvas* root = c->rootCanvas()) uiCamera = root->worldCamera();
  }
}

void ComponentScreenCapture::StartCapture() {
  // One capture at a time: the flag is held from the start of the coroutine until after its result
  // event.
  if (hasStartCapture || !uiCamera) return;
  StartRoutine(Capture());
}

rt::Routine ComponentScreenCapture::Capture() {
  hasStartCapture = true;
  auto* canvas = GetComponent<rt::Canvas>();
  if (canvas) {
    canvas->SetOverrideSorting(true);
    canvas->SetSortingOrder(10000);
  }
  // The pixels can be read only once the frame is drawn, and that frame must already show the
  // raised canvas. The references are fetched after the wait because their objects may vanish
  // during it.
  co_await rt::WaitForEndOfFrame{};
  bool ok = false;
  rt::Camera* cam = uiCamera.get();
  rt::Transform* from = leftDownPoint.get();
  rt::Transform* to = RightUpPoint.get();
  if (cam && from && to) {
    const rt::Vector2 a = rt::RectTransformUtility::WorldToScreenPoint(cam, from->position());
    const rt::Vector2 b = rt::RectTransformUtility::WorldToScreenPoint(cam, to->position());
    // Within the screen; an empty area is a failed capture.
    const int x0 = std::clamp(int(a.x), 0, rt::Screen::width());
    const int y0 = std::clamp(int(a.y), 0, rt::Screen::height());
    // The far edge is the near edge plus the distance between the points. With x from 100 to 500
    // the picture is 400 wide; on a screen 480 wide the edge is clamped and 380 remain. Points
    // given in reverse order leave no area, so the capture fails.
    const int x1 = std::clamp(x0 + int(b.x - a.x), 0, rt::Screen::width());
    const int y1 = std::clamp(y0 + int(b.y - a.y), 0, rt::Screen::height());
    if (x1 > x0 && y1 > y0) {
      auto* shot = rt::Object::New<rt::Texture2D>(x1 - x0, y1 - y0, rt::TextureFormat::RGB24, true);
      shot->ReadPixels(rt::Rect(float(x0), float(y0), float(x1 - x0), float(y1 - y0)), 0, 0);
      shot->Apply();
      const std::vector<uint8_t> jpg = shot->EncodeToJPG();
      rt::Object::Destroy(shot);
      const std::string path = FreeScreenshotPath(GetScreenShotSaveDictionary());
      ok = !jpg.empty() && WriteFile(path, jpg);
      if (ok) {
        PhotoManager::SavePicToPhoto(path);
      } else {
        rt::Debug::LogError("ScreenCapture: cannot write " + path);
      }
    }
  }
  if (canvas) canvas->SetOverrideSorting(false);
  // Reached by failed captures too, including those with a missing camera or marker, so the
  // scripts hear one result for each completed run.
  Base::Events::ins()->FireLua("ui", ok ? "ScreenCapture_Success" : "ScreenCapture_Fail");
  hasStartCapture = false;
}

// ---- text pictures ----

void Text2Image::AsyncGetTextImage(const std::string& uuid, const std::string& text,
                                   std::function<void(rt::Texture2D*)> cb_sprite, int width, int height) {
  // Above the rasteriser's largest texture nothing could be made: refused at once too.
  const bool fits = width <= rt::Texture2D::kMaxImageSide && height <= rt::Texture2D::kMaxImageSide;
  if (width > 0 && height > 0 && fits && !uuid.empty()) {
    tasks.push_back({uuid, std::move(cb_sprite), width, height, text});
    CheckTask();
    return;
  }
  // A refused request is answered immediately with a null picture, and an exception from the
  // callback is kept from the requester.
  if (!cb_sprite) return;
  try {
    cb_sprite(nullptr);
  } catch (...) {
  }
}

void Text2Image::CheckTask() {
  if (!tasks.empty()) (void)SceneMgr::LoadLevelAdditiveAsync(kScene);
}

void Text2Image::Start() {
  if (tasks.empty()) {
    (void)SceneMgr::UnloadLevel(kScene);
    return;
  }
  // The task is taken out of the queue before any work, so a callback that queues another request
  // cannot disturb it.
  TextImageTask task = std::move(tasks.front());
  tasks.pop_front();
  if (rt::TextMesh* mesh = txtContent.get()) mesh->SetText(task.text);
  // The name holds the size: uuid "ab" at 200 by 80 ends in "/tmpab_200_80.jpg", and a later
  // picture with the same name replaces the file.
  const std::string path = LocalStorageMapCaptureImage::GetInstance()->GetRootDirectory() + "/tmp" +
                           (StaticData::uuid ? *StaticData::uuid : std::string()) + "_" + std::to_string(task.width) +
                           "_" + std::to_string(task.height) + ".jpg";
  rt::Texture2D* picture = nullptr;
  if (rt::Camera* cam = camera.get()) {
    auto* target = rt::Object::New<rt::RenderTexture>(task.width, task.height, 20);
    cam->SetTargetTexture(target);
    // Renders immediately into the target; making that target active then directs ReadPixels to it
    // instead of the screen.
    cam->Render();
    rt::RenderTexture::SetActive(target);
    picture = rt::Object::New<rt::Texture2D>(task.width, task.height);
    picture->ReadPixels(rt::Rect(0, 0, float(task.width), float(task.height)), 0, 0);
    picture->Apply();
    // A failed write is only logged; the callback still receives the picture.
    if (!WriteFile(path, picture->EncodeToJPG())) rt::Debug::LogError("Text2Image: cannot write " + path);
    // Both links to the target are cut before it is destroyed, so neither the camera nor the
    // active slot keeps a dead texture.
    rt::RenderTexture::SetActive(nullptr);
    cam->SetTargetTexture(nullptr);
    rt::Object::Destroy(target);
  }
  // The callback takes over the picture, which is null when there was no camera; without a
  // callback it is destroyed here. Exceptions are swallowed so that the scene is still unloaded.
  if (task.cb_sprite) {
    try {
      task.cb_sprite(picture);
    } catch (...) {
    }
  } else if (picture) {
    rt::Object::Destroy(picture);
  }
  (void)SceneMgr::UnloadLevel(kScene);
}

RT_TYPE(ComponentScreenCapture, rt::ScriptBehaviour) {
  using C = ComponentScreenCapture;
  t.Field("leftDownPoint", &C::leftDownPoint);
  t.Field("RightUpPoint", &C::RightUpPoint);
  t.Method("StartCapture", &C::StartCapture);
  t.Method("GetScreenShotSaveDictionary", &C::GetScreenShotSaveDictionary);
  t.Method("GetCurTime", &C::GetCurTime);
}
RT_TYPE(Text2Image, rt::ScriptBehaviour) {
  t.Field("camera", &Text2Image::camera);
  t.Field("txtContent", &Text2Image::txtContent);
}
