/*
 * Renders the scene once, copies the screen's pixels into a temporary texture and writes them out
 * as a PNG.
 */
#include "apps/client/screen_picture.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include "runtime/engine/file_io.h"
#include "runtime/engine/object.h"
#include "runtime/render/render_loop.h"
#include "runtime/render/screen.h"
#include "runtime/render/texture.h"

bool WriteScreenPicture(const std::string& path, std::string& why) {
  const int width = rt::Screen::width(), height = rt::Screen::height();
  auto* picture = rt::Object::New<rt::Texture2D>(width, height);
  rt::RenderLoop::RenderAll();
  // With no render texture active, ReadPixels takes its pixels from the screen.
  rt::RenderTexture::SetActive(nullptr);
  picture->ReadPixels(rt::Rect(0, 0, float(width), float(height)), 0, 0);
  picture->Apply();
  const std::vector<uint8_t> png = picture->EncodeToPNG();
  // The PNG bytes are a separate vector, so the texture can go before either way out.
  rt::Object::DestroyImmediate(picture);
  if (png.empty()) {
    why = "the picture could not be encoded";
    return false;
  }
  return rt::WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), &why);
}
