// The account records on the wire, and the player's profile as the scripts' flat JSON object.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "account.pb.h"
#include "net/battle/et_gate_bridge.h"

namespace {

// Pins two outward forms of the account data: the protobuf bytes exchanged with the servers, and
// the flat JSON text built from a player's profile. The wire test compares one encoded record byte
// for byte and decodes hand-written input, including a field the profile does not know. The JSON
// tests look at the text itself as well as the parsed object, because key order, spacing and
// number size matter and parsing alone could hide a change. This helper builds the byte strings
// from integers, so characters, lengths and values above 0x7f can be mixed in one list.
std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int x : b) s.push_back(char(x));
  return s;
}

// Field numbers and types are the contract here: renumbering a field in the schema changes the
// bytes and fails the test, even if the C++ code still compiles.
TEST(AccountWireTest, RecordsEncodeAndDecodeAsTheServersDo) {
  account::C2R_Login login;
  login.set_account("dev");
  // The two-byte tag 0xd0 0x05 decodes as 0x50 + 5 * 128 = 720, which is field 90 (720 / 8) with
  // wire type 0, a varint; the 7 follows as its value. The account is field 2: tag 0x12, then
  // length 3 and the letters.
  login.set_rpcid(7);
  // Only the account and the RPC id (a two-byte tag): defaults are not written.
  EXPECT_EQ(login.SerializeAsString(), Bytes({0x12, 0x03, 'd', 'e', 'v', 0xd0, 0x05, 0x07}));

  struct Case {
    const char* what;
    std::string bytes;
    std::string name;
    std::vector<int32_t> skins;
  };
  // In the first case 0xe0 0x02 is 0x60 + 2 * 128 = 352, so field 44 as a varint; its value 5 has
  // to be consumed for the name after it to be found. Skins are field 29: 0xe8 0x01 is 232, a
  // varint tag repeated for each element, and 0xea 0x01 is 234, the length-delimited form with 3
  // bytes holding all the elements.
  const std::vector<Case> cases = {
      // Field 44 is no field of the profile: skipped.
      {"field 44", Bytes({0xe0, 0x02, 0x05, 0x12, 0x02, 'A', 'n'}), "An", {}},
      // Skins written one tag per element, and packed.
      {"unpacked skins", Bytes({0xe8, 0x01, 0x03, 0xe8, 0x01, 0x07, 0xe8, 0x01, 0x0c}), "", {3, 7, 12}},
      {"packed skins", Bytes({0xea, 0x01, 0x03, 0x03, 0x07, 0x0c}), "", {3, 7, 12}},
  };
  for (const Case& c : cases) {
    account::PlayerBaseInfo info;
    // A repeated number field must be accepted in both forms, whichever one the schema uses for
    // writing.
    ASSERT_TRUE(info.ParseFromString(c.bytes)) << c.what;
    EXPECT_EQ(info.name(), c.name) << c.what;
    // Copied into a vector, since the repeated field is not directly comparable with the expected
    // list.
    EXPECT_EQ(std::vector<int32_t>(info.skinlist().begin(), info.skinlist().end()), c.skins) << c.what;
  }
}

// Uses a profile with nothing set, so this also proves that default values are written out:
// protobuf leaves them off the wire, but the JSON text must contain every key.
TEST(PlayerBaseInfoTest, TheProfileRendersAsEightyMembersInTheScriptsOrder) {
  // Order is part of the expectation, so a new member has to be added at the matching place here
  // and in the rendering code.
  const std::vector<std::string> order = {"ret",
                                          "uuid",
                                          "password",
                                          "name",
                                          "sex",
                                          "lv",
                                          "head_type",
                                          "fans",
                                          "sign",
                                          "age",
                                          "tags",
                                          "focus",
                                          "diamond",
                                          "coin",
                                          "skin_coin",
                                          "map_bag_num",
                                          "coin_gen",
                                          "exp_gen",
                                          "timestamp_last_calc_week",
                                          "map_publish_timestamp",
                                          "map_publish_times",
                                          "exp",
                                          "state",
                                          "online_tick",
                                          "offline_time",
                                          "dynamic_state",
                                          "achieve",
                                          "theme1",
                                          "phone",
                                          "grown_map_fwd_hp",
                                          "grown_map_fwd_hp_ts",
                                          "grown_map_fwd_ad",
                                          "grown_map_fwd_ad_ts",
                                          "grown_map_fwd_star",
                                          "grown_map_fwd_reward1",
                                          "grown_map_fwd_reward2",
                                          "grown_map_fwd_reward3",
                                          "grown_map_fwd_starn1",
                                          "grown_map_fwd_starn2",
                                          "grown_map_fwd_starn3",
                                          "grown_map_fwd_starn4",
                                          "grown_map_fwd_starn5",
                                          "grown_map_fwd_starn6",
                                          "grown_map_fwd_starn7",
                                          "grown_map_fwd_starn8",
                                          "grown_map_fwd_starn9",
                                          "battle_rebox1",
                                          "battle_rebox2",
                                          "battle_rebox3",
                                          "using_face",
                                          "honor",
                                          "vip",
                                          "colorId",
                                          "welfare_pay_data",
                                          "welfare_pay_rmb_total",
                                          "welfare_pay_rmb_total_new",
                                          "welfare_pay_rmb_get_flag",
                                          "welfare_pay_ts",
                                          "guide_1",
                                          "carnival_coin",
                                          "buy_skins",
                                          "battle_coin",
                                          "battle_coin_2",
                                          "battle_coin_3",
                                          "battle_box_coin_data",
                                          "pass_score",
                                          "season_ts",
                                          "bs_t1_score",
                                          "total_offline_msg_num",
                                          "bs_um_num",
                                          "bs_um_play_num",
                                          "bs_um_end_time",
                                          "bs_t1_data1",
                                          "turn_table_coin",
                                          "timestamp",
                                          "role_lock",
                                          "lvps32",
                                          "lvps64",
                                          "lvps96",
                                          "skin_list"};
  // Checks the list above before it is used, so a key lost while editing it is reported as such.
  ASSERT_EQ(order.size(), 80u);
  const std::string text = ETGateBridge::GetDataPlayerBaseInfo(account::PlayerBaseInfo{});
  // The text must be compact, with no space after colons or commas; with all the values empty, a
  // space could come only from the formatting.
  EXPECT_EQ(text.find(' '), std::string::npos);
  // The ordered variant keeps the keys as they stand in the text; the plain json type would sort
  // them and make the comparison of the order meaningless.
  const auto j = nlohmann::ordered_json::parse(text);
  std::vector<std::string> keys;
  for (const auto& [k, v] : j.items()) {
    keys.push_back(k);
    // All defaults: 0 and empty texts ("password" and the empty skin list included).
    if (v.is_string())
      EXPECT_EQ(v, "") << k;
    else
      EXPECT_EQ(v, 0) << k;
  }
  EXPECT_EQ(keys, order);
  // The loop above accepts an empty text or a zero for any key, so the keys that must be texts are
  // named here. The skin list is among them: it is a string even when there are no skins.
  const std::vector<std::string> texts = {"uuid",          "password",      "name",     "sign",
                                          "tags",          "achieve",       "phone",    "battle_rebox1",
                                          "battle_rebox2", "battle_rebox3", "skin_list"};
  for (const std::string& k : texts) EXPECT_TRUE(j.at(k).is_string()) << k;
}

// Sets a selection of fields whose C++ names differ from the JSON keys or are easily mixed up,
// such as guide1 for "guide_1" and battlecoin2 for "battle_coin_2"; distinct small values reveal a
// swap.
TEST(PlayerBaseInfoTest, FieldsLandUnderTheirNamesAndSkinsAsAnArraysText) {
  account::PlayerBaseInfo info;
  info.set_uuid("10001");
  info.set_name("Ann");
  info.set_tags("t1");
  // Above 2147483647, the largest signed 32-bit value, and the level below exceeds even the
  // unsigned limit of 4294967295, so any narrowing on the way to the text changes the digits.
  info.set_fans(3000000000LL);
  info.set_lv(5000000000LL);
  info.set_timestamp(17);
  info.set_colorid(4);
  info.set_guide1(2);
  info.set_grownmapfwdstarn7(9);
  info.set_battlecoin2(8);
  info.set_lvps96(6);
  // Expected as the quoted text "[3,7,12]" and not as a JSON array, so a reader has to parse that
  // text a second time to get the numbers.
  for (int s : {3, 7, 12}) info.add_skinlist(s);
  const std::string text = ETGateBridge::GetDataPlayerBaseInfo(info);
  // Searches the raw text, since parsing would hide how values are written. Some parts include the
  // following key, which pins the neighbours too: "tags" must stand right before "focus", and
  // "timestamp" right before "role_lock".
  for (const char* part :
       {"\"skin_list\":\"[3,7,12]\"", "\"fans\":3000000000", "\"lv\":5000000000", "\"uuid\":\"10001\"",
        "\"tags\":\"t1\",\"focus\"", "\"timestamp\":17,\"role_lock\"", "\"colorId\":4", "\"guide_1\":2",
        "\"grown_map_fwd_starn7\":9", "\"battle_coin_2\":8", "\"lvps96\":6,"})
    EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
  // The first and the last occurrence coincide, so the key is there once; the loop above has
  // already shown that it is present. A parsed object would not reveal a duplicate key.
  EXPECT_EQ(text.find("\"tags\""), text.rfind("\"tags\""));  // once

  // A server text that is no UTF-8 is replaced, and the text still parses.
  info.set_name(std::string("A\xff\xfe", 3));
  // Parsing throws on text that is not valid UTF-8, so reaching the next line already proves that
  // the bad bytes were replaced.
  const auto j = nlohmann::json::parse(ETGateBridge::GetDataPlayerBaseInfo(info));
  // Each bad byte gets its own replacement character U+FFFD, written EF BF BD in UTF-8: 0xff and
  // 0xfe give two of them, and the valid A before them stays.
  EXPECT_EQ(j.at("name"), "A\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
