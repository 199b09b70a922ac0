/*
 * Checks that the generated protobuf row tables keep the byte layout and the reading rules their
 * users rely on. The tests build messages in memory, serialise them and then look at the raw bytes
 * or at a parsed copy, with descriptors used where only a field's number or type matters. No file
 * is touched and no state is shared, so the tests can run in any order.
 */
#include <gmock/gmock.h>

#include <cstring>

#include "diagnostics.pb.h"
#include "table_battle_parkour_exp.pb.h"
#include "table_coin.pb.h"
#include "table_face_item.pb.h"
#include "table_pay.pb.h"
#include "table_skins.pb.h"
#include "table_store.pb.h"

namespace {

// Writes a row file the way the table tools do: one serialised `tb`.
template <class Table>
std::string RowFile(const Table& t) {
  std::string bytes;
  EXPECT_TRUE(t.SerializeToString(&bytes));
  return bytes;
}

TEST(RowTablesTest, ACoinTableOfTwoRowsDecodesBackInOrder) {
  tables::coin::tb table;
  EXPECT_EQ(table.coin_size(), 0);
  auto* first = table.add_coin();
  first->set_id(0);
  first->set_number(-5);
  first->set_name("copper");
  auto* second = table.add_coin();
  second->set_id(7);
  second->set_brief("gold");
  // The table's tag and the first row's length take one byte each, so the row's own bytes start at
  // index 2.
  const std::string file = RowFile(table);
  // The id of the first row is written although it is 0: field 1, varint, value 0.
  EXPECT_EQ(uint8_t(file[2]), 0x08);
  EXPECT_EQ(uint8_t(file[3]), 0x00);

  tables::coin::tb back;
  ASSERT_TRUE(back.ParseFromString(file));
  ASSERT_EQ(back.coin_size(), 2);
  EXPECT_EQ(back.coin(0).id(), 0u);
  EXPECT_EQ(back.coin(0).number(), -5);
  EXPECT_EQ(back.coin(0).name(), "copper");
  EXPECT_EQ(back.coin(1).id(), 7u);
  EXPECT_EQ(back.coin(1).brief(), "gold");
  EXPECT_EQ(back.coin(1).number(), 0) << "absent optional fields read as 0 and \"\"";
  EXPECT_EQ(back.coin(1).name(), "");
}

TEST(RowTablesTest, FieldNumbersAndWireTypesFollowTheTableLayout) {
  tables::pay::pay_item pay;
  pay.set_id(1);
  pay.set_pos_x(1.5f);
  std::string bytes = pay.SerializeAsString();
  // id: tag 0x08 value 1; pos_x: field 6, fixed 32-bit (tag 6 << 3 | 5 = 0x35), 1.5f little-endian.
  ASSERT_EQ(bytes.size(), 7u);
  EXPECT_EQ(uint8_t(bytes[2]), 0x35);
  float f;
  // The two id bytes and the 0x35 tag fill offsets 0 to 2, which leaves the float at 3 to 6.
  // Copying avoids a misaligned read.
  std::memcpy(&f, bytes.data() + 3, 4);
  EXPECT_EQ(f, 1.5f);

  // Descriptors give the numbers without encoding a row. The lookup is by exact name, capitals
  // included, and yields null for an unknown one.
  const auto* skins = tables::skins::skins_item::descriptor();
  EXPECT_EQ(skins->FindFieldByName("arm_left")->number(), 5);
  EXPECT_EQ(skins->FindFieldByName("torso")->number(), 18);
  const auto* store = tables::store::store_item::descriptor();
  EXPECT_EQ(store->FindFieldByName("Sort")->number(), 11);
  EXPECT_EQ(store->FindFieldByName("price")->type(), google::protobuf::FieldDescriptor::TYPE_STRING);
  EXPECT_EQ(tables::battle_parkour_exp::battle_parkour_exp_item::descriptor()->FindFieldByName("a6")->number(), 7);
  EXPECT_EQ(tables::face_item::tb::descriptor()->FindFieldByName("face_item")->message_type()->name(),
            "face_item_item");

  // A row without its required id does not make a whole record.
  tables::coin::coin_item noId;
  EXPECT_FALSE(noId.IsInitialized());
  ::Test test;
  test.set_id(2.25f);
  ::Test testBack;
  ASSERT_TRUE(testBack.ParseFromString(test.SerializeAsString()));
  EXPECT_EQ(testBack.id(), 2.25f);
}

TEST(RowTablesTest, UnknownFieldsOfANewerTableSurviveARoundTrip) {
  tables::coin::coin_item row;
  row.set_id(3);
  std::string bytes = row.SerializeAsString();
  // The tag is 100 << 3 | 0 = 800: the low seven bits 0x20 with the continuation bit give 0xA0,
  // the rest is 0x06, and 0x2A is 42.
  bytes += std::string("\xA0\x06\x2A", 3);  // field 100, varint 42
  tables::coin::coin_item back;
  ASSERT_TRUE(back.ParseFromString(bytes));
  EXPECT_EQ(back.SerializeAsString(), bytes);
}

}  // namespace
