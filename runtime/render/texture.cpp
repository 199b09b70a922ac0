/*
 * Stores images as CPU pixel arrays, converts them to and from PNG and JPEG, and manages the
 * shared render targets. Resize sets the dimensions and the array together, and the index
 * arithmetic elsewhere relies on the two matching. Rows are flipped when encoding and decoding,
 * because the buffers start at the bottom row and image files at the top. ReadPixels takes its
 * data from the active target, or from the screen buffer when none is set. The active target,
 * screen buffer, white texture and temporary pool live in one struct that a static reset replaces.
 */
#include "runtime/render/texture.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/render/screen.h"

namespace rt {
namespace {

// The entries are Refs that can turn null while still listed, so users of this struct check them
// before use.
struct TextureStatics {
  Ref<RenderTexture> active;
  Ref<RenderTexture> screen;
  Ref<Texture2D> white;
  std::vector<Ref<RenderTexture>> tempInUse, tempFree;
};
TextureStatics& TS() {
  static TextureStatics s;
  return s;
}

// Write callback for the encoder, with the output vector as its context. An image can arrive in
// several pieces, so each call appends.
void AppendBytes(void* ctx, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(ctx);
  auto* p = static_cast<const uint8_t*>(data);
  out->insert(out->end(), p, p + size);
}

// Image files store the top row first; our buffers the bottom row first.
std::vector<uint8_t> FlippedRows(const std::vector<Color32>& px, int w, int h, int channels) {
  // The cast comes first so that the whole product is computed in size_t rather than int.
  std::vector<uint8_t> out(size_t(w) * h * channels);
  for (int y = 0; y < h; ++y) {
    // With h = 4, output row 0 comes from buffer row 3 and output row 3 from buffer row 0.
    const Color32* src = px.data() + size_t(h - 1 - y) * w;
    uint8_t* dst = out.data() + size_t(y) * w * channels;
    for (int x = 0; x < w; ++x) {
      dst[x * channels + 0] = src[x].r;
      dst[x * channels + 1] = src[x].g;
      dst[x * channels + 2] = src[x].b;
      if (channels == 4) dst[x * channels + 3] = src[x].a;
    }
  }
  return out;
}

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t kJpegSignature[3] = {0xFF, 0xD8, 0xFF};

template <size_t N>
bool StartsWith(const uint8_t* data, size_t size, const uint8_t (&signature)[N]) {
  // The size is tested first so that data shorter than the signature is not read past its end.
  return size >= N && std::equal(signature, signature + N, data);
}

// The decoder grows its compressed-data buffer to a chunk's declared length before reading the
// chunk, so a PNG whose chunk claims more bytes than the file holds could make it ask for
// gigabytes. Whole chunks must fit in the data.
bool PngChunksFit(const uint8_t* data, size_t size, std::string* why) {
  if (!StartsWith(data, size, kPngSignature)) return true;
  size_t at = sizeof kPngSignature;
  // Eight bytes hold a chunk's length and type. The subtraction cannot wrap: the signature fits,
  // and `at` moves on only after the chunk has been found to fit.
  while (size - at >= 8) {
    const uint8_t* c = data + at;
    size_t length = (size_t(c[0]) << 24) | (size_t(c[1]) << 16) | (size_t(c[2]) << 8) | size_t(c[3]);
    // Written with subtractions so that a huge length cannot overflow a sum. In a 100-byte file
    // with a chunk at byte 8, 84 bytes follow the chunk header: a length of 80 leaves the 4
    // checksum bytes and passes, 81 fails.
    if (length > size - at - 8 || size - at - 8 - length < 4) {
      *why = fmt::format("a damaged PNG image (a chunk of {} bytes at byte {} runs past the end of the {} bytes)",
                         length, at, size);
      return false;
    }
    // Twelve bytes surround the chunk's data: length, type and checksum, four each.
    at += 12 + length;
    if (std::equal(c + 4, c + 8, "IEND")) break;
  }
  return true;
}

// Images load from PNG and JPEG only. The decoder library also reads a dozen other formats, some
// of them without a signature (TGA), and its 16-bit PNM path reads past a short buffer: bytes of any
// other kind never reach it.
bool IsPngOrJpeg(const uint8_t* data, size_t size) {
  return StartsWith(data, size, kPngSignature) || StartsWith(data, size, kJpegSignature);
}

// Maps any integer index into 0..n-1; n must be positive. For n = 4, index 5 becomes 3 with Clamp,
// 2 with Mirror and 1 with Repeat, while -1 becomes 0, 0 and 3.
int WrapCoord(int i, int n, TextureWrapMode mode) {
  if (mode == TextureWrapMode::Clamp) return std::clamp(i, 0, n - 1);
  if (mode == TextureWrapMode::Mirror) {
    int period = 2 * n;
    // The remainder of a negative number is negative or zero in C++, so the period is added before
    // the second remainder.
    int m = ((i % period) + period) % period;
    return m < n ? m : period - 1 - m;
  }
  return ((i % n) + n) % n;
}

}  // namespace

RT_STATIC_RESET_ORDERED(Textures, -10, { TS() = TextureStatics(); });

// Drops the old contents even when the size is unchanged; negative sides become 0 and leave an
// empty array.
void Texture::Resize(int w, int h) {
  width_ = std::max(0, w);
  height_ = std::max(0, h);
  pixels_.assign(size_t(width_) * height_, Color32(0, 0, 0, 0));
}

Color32 Texture::SampleNearest(float u, float v) const {
  // An empty texture has no texel to return and a zero size would break the wrapping, so it
  // samples as opaque white.
  if (width_ <= 0 || height_ <= 0) return Color32(255, 255, 255, 255);
  // Floor rather than truncation keeps negative coordinates in the right texel: u = -0.1 on a
  // width of 4 gives -1, which Repeat wraps to 3, where truncation would give 0.
  int x = int(std::floor(u * width_)), y = int(std::floor(v * height_));
  x = WrapCoord(x, width_, wrapMode);
  y = WrapCoord(y, height_, wrapMode);
  return pixels_[size_t(y) * width_ + x];
}

Texture2D::Texture2D(int width, int height, TextureFormat format, bool) : format_(format) { Resize(width, height); }

// Reads outside the texture return the nearest edge pixel, whereas SetPixel ignores writes outside
// it.
Color Texture2D::GetPixel(int x, int y) const {
  if (width_ == 0 || height_ == 0) return Color::clear;
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  return Color(pixels_[size_t(y) * width_ + x]);
}

void Texture2D::SetPixel(int x, int y, Color c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[size_t(y) * width_ + x] = Color32(c);
}

void Texture2D::SetPixels32(const std::vector<Color32>& px) {
  if (px.size() != pixels_.size()) {
    Debug::LogError("Texture2D.SetPixels32: array size does not match the texture size");
    return;
  }
  pixels_ = px;
}

std::vector<Color> Texture2D::GetPixels() const {
  std::vector<Color> out;
  out.reserve(pixels_.size());
  for (auto c : pixels_) out.emplace_back(c);
  return out;
}

void Texture2D::SetPixels(const std::vector<Color>& px) {
  if (px.size() != pixels_.size()) {
    Debug::LogError("Texture2D.SetPixels: array size does not match the texture size");
    return;
  }
  for (size_t i = 0; i < px.size(); ++i) pixels_[i] = Color32(px[i]);
}

bool Texture2D::Reinitialize(int w, int h) {
  // Refuses a bad size before touching anything, so the old pixels survive a false result.
  if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide) return false;
  Resize(w, h);
  return true;
}

// Bounds are tested for each pixel, so the part that overlaps both buffers is still copied, and a
// clipped read logs one error after the loop however many pixels were skipped.
void Texture2D::ReadPixels(Rect source, int destX, int destY, bool) {
  const RenderTexture* src = RenderTexture::active();
  if (!src) src = RenderTexture::screenBuffer();
  int sx = Math::RoundToInt(source.x), sy = Math::RoundToInt(source.y);
  int w = Math::RoundToInt(source.width), h = Math::RoundToInt(source.height);
  bool clipped = false;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int rx = sx + x, ry = sy + y, dx = destX + x, dy = destY + y;
      if (rx < 0 || ry < 0 || rx >= src->width() || ry >= src->height() || dx < 0 || dy < 0 || dx >= width_ ||
          dy >= height_) {
        clipped = true;
        continue;
      }
      pixels_[size_t(dy) * width_ + dx] = src->data()[size_t(ry) * src->width() + rx];
    }
  }
  if (clipped)
    Debug::LogError("Texture2D.ReadPixels: reading pixels out of bounds of the current active render texture");
}

// An empty result means an empty texture or a failed encode; partial output is cleared.
std::vector<uint8_t> Texture2D::EncodeToPNG() const {
  std::vector<uint8_t> out;
  if (width_ == 0 || height_ == 0) return out;
  auto rows = FlippedRows(pixels_, width_, height_, 4);
  if (!stbi_write_png_to_func(AppendBytes, &out, width_, height_, 4, rows.data(), width_ * 4)) out.clear();
  return out;
}

std::vector<uint8_t> Texture2D::EncodeToJPG(int quality) const {
  std::vector<uint8_t> out;
  if (width_ == 0 || height_ == 0) return out;
  auto rows = FlippedRows(pixels_, width_, height_, 3);
  if (!stbi_write_jpg_to_func(AppendBytes, &out, width_, height_, 3, rows.data(), std::clamp(quality, 1, 100)))
    out.clear();
  return out;
}

bool Texture2D::LoadImage(const std::vector<uint8_t>& bytes, bool) { return LoadImage(bytes.data(), bytes.size()); }

// The checks run before the texture is changed, so a failure leaves its size, pixels and format as
// they were. The size limits come before the full decode, which is the step that allocates the
// pixels.
bool Texture2D::LoadImage(const uint8_t* data, size_t size, std::string* whyFailed) {
  // Returns false so that each check can report its reason and leave in one statement.
  auto fail = [&](std::string why) {
    if (whyFailed)
      *whyFailed = std::move(why);
    else
      Debug::LogError(fmt::format("Texture2D.LoadImage '{}': {}", name(), why));
    return false;
  };
  if (!data || size == 0) return fail("no image data");
  // The decoder takes the length as an int, so a larger size would be cut by the casts below.
  if (size > size_t(INT_MAX)) return fail(fmt::format("{} bytes of image data, more than the decoder reads", size));
  if (!IsPngOrJpeg(data, size)) return fail("not a readable PNG or JPEG image (it has neither signature)");
  if (std::string why; !PngChunksFit(data, size, &why)) return fail(std::move(why));
  int w = 0, h = 0, n = 0;
  // Reads the dimensions without decoding the pixels, so an oversized image is turned away early.
  if (!stbi_info_from_memory(data, int(size), &w, &h, &n))
    return fail(fmt::format("not a readable PNG or JPEG image ({})", stbi_failure_reason()));
  if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide)
    return fail(fmt::format("the image is {}x{} px, over the limit of {} px a side", w, h, kMaxImageSide));
  // Asking for 4 channels gives RGBA whatever the file holds, which the row arithmetic below
  // depends on.
  unsigned char* px = stbi_load_from_memory(data, int(size), &w, &h, &n, 4);
  if (!px) return fail(fmt::format("a damaged {}x{} image ({})", w, h, stbi_failure_reason()));
  Resize(w, h);
  for (int y = 0; y < h; ++y) {
    const unsigned char* row = px + size_t(h - 1 - y) * w * 4;
    for (int x = 0; x < w; ++x)
      pixels_[size_t(y) * w + x] = Color32(row[x * 4], row[x * 4 + 1], row[x * 4 + 2], row[x * 4 + 3]);
  }
  stbi_image_free(px);
  format_ = TextureFormat::RGBA32;
  return true;
}

Texture2D* Texture2D::FromImage(const std::vector<uint8_t>& bytes, std::string_view name, std::string* whyFailed) {
  // The 2x2 size is a placeholder that a successful load replaces; after a failed load the object
  // is destroyed again.
  Texture2D* t = Object::New<Texture2D>(2, 2);
  t->SetName(name);
  if (!t->LoadImage(bytes.data(), bytes.size(), whyFailed)) {
    Object::DestroyImmediate(t);
    return nullptr;
  }
  return t;
}

// Made on first use and again if the earlier one is gone. Callers share one object, so painting on
// it shows everywhere it is used.
Texture2D* Texture2D::whiteTexture() {
  if (Texture2D* t = TS().white.get()) return t;
  Texture2D* t = Object::New<Texture2D>(4, 4);
  t->SetName("WhiteTexture");
  t->hideFlags = HideFlags::DontUnloadUnusedAsset;
  std::fill(t->pixels_.begin(), t->pixels_.end(), Color32(255, 255, 255, 255));
  TS().white = t;
  return t;
}

RenderTexture::RenderTexture(int width, int height, int depth, RenderTextureFormat format)
    : depthBits_(depth), format_(format) {
  // A render target is at least 1x1, unlike a plain texture, which may be empty.
  Resize(std::max(1, width), std::max(1, height));
}

void RenderTexture::Clear(Color32 c) { std::fill(pixels_.begin(), pixels_.end(), c); }

Color32 RenderTexture::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return Color32(0, 0, 0, 0);
  return pixels_[size_t(y) * width_ + x];
}

int RenderTexture::CountPixels(Color32 c) const { return int(std::count(pixels_.begin(), pixels_.end(), c)); }

RenderTexture* RenderTexture::active() { return TS().active.get(); }
void RenderTexture::SetActive(RenderTexture* rt) { TS().active = rt; }

// Reuses a pooled target when size, depth and format all match, and otherwise makes a new one. A
// reused target still holds its old pixels, so a caller that needs a blank one must clear it.
RenderTexture* RenderTexture::GetTemporary(int width, int height, int depth, RenderTextureFormat format) {
  auto& s = TS();
  for (size_t i = 0; i < s.tempFree.size(); ++i) {
    RenderTexture* r = s.tempFree[i].get();
    if (r && r->width() == width && r->height() == height && r->depth() == depth && r->format() == format) {
      s.tempFree.erase(s.tempFree.begin() + std::ptrdiff_t(i));
      s.tempInUse.push_back(r);
      return r;
    }
  }
  auto* r = Object::New<RenderTexture>(width, height, depth, format);
  r->SetName("TempBuffer");
  r->Create();
  s.tempInUse.push_back(r);
  return r;
}

void RenderTexture::ReleaseTemporary(RenderTexture* rt) {
  auto& s = TS();
  auto it =
      std::find_if(s.tempInUse.begin(), s.tempInUse.end(), [&](const Ref<RenderTexture>& r) { return r.get() == rt; });
  // A target not in the in-use list is ignored, so a second release does not put it in the pool
  // twice.
  if (it == s.tempInUse.end()) return;
  s.tempInUse.erase(it);
  s.tempFree.push_back(rt);
}

int RenderTexture::temporaryInUse() {
  int n = 0;
  // Entries whose target is gone stay in the list but are not counted.
  for (auto& r : TS().tempInUse) n += bool(r);
  return n;
}
int RenderTexture::temporaryPooled() {
  int n = 0;
  for (auto& r : TS().tempFree) n += bool(r);
  return n;
}

RenderTexture* RenderTexture::screenBuffer() {
  RenderTexture* s = TS().screen.get();
  // A size change replaces the object instead of resizing it: pointers from earlier calls become
  // invalid and the new buffer starts as transparent black.
  if (!s || s->width() != Screen::width() || s->height() != Screen::height()) {
    if (s) Object::DestroyImmediate(s);
    s = Object::New<RenderTexture>(Screen::width(), Screen::height(), 24);
    s->SetName("Screen");
    s->hideFlags = HideFlags::HideAndDontSave;
    s->Create();
    TS().screen = s;
  }
  return s;
}

}  // namespace rt
