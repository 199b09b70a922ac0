// The gateway bridge's skin and shop requests: the skin list, an account's skins, batch
// purchases, dividing skins, and the shop cells (buying one, unlocking the shop, a cell's ad
// reward).
#include "account_catalogue.pb.h"
#include "account/bridge/data_request.h"
#include "net/battle/et_gate_bridge.h"
#include "runtime/engine/log.h"

namespace {

using namespace data_request;

// Two failure answers, both with ok false and an empty text. They differ only in whether the
// reason is to be logged.
constexpr Failure kEmptyLogged{.ok = false, .json = "", .logReason = true};
constexpr Failure kEmptyQuiet{.ok = false, .json = "", .logReason = false};

// Shared by the skin package, the batch purchase and the single purchase, so a changed key here
// changes all three answers.
Json SkinJson(const account::Skin& s) { return Json{{"id", s.id()}, {"num", s.num()}, {"expire", s.expire()}}; }

// The "list" object of a request, its keys as decimal int32 ids.
const Json& ListOf(const Json& j) {
  // The result is a reference into j and is valid only while j lives. The callers use it inside
  // their builder, where the request is still held.
  auto it = j.find("list");
  if (it == j.end() || !it->is_object()) throw std::invalid_argument("\"list\" is not an object");
  return *it;
}
// The key is read as 64 bits first so that a number too large is noticed before it is narrowed:
// "2147483647" passes, "2147483648" throws.
int32_t KeyId(const std::string& key) {
  const int64_t n = DecimalInt64(key, "list");
  if (n < INT32_MIN || n > INT32_MAX) throw std::invalid_argument("a \"list\" key is not an int32");
  return int32_t(n);
}

}  // namespace

void ETGateBridge::UpdateSkinList(const std::string& json, RequestCallback cb) {
  // No failure answer: a failure ends here with its line in the error log, the scripts hear
  // nothing.
  try {
    // Parsed without demanding an object, because the ids come as a bare array. Other valid JSON
    // passes too and sends a request with no ids.
    const Json j = Parse(json);
    account::C2D_UpdateSkinListReq req;
    if (j.is_array())
      for (const Json& id : j) req.add_skinlist(IntValue(id, "a skin id"));
    ClientActorTargetHelper::SetActorTarget(req, ClientActorTarget::Data);
    // The callback is moved into the closure because the answer may come after this method has
    // returned.
    CallToGate(req, [cb = std::move(cb)](const google::protobuf::Message* got) {
      // The cast gives null both for a null message and for one of another type, so the single
      // check below covers both cases.
      const auto* ack = dynamic_cast<const account::D2C_UpdateSkinListAck*>(got);
      if (!ack)
        return rt::Debug::LogException(std::runtime_error("update_skin_list: the call failed or there is no gate"));
      auto resp = NewAnswer();
      // The list goes out as text inside a string, as the profile does with its skins, and an
      // empty one as the empty text rather than an empty array.
      const std::string list = ack->skinlist_size() ? Write(IntArray(ack->skinlist())) : "";
      SetAnswer(*resp, Json{{"ret", 0}, {"list", list}}, false);
      Answer(cb, resp);
    });
  } catch (const std::exception& e) {
    rt::Debug::LogException(e);
  }
}

// The request text is the account id itself in decimal, not JSON, hence readsRequest is false and
// the builder ignores its Json argument. The builder holds the text by reference, so it has to run
// before this method returns.
void ETGateBridge::RequestSkinPackage(const std::string& text, RequestCallback cb) {
  CallData<account::D2C_RequestSkinPackageAck>(
      text, std::move(cb), {.failure = kEmptyQuiet, .logAnswer = false, .readsRequest = false},
      [&text](const Json&) {
        account::C2D_RequestSkinPackageReq req;
        req.set_accountid(DecimalInt64(text, "skin_package"));
        return req;
      },
      [](const account::D2C_RequestSkinPackageAck& ack) {
        Json a = Json::object();
        if (ack.skins_size() > 0) {
          Json skins = Json::object();
          // Keyed by the skin's own id as text, so a second skin with the same id would replace
          // the first. With no skins the "json" key is left out altogether.
          for (const account::Skin& s : ack.skins()) skins[std::to_string(s.id())] = SkinJson(s);
          a["json"] = std::move(skins);
        }
        a["ret"] = "ok";
        return a;
      });
}

// Only the keys of "list" are used: {"12":1,"15":1} asks for ids 12 and 15, and the values are not
// looked at.
void ETGateBridge::BuySkinBatch(const std::string& json, RequestCallback cb) {
  CallData<account::D2C_BuySkinBatchAck>(
      json, std::move(cb), {.failure = kEmptyLogged, .logAnswer = true},
      [](const Json& j) {
        account::C2D_BuySkinBatchReq req;
        for (const auto& [key, value] : ListOf(j).items()) req.add_ids(KeyId(key));
        return req;
      },
      [](const account::D2C_BuySkinBatchAck& ack) {
        switch (ack.ret()) {
          case 0: {
            Json a{{"ret", "ok"}, {"coin", ack.coin()}, {"skin_coin", ack.skincoin()}};
            // The skins sit beside ret and the balances, not in an object of their own. The key is
            // the shop id while the id inside is the skin's: shopid 40 with id 12 gives
            // "40":{"id":12,...}. A decimal key cannot clash with the named ones.
            for (const account::Skin& s : ack.skins()) a[std::to_string(s.shopid())] = SkinJson(s);
            return a;
          }
          case 1:
            return Json{{"ret", "error"}, {"msg", "coin"}};
          case 3:
            return Json{{"ret", "error"}, {"msg", "skin_coin"}};
          // Written as the empty text, not "{}".
          default:
            return Json();
        }
      });
}

// Turns "list" into two parallel lists, so {"12":2,"15":1} becomes ids 12, 15 and nums 2, 1. Both
// must grow by one in each pass, as only the position ties a count to its id. A bad key or count
// throws before the request is returned, so uneven lists are not sent.
void ETGateBridge::DivideSkin(const std::string& json, RequestCallback cb) {
  CallData<account::C2D_DivideSkinAck>(
      json, std::move(cb), {.failure = kEmptyLogged, .logAnswer = true},
      [](const Json& j) {
        account::C2D_DivideSkinReq req;
        for (const auto& [key, value] : ListOf(j).items()) {
          req.add_ids(KeyId(key));
          rt::Debug::LogError(key);
          req.add_nums(IntValue(value, "a \"list\" count"));
        }
        return req;
      },
      [](const account::C2D_DivideSkinAck& ack) {
        Json a{{"ret", ack.ret()}};
        if (ack.ret() == 0) {
          // Reading an unset protobuf message gives its default values without an error, so the
          // absence has to be checked by hand. It is required only when ret is 0.
          if (!ack.has_reward()) throw std::runtime_error("the answer has no reward");
          a["skin_coin"] = ack.reward().skincoin();
          a["skin_coin_gen"] = ack.reward().skincoingen();
        }
        return a;
      });
}

// Unlike the other requests here, a failure is answered with ok true and an empty text, so the
// caller has to tell it by the text and not by ok.
void ETGateBridge::PPXBuyOne(const std::string& json, RequestCallback cb) {
  CallData<account::D2C_PPXBuyOneAck>(
      json, std::move(cb), {.failure = {.ok = true, .json = "", .logReason = false}, .logAnswer = true},
      [](const Json& j) {
        account::C2D_PPXBuyOneReq req;
        // This creates the nested cell inside the request, which keeps ownership, so the pointer
        // is only for filling it in.
        account::PPXPayCell* cell = req.mutable_cell();
        cell->set_id(Int(j, "id"));
        cell->set_type(Int(j, "type"));
        cell->set_recordid(Int(j, "record_id"));
        return req;
      },
      [](const account::D2C_PPXBuyOneAck& ack) {
        if (!ack.has_result()) throw std::runtime_error("the answer has no result");
        const account::PPXPayResult& r = ack.result();
        Json a{{"ret", r.ret()}};
        // The skin is added only for ret 0, but the two balances below are given with any ret.
        if (r.ret() == 0 && r.has_skin()) a["skin"] = SkinJson(r.skin());
        a["coin"] = r.coin();
        a["skin_coin"] = r.skincoin();
        return a;
      });
}

// The request carries no fields, so the scripts' text is not read. A failure has its own JSON with
// ret -1, which a reader can handle like a server result.
void ETGateBridge::PPXUnlockShop(const std::string& json, RequestCallback cb) {
  CallData<account::D2C_PPXUnlockShopAck>(
      json, std::move(cb),
      {.failure = {.ok = false, .json = "{\"ret\":-1}", .logReason = false}, .logAnswer = true, .readsRequest = false},
      [](const Json&) { return account::C2D_PPXUnlockShopReq{}; },
      [](const account::D2C_PPXUnlockShopAck& ack) {
        Json a{{"ret", ack.ret()}};
        if (ack.ret() == 0) {
          a["coin"] = ack.coin();
          a["ppx_shop_lv"] = ack.ppxshoplv();
        }
        return a;
      });
}

void ETGateBridge::PPXAdGetReward(const std::string& json, RequestCallback cb) {
  CallData<account::D2C_PPXAdGetRewardAck>(
      json, std::move(cb), {.failure = kEmptyQuiet, .logAnswer = true},
      [](const Json& j) {
        account::C2D_PPXAdGetRewardReq req;
        req.set_id(Int(j, "id"));
        return req;
      },
      [](const account::D2C_PPXAdGetRewardAck& ack) {
        Json a{{"ret", ack.ret()}};
        if (ack.ret() == 0) {
          // Checked for the same reason as in DivideSkin: a missing reward must not be reported as
          // one full of defaults.
          if (!ack.has_reward()) throw std::runtime_error("the answer has no reward");
          a["general_reward"] = GetGeneralReward(ack.reward());
          a["ppx_shop_lv"] = ack.ppxshoplv();
        }
        return a;
      });
}
