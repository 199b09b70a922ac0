#pragma once
// Textures: CPU pixel buffers. Row 0 is the bottom row, as the engine addresses pixels.
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/engine/object.h"
#include "runtime/math/color.h"
#include "runtime/math/geometry.h"

namespace rt {

enum class TextureFormat { Alpha8 = 1, RGB24 = 3, RGBA32 = 4, ARGB32 = 5, RGB565 = 7 };
enum class RenderTextureFormat { ARGB32 = 0, Depth = 1, ARGBHalf = 2, Default = 7, RGB565 = 4 };
enum class FilterMode { Point = 0, Bilinear = 1, Trilinear = 2 };
enum class TextureWrapMode { Repeat = 0, Clamp = 1, Mirror = 2 };

class Texture : public Object {
 public:
  int width() const { return width_; }
  int height() const { return height_; }
  FilterMode filterMode = FilterMode::Bilinear;
  TextureWrapMode wrapMode = TextureWrapMode::Repeat;

  // Colour storage, bottom row first.
  const std::vector<Color32>& pixels32() const { return pixels_; }
  // Nearest texel at normalised coordinates, wrapping or clamping per wrapMode.
  Color32 SampleNearest(float u, float v) const;

 protected:
  void Resize(int w, int h);
  int width_ = 0, height_ = 0;
  std::vector<Color32> pixels_;
};

class Texture2D final : public Texture {
 public:
  Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32, bool mipChain = true);

  TextureFormat format() const { return format_; }
  Color GetPixel(int x, int y) const;
  void SetPixel(int x, int y, Color c);
  std::vector<Color32> GetPixels32() const { return pixels_; }
  // Fails with an error log when the count does not match the size.
  void SetPixels32(const std::vector<Color32>& pixels);
  std::vector<Color> GetPixels() const;
  void SetPixels(const std::vector<Color>& pixels);
  // Uploads pending pixel changes; a CPU texture has nothing to upload but counts the calls.
  void Apply(bool updateMipmaps = true, bool makeNoLongerReadable = false) { ++applyCount_; }
  int applyCount() const { return applyCount_; }
  // Resizes, dropping the pixels (then transparent black).
  bool Reinitialize(int width, int height);

  // Copies `source` (pixels of the active render target, the screen buffer without one) into
  // this texture at (destX, destY). Parts outside either buffer are skipped.
  void ReadPixels(Rect source, int destX, int destY, bool recalculateMipMaps = true);

  // PNG of the pixels (top row first in the file, as image files are).
  std::vector<uint8_t> EncodeToPNG() const;
  // JPEG at quality 1..100 (clamped); alpha is dropped.
  std::vector<uint8_t> EncodeToJPG(int quality = 75) const;
  // Images wider or taller than this are refused (outside bytes must not allocate gigabytes).
  static constexpr int kMaxImageSide = 8192;

  // Decodes PNG or JPEG bytes and takes their size; on failure keeps the texture, returns false and
  // logs one error naming the texture and the reason (or hands the reason to `whyFailed`).
  bool LoadImage(const std::vector<uint8_t>& bytes, bool markNonReadable = false);
  bool LoadImage(const uint8_t* data, size_t size, std::string* whyFailed = nullptr);

  // A texture made from image bytes, or null (with an error log, or the reason in `whyFailed`).
  static Texture2D* FromImage(const std::vector<uint8_t>& bytes, std::string_view name = "",
                              std::string* whyFailed = nullptr);

  // The shared 4x4 white texture.
  static Texture2D* whiteTexture();

 private:
  TextureFormat format_;
  int applyCount_ = 0;
};

class RenderTexture final : public Texture {
 public:
  RenderTexture(int width, int height, int depth = 24, RenderTextureFormat format = RenderTextureFormat::Default);

  // Depth buffer bits requested (0, 16, 24 or 32); kept as state.
  int depth() const { return depthBits_; }
  void SetDepth(int bits) { depthBits_ = bits; }
  RenderTextureFormat format() const { return format_; }
  bool Create() {
    created_ = true;
    return true;
  }
  void Release() { created_ = false; }
  bool IsCreated() const { return created_; }

  Color32* data() { return pixels_.data(); }
  const Color32* data() const { return pixels_.data(); }
  void Clear(Color32 c);
  Color32 GetPixel(int x, int y) const;
  // Counts pixels equal to c.
  int CountPixels(Color32 c) const;

  // Target that ReadPixels reads from; null means the screen buffer.
  static RenderTexture* active();
  static void SetActive(RenderTexture* rt);

  // A pooled target of that size (and depth/format), reused after ReleaseTemporary.
  static RenderTexture* GetTemporary(int width, int height, int depth = 0,
                                     RenderTextureFormat format = RenderTextureFormat::Default);
  static void ReleaseTemporary(RenderTexture* rt);
  // Pool counts, so tests see leaks.
  static int temporaryInUse();
  static int temporaryPooled();

  // The screen's frame buffer (resized to the Screen on access).
  static RenderTexture* screenBuffer();

 private:
  int depthBits_;
  RenderTextureFormat format_;
  bool created_ = false;
};

}  // namespace rt
