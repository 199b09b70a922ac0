// The gateway bridge's request table: (method, service) -> handler, the answers given on the
// client itself, and the feedback.
#include <google/protobuf/message.h>
#include <nlohmann/json.hpp>

#include "account.pb.h"
#include "account/bridge/data_request.h"
#include "account/bridge/map_requests.h"
#include "foundation/util/utils.h"
#include "net/battle/et_gate_bridge.h"
#include "net/rpc/rpc_respone.h"
#include "runtime/engine/application.h"
#include "runtime/engine/log.h"
#include "runtime/engine/record_json.h"

namespace {

using data_request::FirstUnits;
using data_request::Units;

// Gives a successful answer without asking the gate. The callback runs before this returns, so a
// caller of SendRequest can get its answer while still inside that call.
void AnswerLocal(const ETGateBridge::RequestCallback& cb, std::string json) {
  auto resp = ETGateBridge::NewAnswer();
  resp->ok = true;
  resp->protocol->set_json(std::move(json));
  if (cb) cb(resp);
}

// Gives the name that FeedBack sends as the system. The switch has no default, so a platform
// without a case falls through to the empty text.
const char* PlatformName(rt::RuntimePlatform p) {
  switch (p) {
    case rt::RuntimePlatform::LinuxPlayer:
      return "LinuxPlayer";
    case rt::RuntimePlatform::WindowsPlayer:
      return "WindowsPlayer";
    case rt::RuntimePlatform::OSXPlayer:
      return "OSXPlayer";
    case rt::RuntimePlatform::Android:
      return "Android";
    case rt::RuntimePlatform::IPhonePlayer:
      return "IPhonePlayer";
    case rt::RuntimePlatform::LinuxEditor:
      return "LinuxEditor";
    case rt::RuntimePlatform::WindowsEditor:
      return "WindowsEditor";
    case rt::RuntimePlatform::OSXEditor:
      return "OSXEditor";
  }
  return "";
}

}  // namespace

// Builds a new table on each call. A key is the method first and the service second, the reverse
// of SendRequest's parameters. An empty service makes the route a fallback for that method under
// any service, while "info" and "done" are listed here only with their services, as the same
// method name means different things there.
std::map<ETGateBridge::RequestKey, ETGateBridge::RequestHandler> ETGateBridge::DefaultRequestHandlers() {
  using B = ETGateBridge;
  std::map<RequestKey, RequestHandler> table = {
      {{"login", ""}, &B::Login},
      {{"trust_me", ""}, &B::Verify},
      {{"feedback", ""}, &B::FeedBack},
      {{"melee_enqueue", ""}, &B::MeleeEnqueue},
      {{"parkour_enqueue", ""}, &B::ParkourEnqueue},
      {{"wildmelee_enqueue", ""}, &B::WildmeleeEnqueue},
      {{"team1v1_enqueue", ""}, &B::Team1v1Enqueue},
      {{"melee_dequeue", ""}, &B::CancleMatch},
      {{"get_datas", ""}, &B::GetDatas},
      {{"add_online_days", ""}, &B::AddOnlineDays},
      {{"follow_list", ""}, &B::FlollowList},
      {{"fans_list", ""}, &B::FansList},
      {{"update_sign_status", ""}, &B::UpdateSignStatus},
      {{"info", "activity.info"}, &B::ActivityInfo},
      {{"info", "goods"}, &B::Goods},
      {{"req_mail_list", ""}, &B::RequestMailList},
      {{"modify_name", ""}, &B::ReName},
      {{"modify_skin_color", ""}, &B::ChagneColor},
      {{"modify_sex", ""}, &B::ModifySex},
      {{"modify_age", ""}, &B::ModifyAge},
      {{"done", "welfare.new_guide"}, &B::SwitchGuideState},
      {{"info", "welfare.info"}, &B::WelfareInfo},
      {{"open", "welfare.treasure_chest"}, &B::OpenTreasureChest},
      {{"open2", "welfare.treasure_chest"}, &B::OpenTreasureChest},
      {{"lottery", ""}, &B::DrawLottery},
      {{"see_ad_reward", ""}, &B::SeeAdReward},
      {{"sign", ""}, &B::Sign},
      {{"tick", ""}, &B::Tick},
      {{"gen_reward", ""}, &B::GetOnlineReward},
      {{"get_level_pass_reward", ""}, &B::GetLevelPassReward},
      {{"update_skin_list", ""}, &B::UpdateSkinList},
      {{"skin_package", ""}, &B::RequestSkinPackage},
      {{"buy_skin_batch", ""}, &B::BuySkinBatch},
      {{"divide_skin", ""}, &B::DivideSkin},
      {{"ppx_buy_one", ""}, &B::PPXBuyOne},
      {{"ppx_unlock_shop", ""}, &B::PPXUnlockShop},
      {{"ppx_ad_get_reward", ""}, &B::PPXAdGetReward},
      {{"post_battle_statistic", ""}, &B::PostBattleStatistic},
      {{"battle_result_detail", ""}, &B::BattleResultDetail},
  };
  // The map routes go into this same table, so SendRequest finds them with the same two lookups.
  map_requests::AddRoutes(table);
  return table;
}

// The table that SendRequest reads. It is a separate copy, so changing an entry here leaves the
// result of DefaultRequestHandlers as it was.
std::map<ETGateBridge::RequestKey, ETGateBridge::RequestHandler> ETGateBridge::RequestHandlers =
    ETGateBridge::DefaultRequestHandlers();

// Looks for the exact route first and then for the method's general one, so a route with a service
// wins. For example, service "x" with method "sign" tries {"sign","x"} and then {"sign",""}.
void ETGateBridge::SendRequest(const std::string& service, const std::string& method, const std::string& json,
                               RequestCallback cb) {
  auto it = RequestHandlers.find({method, service});
  if (it == RequestHandlers.end()) it = RequestHandlers.find({method, ""});
  // With no route, or an empty handler, the request ends here and the callback is not called. A
  // caller must not count on an answer for a method that is not in the table.
  if (it == RequestHandlers.end() || !it->second) return;
  try {
    // The callback is moved into the handler, so the catch block below can only log and has
    // nothing left to answer with.
    it->second(json, std::move(cb));
  } catch (const std::exception& e) {
    // Handlers answer their own failures; nothing escapes to the caller.
    rt::Debug::LogException(e);
  }
}

// Checks the request, shortens long texts and sends them to the gate without waiting for a reply.
// An ok answer thus means that the request could be read, not that the server has the text. An
// empty suggestion is also ok, but nothing is sent for it.
void ETGateBridge::FeedBack(const std::string& json, RequestCallback cb) {
  auto resp = ETGateBridge::NewAnswer();
  try {
    rt::Json j;
    std::string why;
    // The parser reports through its result and the reason text. Throwing here brings bad JSON to
    // the same catch block as a wrong shape or a missing key.
    if (!rt::ParseJson(json, j, why)) throw std::invalid_argument("not JSON: " + why);
    if (!j.is_object()) throw std::invalid_argument("not a JSON object");
    // A missing key and a value of another kind both throw. Both texts are read before the
    // emptiness check, so "contact" is required even when "fb" is empty.
    auto text = [&j](const char* key) {
      auto it = j.find(key);
      if (it == j.end() || !it->is_string()) throw std::invalid_argument(std::string("\"") + key + "\" is not a text");
      return it->get<std::string>();
    };
    std::string suggestion = text("fb");
    std::string contact = text("contact");
    if (!suggestion.empty()) {
      // The limit and the cut differ: 400 units go out whole, 401 are cut to the first 200. The
      // contact below uses 100 for both.
      if (Units(suggestion) > 400) suggestion = FirstUnits(suggestion, 200);
      if (Units(contact) > 100) contact = FirstUnits(contact, 100);
      account::C2G_Feedback_Ntt msg;
      msg.set_contact(contact);
      msg.set_suggestion(suggestion);
      msg.set_ramsize(std::to_string(rt::SystemInfo::systemMemorySize()));
      msg.set_osv(PlatformName(rt::Application::platform()));
      SendMsgToGate(msg);
    }
    resp->ok = true;
  } catch (const std::exception& e) {
    // The reason only: the player's text stays out of the log.
    rt::Debug::LogWarning(std::string("feedback: ") + e.what());
    // A new answer replaces the first one, so that nothing set before the exception reaches the
    // callback.
    resp = ETGateBridge::NewAnswer();
  }
  // Outside the try block, so an exception from the callback cannot lead to a second answer.
  if (cb) cb(resp);
}

// A fixed answer: the request is not read and the gate is not asked.
void ETGateBridge::GetDatas(const std::string&, RequestCallback cb) {
  AnswerLocal(cb,
              "{\"ret\":0,\"register_timestamp\":1660206861,\"add_days_ts\":1660720070,\"online_days\":5,"
              "\"T1WildMelee\":0,\"T2V2\":0,\"T1Melee\":0,\"T1Parkour\":0}");
}

// The time is taken from Utils at the moment of the call, in whole seconds. The request text is
// not read.
void ETGateBridge::AddOnlineDays(const std::string&, RequestCallback cb) {
  nlohmann::ordered_json j;
  j["ret"] = 0;
  j["add_days_ts"] = Utils::GetTimestampSecondsInt();
  AnswerLocal(cb, j.dump());
}

void ETGateBridge::FlollowList(const std::string&, RequestCallback cb) { AnswerLocal(cb, "{\"ret\":0}"); }
void ETGateBridge::FansList(const std::string&, RequestCallback cb) { AnswerLocal(cb, "{\"ret\":0}"); }
void ETGateBridge::UpdateSignStatus(const std::string&, RequestCallback cb) {
  AnswerLocal(cb, "{\"ret\":0,\"status\":2}");
}
// The only fixed answer among these whose ret is 1 instead of 0.
void ETGateBridge::ActivityInfo(const std::string&, RequestCallback cb) {
  AnswerLocal(cb, "{\"ret\":1,\"tag_small_activity_reward\":0}");
}
void ETGateBridge::Goods(const std::string&, RequestCallback cb) { AnswerLocal(cb, "{\"ret\":0}"); }
void ETGateBridge::RequestMailList(const std::string&, RequestCallback cb) {
  // The empty list is an object, not an array, so a reader must treat it as keyed entries.
  AnswerLocal(cb, "{\"ret\":0,\"list\":{}}");
}
