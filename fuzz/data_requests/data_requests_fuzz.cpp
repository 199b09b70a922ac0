// The data-service handlers on any request text and any answer bytes: the first byte picks the
// handler, the text runs to the first 0 byte, the rest is the gate's (or the relay's) answer to
// its call. Whatever comes, nothing crashes, the callback runs at most once, and every text it
// gives is "", "3" or JSON.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <google/protobuf/message.h>
#include <nlohmann/json.hpp>

#include "fuzz/fuzz_setup.h"
#include "net/battle/et_gate_bridge.h"
#include "net/rpc/rpc_respone.h"
#include "proto/opcode_table.h"

using fuzzsetup::Check;

namespace {

struct Row {
  const char* service;
  const char* method;
  const char* answer;  // the class of the call's answer
};
constexpr Row kRows[] = {
    {"", "modify_name", "D2C_RenameAck"},
    {"", "modify_skin_color", "D2C_ChangeSkinColorAck"},
    {"", "modify_sex", "D2C_ModifySexAck"},
    {"", "modify_age", "D2C_ModifyAgeAck"},
    {"welfare.new_guide", "done", ""},
    {"welfare.info", "info", "D2C_WelfareInfoAck"},
    {"welfare.treasure_chest", "open", "D2C_TreasureChestAck"},
    {"", "lottery", "D2C_DrawLotteryAck"},
    {"", "see_ad_reward", "D2C_SeeAdRewardAck"},
    {"", "sign", "D2C_Sign7Ack"},
    {"", "tick", "D2C_TickAck"},
    {"", "gen_reward", "D2C_GetOnlineRewardAck"},
    {"", "get_level_pass_reward", "D2C_GetLevelPassRewardAck"},
    {"", "update_skin_list", "D2C_UpdateSkinListAck"},
    {"", "skin_package", "D2C_RequestSkinPackageAck"},
    {"", "buy_skin_batch", "D2C_BuySkinBatchAck"},
    {"", "divide_skin", "C2D_DivideSkinAck"},
    {"", "ppx_buy_one", "D2C_PPXBuyOneAck"},
    {"", "ppx_unlock_shop", "D2C_PPXUnlockShopAck"},
    {"", "ppx_ad_get_reward", "D2C_PPXAdGetRewardAck"},
    {"", "battle_result_detail", "D2C_BattleResultDetailAck"},
    {"", "post_battle_statistic", "MP2C_PostBattleStatisticAck"},
};

// A session that answers every call at once with the canned bytes read as the row's answer
// class (no answer when they do not read).
class CannedSession final : public ETGateBridge::Session {
 public:
  CannedSession(const char* answerClass, std::string bytes) : type_(answerClass), bytes_(std::move(bytes)) {}
  bool IsDisposed() const override { return false; }
  void Send(uint16_t, const google::protobuf::Message&) override {}
  void Call(uint16_t, const google::protobuf::Message&,
            std::function<void(const google::protobuf::Message*)> done) override {
    const auto* d = OuterOpcode::FindType(type_);
    std::unique_ptr<google::protobuf::Message> m;
    if (d) m.reset(google::protobuf::MessageFactory::generated_factory()->GetPrototype(d)->New());
    done(m && m->ParseFromString(bytes_) ? m.get() : nullptr);
  }
  void Dispose() override {}

 private:
  std::string type_;
  std::string bytes_;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsetup::Once();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const Row& row = kRows[data[0] % std::size(kRows)];
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const size_t cut = rest.find('\0');
  const std::string request = rest.substr(0, cut);
  const std::string answer = cut == std::string::npos ? std::string() : rest.substr(cut + 1);
  auto session = std::make_shared<CannedSession>(row.answer, answer);
  ETGateBridge::GateSession = session;
  ETGateBridge::BattleServerSession = session;
  int calls = 0;
  ETGateBridge::SendRequest(row.service, row.method, request, [&calls](const std::shared_ptr<RpcRespone>& r) {
    ++calls;
    Check(r && r->protocol);
    const std::string& text = r->protocol->json();
    Check(text.empty() || text == "3" || !nlohmann::json::parse(text, nullptr, false).is_discarded());
  });
  Check(calls <= 1);
  ETGateBridge::GateSession.reset();
  ETGateBridge::BattleServerSession.reset();
  return 0;
}
