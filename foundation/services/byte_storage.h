#pragma once
// The byte storage service: large blocks carved into power-of-two slices that hold encoded
// messages, with a debug view painting each block's occupancy.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "foundation/services/kestrel_base.h"
#include "foundation/services/service_center.h"
#include "runtime/engine/fwd.h"

namespace Kestrel::Service::ByteStorage {

class IByteArray {
 public:
  virtual ~IByteArray() = default;
  // The bytes that hold the data (empty once the block is gone), and where this array begins.
  virtual std::span<uint8_t> Buffer() const = 0;
  virtual int Offset() const = 0;
  virtual void Submit() = 0;
  virtual void SetSize(int size) = 0;
};

class ByteBlock;

// One slice of a block.
class ByteArray : public Framework::CRef<ByteArray>, public IByteArray {
 public:
  ByteArray(const std::shared_ptr<ByteBlock>& block, int offset, int total);

  void _Reset();
  // Throws std::out_of_range above the slice's capacity.
  void SetSize(int size) override;
  // Finishes a write: read-only from now, and the unused tail splits off as a new slice when it
  // is at least as large as the part kept.
  void Submit() override;
  std::span<uint8_t> Buffer() const override;
  int Offset() const override { return offset; }

  static inline bool BigEndian = true;

  std::weak_ptr<ByteBlock> block;
  int offset = 0;
  int total = 0;
  int size = 0;
  int position = 0;
  bool readOnly = false;
  ByteArray* prev = nullptr;  // owned by the slice before it (or the block)
  std::shared_ptr<ByteArray> next;
};

class ByteBlock : public Framework::C0, public std::enable_shared_from_this<ByteBlock> {
 public:
  static std::shared_ptr<ByteBlock> Create();

  std::span<uint8_t> Buffer() { return buffer; }
  void Dispose() override;
  void StartGraph();
  void DrawGraph(float xOffset, float yOffset);
  int GraphWidth() const { return graphWidth; }
  int GraphHeight() const { return graphHeight; }
  rt::Texture2D* GraphTexture() const;

  static inline int BufferSize = 65536;

  std::vector<uint8_t> buffer;
  std::shared_ptr<ByteArray> header;
  int graphWidth = 0;
  int graphHeight = 0;
  bool isGraphStarted = false;

 private:
  ByteBlock() = default;
  rt::Ref<rt::Object> graphTexture;
};

class IByteStorage : public Framework::IService {};

class ByteStorage : public IByteStorage, public Framework::IServiceGraph {
 public:
  static constexpr const char* kId = "com.kestrel.service.bytestorage";
  std::string Id() const override { return kId; }
  void Run(Framework::IServiceRunner* runner) override;
  void Pulse(float delta) override {}
  void Terminate() override;
  // The smallest MinByteArraySize x 2^k that is at least `size`.
  static int GetProperSize(int size);

  float Width() override;
  float Height() override;
  void Draw() override;

  static inline int MinByteArraySize = 32;
  std::vector<std::shared_ptr<ByteBlock>> blocks;
};

class ByteStorageInstaller : public Framework::ServiceInstallerT<IByteStorage> {
 public:
  static constexpr int DEFAULT_BUFFER_SIZE = 64;
  static constexpr int DEFAULT_BYTEARRAY_SIZE = 32;
  // Copies the settings to the statics and makes the service; none (with an error line) for a
  // block size outside 1 KiB to 1 GiB or a minimum slice that is not a power of two.
  std::shared_ptr<Framework::IService> Create() override;

  bool BigEndian = true;
  int BufferSize = DEFAULT_BUFFER_SIZE;  // KiB
  int MinByteArraySize = DEFAULT_BYTEARRAY_SIZE;
};

}  // namespace Kestrel::Service::ByteStorage
