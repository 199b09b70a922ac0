/*
 * Tests byte storage, which cuts large buffers into doubly linked chains of slices. SetSize
 * records how much of a slice is used, and Submit makes the slice read-only and splits off the
 * unused tail as a new slice. The converter writes protobuf messages into slices and reads them
 * back, and the graph paints how a block is divided. Block size and minimum slice size are static
 * settings, so a test must write them before it creates a block.
 */
#include <gmock/gmock.h>

#include <stdexcept>

#include "foundation/services/byte_converter.h"
#include "foundation/services/byte_storage.h"
#include "foundation/services/graph_style.h"
#include "foundation/services/service_center.h"
#include "rpc.pb.h"
#include "runtime/gui/gui.h"
#include "runtime/render/texture.h"
#include "tests/runtime/engine/engine_fixture.h"

using namespace Kestrel::Service::ByteStorage;
using Kestrel::Framework::ServiceCenter;

namespace {

class ByteStorageTest : public enginetest::EngineTest {};

// Slices of a block in buffer order as (offset, total).
std::vector<std::pair<int, int>> Slices(const ByteBlock& b) {
  std::vector<std::pair<int, int>> out;
  for (const ByteArray* s = b.header.get(); s; s = s->next.get()) {
    out.emplace_back(s->offset, s->total);
    // Checks the back link on the way, so every test that lists slices also tests the chain in
    // both directions.
    if (s->next) {
      EXPECT_EQ(s->next->prev, s);
    }
  }
  return out;
}

TEST_F(ByteStorageTest, ProperSizesAreThePowerOfTwoMultiplesOfTheMinimum) {
  struct Case {
    int min, size, expected;
  };
  // The minimum is doubled until it covers the size: with 32, a size of 100 goes 32, 64, 128. A
  // size of 0 still gives one minimum unit.
  for (const Case& c : {Case{32, 0, 32}, Case{32, 32, 32}, Case{32, 33, 64}, Case{32, 100, 128}, Case{32, 65536, 65536},
                        Case{1, 0, 1}, Case{1, 5, 8}, Case{64, 1, 64}}) {
    ByteStorage::MinByteArraySize = c.min;
    EXPECT_EQ(ByteStorage::GetProperSize(c.size), c.expected) << c.min << " " << c.size;
  }
}

TEST_F(ByteStorageTest, SubmitSplitsOnlyWhenTheTailIsAtLeastTheKeptPart) {
  auto block = ByteBlock::Create();
  ASSERT_EQ(block->buffer.size(), 65536u);
  ByteArray& head = *block->header;
  // 100 bytes keep a part of 128, and the remaining 65536 - 128 = 65408 become the next slice.
  head.SetSize(100);
  head.Submit();
  EXPECT_TRUE(head.readOnly);
  EXPECT_THAT(Slices(*block), ::testing::ElementsAre(std::pair(0, 128), std::pair(128, 65408)));

  struct Case {
    int total, size;
    std::vector<std::pair<int, int>> after;
  };
  // With 128 kept, a total of 160 leaves a tail of 32, which is too small, so the slice stays
  // whole. A total of 256 leaves exactly 128, which is enough to split. Size 0 keeps 32 and leaves
  // 224.
  for (const Case& c :
       {Case{160, 100, {{0, 160}}}, Case{256, 100, {{0, 128}, {128, 128}}}, Case{256, 0, {{0, 32}, {32, 224}}}}) {
    ByteBlock::BufferSize = c.total;
    auto b = ByteBlock::Create();
    b->header->SetSize(c.size);
    b->header->Submit();
    EXPECT_EQ(Slices(*b), c.after) << c.total << " " << c.size;
  }
}

TEST_F(ByteStorageTest, ASplitInTheMiddleKeepsTheChainLinked) {
  ByteBlock::BufferSize = 1024;
  auto b = ByteBlock::Create();
  b->header->SetSize(32);
  b->header->Submit();  // 32 | 992
  ByteArray* second = b->header->next.get();
  // 200 rounds up to 256, so the slice at offset 32 ends at 288 and the rest is 992 - 256 = 736.
  second->SetSize(200);
  second->Submit();  // 32 | 256 | 736
  EXPECT_THAT(Slices(*b), ::testing::ElementsAre(std::pair(0, 32), std::pair(32, 256), std::pair(288, 736)));
}

TEST_F(ByteStorageTest, SetSizeBeyondTheCapacityIsRefused) {
  ByteBlock::BufferSize = 64;
  auto b = ByteBlock::Create();
  EXPECT_NO_THROW(b->header->SetSize(64));
  EXPECT_THROW(b->header->SetSize(65), std::out_of_range);
  EXPECT_THROW(b->header->SetSize(-1), std::out_of_range);
  // The refused calls left the last accepted size in place.
  EXPECT_EQ(b->header->size, 64);
}

TEST_F(ByteStorageTest, InstalledThroughTheContainerWithTheInstallerValues) {
  auto* go = rt::GameObject::Create("Services");
  // The object stays inactive while it is put together, so the installer's values are set before
  // the container starts and reads them.
  go->SetActive(false);
  auto* installer = go->AddComponent<ByteStorageInstaller>();
  installer->BufferSize = 128;
  installer->BigEndian = false;
  go->AddComponent<ServiceCenter>();
  go->SetActive(true);
  Frames(1);
  auto storage = std::dynamic_pointer_cast<ByteStorage>(ServiceCenter::GetService<IByteStorage>());
  ASSERT_NE(storage, nullptr);
  EXPECT_EQ(ServiceCenter::GetService(ByteStorage::kId), storage);
  ASSERT_EQ(storage->blocks.size(), 1u);
  // The installer counts in units of 1024 bytes: 128 * 1024 = 131072.
  EXPECT_EQ(storage->blocks[0]->buffer.size(), 131072u);
  EXPECT_FALSE(ByteArray::BigEndian);
  EXPECT_EQ(Kestrel::Framework::LoggerT<IByteStorage>::instance->name, "Kestrel.Service.ByteStorage");
  // Held apart from the storage's list, so that the block can still be inspected after shutdown
  // has emptied that list.
  auto block = storage->blocks[0];
  rt::Object::DestroyImmediate(go);
  EXPECT_TRUE(storage->blocks.empty());
  EXPECT_TRUE(block->buffer.empty());
  EXPECT_EQ(block->header, nullptr);
}

TEST_F(ByteStorageTest, InstallerRefusesSizesThatCannotBeBlocks) {
  enginetest::EngineTest::ErrorCounter errors;
  auto* installer = rt::GameObject::Create("i")->AddComponent<ByteStorageInstaller>();
  installer->BufferSize = 1 << 22;  // 4 GiB would wrap
  EXPECT_EQ(installer->Create(), nullptr);
  // 64 * 1024 is the default block size, so the second refusal comes from the minimum of 24.
  installer->BufferSize = 64;
  installer->MinByteArraySize = 24;
  EXPECT_EQ(installer->Create(), nullptr);
  EXPECT_EQ(errors.errors, 2);
  // A refused Create leaves the static setting at its default.
  EXPECT_EQ(ByteBlock::BufferSize, 65536);
}

TEST_F(ByteStorageTest, TheGraphPaintsOnePixelPerMinimumUnitInOccupancyColours) {
  ByteStorage storage;
  storage.Run(nullptr);
  ByteBlock& b = *storage.blocks[0];
  // The split falls at byte 128, which is 4 units of 32. Pixels 0 to 3 of the first row belong to
  // the first slice and pixel 4 begins the second, so the points sampled below touch both slices
  // and the far corner.
  b.header->SetSize(100);
  b.header->Submit();
  storage.Draw();
  // 65536 / 32 = 2048 units, laid out as 64 by 32 pixels. The storage's own size adds 2 in each
  // direction.
  EXPECT_EQ(b.GraphWidth(), 64);
  EXPECT_EQ(b.GraphHeight(), 32);
  EXPECT_EQ(storage.Width(), 66);
  EXPECT_EQ(storage.Height(), 34);
  rt::Texture2D* tex = b.GraphTexture();
  ASSERT_NE(tex, nullptr);
  // Free slices (no references) paint green: 0.65 in 8 bits.
  for (auto [x, y] : {std::pair(0, 0), std::pair(3, 0), std::pair(4, 0), std::pair(63, 31)}) {
    rt::Color c = tex->GetPixel(x, y);
    EXPECT_EQ(c.r, 0) << x << "," << y;
    EXPECT_NEAR(c.g, 0.65f, 1.0f / 255) << x << "," << y;
  }

  ByteStorage::MinByteArraySize = 1;
  ByteBlock::BufferSize = 16;
  ByteStorage small;
  small.Run(nullptr);
  small.Draw();
  // 16 bytes at one byte per unit give 16 pixels, a square of 4 by 4.
  EXPECT_EQ(small.blocks[0]->GraphWidth(), 4);
  EXPECT_EQ(small.blocks[0]->GraphHeight(), 4);
  // Without Run there is no block, and the size is zero without any border.
  ByteStorage none;
  EXPECT_EQ(none.Width(), 0);
  EXPECT_EQ(none.Height(), 0);
}

TEST_F(ByteStorageTest, ConverterRoundTripsMessagesThroughSlices) {
  rpc::EnterRoomMsg msg;
  msg.set_peer_name("room seven");
  msg.set_obsolete_rand_seed(99);
  std::vector<uint8_t> bytes = ByteConverter::ProtoBufToBytes(msg);
  // Three foreign bytes in front prove that the offset is honoured; one byte more than the message
  // runs past the end and must throw.
  std::vector<uint8_t> padded = {0xAA, 0xAA, 0xAA};
  for (uint8_t byte : bytes) padded.push_back(byte);
  EXPECT_EQ(ByteConverter::BytesToProtoBuf<rpc::EnterRoomMsg>(padded, 3, int(bytes.size())).peer_name(), "room seven");
  EXPECT_THROW(ByteConverter::BytesToProtoBuf<rpc::EnterRoomMsg>(padded, 3, int(bytes.size()) + 1), std::out_of_range);

  ByteBlock::BufferSize = 1024;
  auto block = ByteBlock::Create();
  block->header->SetSize(0);
  block->header->Submit();  // 32 | 992: write into the second slice
  ByteArray& slice = *block->header->next;
  ASSERT_TRUE(ByteConverter::ProtoBufToByteArray(msg, slice, 512));
  // The slice takes the message's real length, not the limit of 512 passed in.
  EXPECT_EQ(slice.size, int(bytes.size()));
  EXPECT_TRUE(slice.readOnly);
  auto back = ByteConverter::ByteArrayToProtoBuf<rpc::EnterRoomMsg>(slice, 0, slice.size);
  EXPECT_EQ(back.obsolete_rand_seed(), 99u);
  EXPECT_EQ(block->buffer[0], 0) << "nothing written outside the slice";

  // Too little room: nothing is submitted.
  auto other = ByteBlock::Create();
  EXPECT_THROW(ByteConverter::ProtoBufToByteArray(msg, *other->header, 3), std::length_error);
  EXPECT_FALSE(other->header->readOnly);
  // Here the limit of 100 exceeds the slice's 4 bytes, which is a different error from a message
  // longer than its limit.
  ByteBlock::BufferSize = 4;
  auto tiny = ByteBlock::Create();
  EXPECT_THROW(ByteConverter::ProtoBufToByteArray(msg, *tiny->header, 100), std::out_of_range);
  EXPECT_FALSE(tiny->header->readOnly);
  // Each byte has the varint continuation bit set, so the first tag never ends and parsing fails.
  std::vector<uint8_t> junk = {0xFF, 0xFF, 0xFF};
  EXPECT_THROW(ByteConverter::BytesToProtoBuf<rpc::EnterRoomMsg>(junk, 0, 3), std::invalid_argument);
}

}  // namespace
