/*
 * Carves fixed-size byte blocks into a chain of slices and paints that chain as a debug texture. A
 * new block is one slice over its whole buffer; a writer fills it, calls SetSize and then Submit,
 * which cuts the unused tail off as the next slice. The block owns its slices through header and
 * next, while slices refer back weakly. The installer copies its settings into statics that block
 * creation, rounding and drawing read, so it has to run before the first block is made.
 */
#include "foundation/services/byte_storage.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "foundation/services/graph_style.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"
#include "runtime/gui/gui.h"
#include "runtime/render/texture.h"

namespace Kestrel::Service::ByteStorage {

RT_STATIC_RESET(KestrelByteStorage, {
  ByteArray::BigEndian = true;
  ByteBlock::BufferSize = 65536;
  ByteStorage::MinByteArraySize = 32;
});

ByteArray::ByteArray(const std::shared_ptr<ByteBlock>& owner, int o, int t) : block(owner), offset(o), total(t) {}

void ByteArray::_Reset() {
  readOnly = false;
  size = 0;
  position = 0;
}

void ByteArray::SetSize(int s) {
  if (s < 0 || s > total)
    throw std::out_of_range("ByteArray size " + std::to_string(s) + " outside 0.." + std::to_string(total));
  size = s;
}

// With total 65536 and size 100, p is 128: this slice keeps 128 bytes and the tail starts at
// offset + 128 with 65408. With size 40000, p is 65536 and nothing splits. A repeated Submit at
// the same size also splits nothing, because total is then p.
void ByteArray::Submit() {
  readOnly = true;
  position = 0;
  const int p = ByteStorage::GetProperSize(size);
  if (int64_t(total) < 2 * int64_t(p)) return;
  auto tail = std::make_shared<ByteArray>(block.lock(), offset + p, total - p);
  tail->prev = this;
  // The old next must move into the tail before next is overwritten, or the rest of the chain
  // would be released. The tail's length needs the old total, so total shrinks last.
  tail->next = std::move(next);
  if (tail->next) tail->next->prev = tail.get();
  next = std::move(tail);
  total = p;
}

// The lock ends on return, so the span does not keep the block alive.
std::span<uint8_t> ByteArray::Buffer() const {
  std::shared_ptr<ByteBlock> b = block.lock();
  return b ? b->Buffer() : std::span<uint8_t>();
}

std::shared_ptr<ByteBlock> ByteBlock::Create() {
  // Plain new, because make_shared cannot reach the private constructor. The header slice follows
  // once a shared owner exists for its weak link.
  std::shared_ptr<ByteBlock> b(new ByteBlock());
  b->buffer.assign(size_t(BufferSize > 0 ? BufferSize : 0), 0);
  b->header = std::make_shared<ByteArray>(b, 0, int(b->buffer.size()));
  return b;
}

void ByteBlock::Dispose() {
  // Unlink iteratively: a long chain must not unwind recursively.
  std::shared_ptr<ByteArray> s = std::move(header);
  while (s) s = std::move(s->next);
  buffer.clear();
  buffer.shrink_to_fit();
  if (rt::Object* t = graphTexture.get()) rt::Object::Destroy(t);
  graphTexture.reset();
  isGraphStarted = false;
  C0::Dispose();
}

rt::Texture2D* ByteBlock::GraphTexture() const { return static_cast<rt::Texture2D*>(graphTexture.get()); }

// Halves a square of bytes once per factor of two in the minimum slice, alternating sides, to get
// one pixel per unit. For 65536 bytes and 32-byte units, 256 x 256 becomes 64 x 32, which is 2048
// pixels for 2048 units.
void ByteBlock::StartGraph() {
  if (isGraphStarted && graphTexture) return;
  int w = int(std::ceil(std::sqrt(double(BufferSize > 0 ? BufferSize : 0))));
  int h = w;
  for (int m = ByteStorage::MinByteArraySize; m > 1;) {
    if (m != 2) {
      w /= 2;
      m /= 2;
    }
    h /= 2;
    m /= 2;
  }
  graphWidth = w > 0 ? w : 1;
  graphHeight = h > 0 ? h : 1;
  graphTexture = rt::Object::New<rt::Texture2D>(graphWidth, graphHeight);
  isGraphStarted = true;
}

void ByteBlock::DrawGraph(float xOffset, float yOffset) {
  rt::Texture2D* tex = GraphTexture();
  if (!tex) return;
  const int unit = ByteStorage::MinByteArraySize > 0 ? ByteStorage::MinByteArraySize : 1;
  const int pixels = graphWidth * graphHeight;
  for (const ByteArray* s = header.get(); s; s = s->next.get()) {
    // Green marks a slice with no references, red one still referenced.
    const rt::Color c = s->RefCount() <= 0 ? Framework::GraphStyle::GreenColor() : Framework::GraphStyle::RedColor();
    for (int i = 0, n = s->total / unit; i < n; ++i) {
      const int e = s->offset / unit + i;
      // Rounding can leave fewer pixels than units: 2048 bytes in 32-byte units give 11 x 5 = 55
      // pixels for 64 units, so painting stops at the last pixel.
      if (e >= pixels) break;
      tex->SetPixel(e % graphWidth, e / graphWidth, c);
    }
  }
  tex->Apply();
  rt::GUI::DrawTexture(rt::Rect(xOffset, yOffset, float(graphWidth), float(graphHeight)), tex);
}

void ByteStorage::Run(Framework::IServiceRunner* runner) {
  blocks.push_back(ByteBlock::Create());
  if (runner) runner->Ready();
}

void ByteStorage::Terminate() {
  // Disposing first frees the buffers even when someone else still shares a block.
  for (auto& b : blocks) b->Dispose();
  blocks.clear();
}

int ByteStorage::GetProperSize(int size) {
  // Doubling in 64 bits cannot overflow; a size above 2^30 ends at the int maximum. Size 0 gives
  // the minimum slice.
  int64_t p = MinByteArraySize > 0 ? MinByteArraySize : 1;
  while (p < size) p *= 2;
  return p > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : int(p);
}

float ByteStorage::Width() { return blocks.empty() ? 0 : float(blocks.front()->GraphWidth() + 2); }
float ByteStorage::Height() {
  return blocks.empty() ? 0 : float(blocks.size()) * float(blocks.front()->GraphHeight() + 2);
}

void ByteStorage::Draw() {
  for (size_t a = 0; a < blocks.size(); ++a) {
    blocks[a]->StartGraph();
    // StartGraph comes first because it sets the height used here. At height 32 the blocks start
    // at y 1, 35 and 69.
    blocks[a]->DrawGraph(0, float(a) * float(blocks.front()->GraphHeight() + 2) + 1);
  }
}

std::shared_ptr<Framework::IService> ByteStorageInstaller::Create() {
  const bool powerOfTwo = MinByteArraySize >= 1 && (MinByteArraySize & (MinByteArraySize - 1)) == 0;
  // The upper limit of 2^20 KiB keeps BufferSize * 1024 within int. The statics are written only
  // after this check, so refused settings leave the earlier ones in place.
  if (BufferSize < 1 || BufferSize > (1 << 20) || !powerOfTwo) {
    rt::Debug::LogError(
        "ByteStorageInstaller: BufferSize must be 1 to 1048576 KiB and MinByteArraySize a power of two");
    return nullptr;
  }
  ByteArray::BigEndian = BigEndian;
  ByteBlock::BufferSize = BufferSize * 1024;
  ByteStorage::MinByteArraySize = MinByteArraySize;
  return std::make_shared<ByteStorage>();
}

}  // namespace Kestrel::Service::ByteStorage

RT_TYPE(Kestrel::Service::ByteStorage::ByteStorageInstaller, Kestrel::Framework::ServiceInstaller) {
  using I = Kestrel::Service::ByteStorage::ByteStorageInstaller;
  t.Field("EnableLog", &I::EnableLog);
  t.Field("BigEndian", &I::BigEndian);
  t.Field("BufferSize", &I::BufferSize);
  t.Field("MinByteArraySize", &I::MinByteArraySize);
}
