// The scripts' map and text pictures: requests to the map picture service and the text picture
// scene, answered through the scripts' callbacks, and the composite picture of a player's maps
// saved to the device gallery.
#include <string>
#include <utility>
#include <vector>

#include "editor/core/map_editor_utils.h"
#include "editor/core/map_object_root.h"
#include "editor_panels/capture/map_runtime_capture.h"
#include "platform/sdk/h_permission_utils.h"
#include "platform/sdk/photo_manager.h"
#include "runtime/engine/application.h"
#include "runtime/engine/file_io.h"
#include "runtime/engine/log.h"
#include "runtime/engine/type_registry.h"
#include "runtime/render/sprite.h"
#include "runtime/render/texture.h"
#include "ui/lua/lua_code_bridge.h"
#include "ui/widgets/component_screen_capture.h"

namespace {

bool Wanted(const LuaCodeBridge::SpriteCallback& cb, int width, int height) {
  return cb && width > 0 && height > 0;
}

// The picture service's answer as the scripts take it: a sprite over the requested rectangle with
// its pivot at the centre, or nil.
MapRuntimeCapture::PictureCallback AsSprite(LuaCodeBridge::SpriteCallback cb, int width, int height) {
  return [cb = std::move(cb), width, height](rt::Texture2D* picture) {
    rt::Sprite* sprite = nullptr;
    if (picture) {
      sprite = rt::Sprite::Create(picture, rt::Rect(0, 0, float(width), float(height)), {0.5f, 0.5f});
      if (!sprite) rt::Object::Destroy(picture);  // smaller than asked: logged by the sprite maker
    }
    cb(sprite);
  };
}

}  // namespace

void LuaCodeBridge::MapCaptureAsyncGetSprite(const std::string& uuid, SpriteCallback cb, int width, int height,
                                             bool showWeapon) {
  if (uuid.empty() || !Wanted(cb, width, height)) return;
  MapRuntimeCapture::AsyncGetSpriteMapCapture(uuid, AsSprite(std::move(cb), width, height), width, height,
                                              showWeapon);
}

void LuaCodeBridge::MapCaptureAsyncGetSpriteMapTmp(const std::string& uuid, SpriteCallback cb, int width,
                                                   int height) {
  if (uuid.empty() || !Wanted(cb, width, height)) return;
  MapRuntimeCapture::AsyncGetSpriteMapCaptureLocalMapTmp(uuid, AsSprite(std::move(cb), width, height), width, height);
}

void LuaCodeBridge::MapCaptureAsyncGetSpriteCurrentEditMap(SpriteCallback cb, int width, int height) {
  if (!MapObjectRoot::ins() || !Wanted(cb, width, height)) return;
  MapRuntimeCapture::AsyncGetSpriteMapCaptureCurrentEditMap(AsSprite(std::move(cb), width, height), width, height);
}

void LuaCodeBridge::MapCaptureTryAsyncGetSpriteCurrentEditMap(SpriteCallback cb, int width, int height) {
  if (!cb) return;
  if (MapObjectRoot* root = MapObjectRoot::ins()) (void)root->SerializeToJson();  // refreshes record_json
  // The kept map of an editor session that has ended still has its picture made.
  if (MapObjectRoot::record_json.empty() || width <= 0 || height <= 0) return;
  MapRuntimeCapture::AsyncTryGetSpriteMapCaptureCurrentEditMap(AsSprite(std::move(cb), width, height), width, height);
}

void LuaCodeBridge::MapCaptureClearAllTask() { MapRuntimeCapture::ClearAll(); }

void LuaCodeBridge::CaptureTextImage(const std::string& uuid, std::function<void(rt::Texture2D*)> cb, int width,
                                     int height, const std::string& content) {
  if (!cb || uuid.empty() || width <= 0 || height <= 0) return;
  Text2Image::AsyncGetTextImage(uuid, content, std::move(cb), width, height);
}

bool LuaCodeBridge::MapCaptureAllUgcMap(rt::Texture2D* txtTex, rt::Sprite* sprite1, rt::Sprite* sprite2,
                                        rt::Sprite* sprite3, rt::Sprite* sprite4, rt::Sprite* sprite5) {
  // Only Android asks for the storage permission at run time.
  if (rt::Application::platform() == rt::RuntimePlatform::Android &&
      !HPermissionUtils::HasGetPermission(HPermissionUtils::ePermission::WRITE_EXTERNAL_STORAGE)) {
    HPermissionUtils::RequestPermissionSequence(
        std::vector<HPermissionUtils::ePermission>{HPermissionUtils::ePermission::WRITE_EXTERNAL_STORAGE});
    return false;
  }
  if (!txtTex) {
    rt::Debug::LogError("MapCaptureAllUgcMap: no text picture");
    return false;
  }
  // From the bottom: the last given map picture first, the text on top.
  std::vector<rt::Texture2D*> textures;
  for (rt::Sprite* s : {sprite5, sprite4, sprite3, sprite2, sprite1})
    if (s && s->texture()) textures.push_back(s->texture());
  textures.push_back(txtTex);
  rt::Texture2D* merged = MapEditorUtils::MergeImage(textures);
  if (!merged) return false;
  const std::vector<uint8_t> jpg = merged->EncodeToJPG();
  rt::Object::Destroy(merged);
  const std::string path =
      ComponentScreenCapture::FreeScreenshotPath(ComponentScreenCapture::GetScreenShotSaveDictionary());
  std::string why;
  if (jpg.empty() ||
      !rt::WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(jpg.data()), jpg.size()), &why)) {
    rt::Debug::LogError("MapCaptureAllUgcMap: cannot write " + path + (why.empty() ? "" : ": " + why));
    return true;
  }
  PhotoManager::SavePicToPhoto(path);
  return true;
}

void LuaCodeBridge::DescribeMapCapture(rt::TypeBuilder<LuaCodeBridge>& t) {
  using B = LuaCodeBridge;
  t.Method("MapCaptureAsyncGetSprite", &B::MapCaptureAsyncGetSprite).Defaults({rt::Variant(false)});
  t.Method("MapCaptureAsyncGetSpriteMapTmp", &B::MapCaptureAsyncGetSpriteMapTmp);
  t.Method("MapCaptureAsyncGetSpriteCurrentEditMap", &B::MapCaptureAsyncGetSpriteCurrentEditMap);
  t.Method("MapCaptureTryAsyncGetSpriteCurrentEditMap", &B::MapCaptureTryAsyncGetSpriteCurrentEditMap);
  t.Method("MapCaptureClearAllTask", &B::MapCaptureClearAllTask);
  t.Method("CaptureTextImage", &B::CaptureTextImage)
      .Defaults({rt::Variant(std::string(B::kDefaultTextImageContent))});
  t.Method("MapCaptureAllUgcMap", &B::MapCaptureAllUgcMap);
}
